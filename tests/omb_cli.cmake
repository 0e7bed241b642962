# omb answers --help, --version and info, and rejects unknown commands.
# Runs omb with standard input from a file (none when input is empty) and
# checks its exit code and its output, then errors.
function(expect_input args input rc pattern)
  set(stdin)
  if(input)
    set(stdin INPUT_FILE ${input})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env OMBRAVEL_ENGINE_MODULE_PATH=${MODULE_DIR} ${OMB} ${args}
                  ${stdin} RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT got EQUAL rc)
    message(FATAL_ERROR "omb ${args} ${stdin}: exit ${got}, expected ${rc}\n${out}${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "omb ${args} ${stdin}: output does not match '${pattern}':\n${out}${err}")
  endif()
endfunction()

function(expect args rc pattern)
  expect_input("${args}" "" ${rc} "${pattern}")
endfunction()

expect("--help" 0 "Usage: omb")
expect("--version" 0 "omb 5\\.4\\.0\\.3")
expect("info" 0 "ChildObjectEnumerator : EngineObjectEnumerator")
expect("frobnicate" 2 "unknown command 'frobnicate'")

# The library's log goes where --log-file says, at the level asked.
set(log_dir ${CMAKE_CURRENT_BINARY_DIR}/omb-cli-log)
file(REMOVE_RECURSE ${log_dir})
expect("--log-file;${log_dir}/omb.log;--log-level;info;info" 0 "OECore 5\\.4\\.0\\.3")
file(READ ${log_dir}/omb.log log)
if(NOT log MATCHES "\\] INFO - Initialization complete")
  message(FATAL_ERROR "log file lacks the start-up lines:\n${log}")
endif()
if(NOT log MATCHES "\\] INFO - Shutdown complete")
  message(FATAL_ERROR "log file lacks the shutdown line:\n${log}")
endif()
expect("--log-level;loud;info" 1 "Illegal argument: --log-level loud")
expect("--log-file;/proc/omb/x.log;info" 1 "Invalid log file")
expect("--log-file" 2 "--log-file needs a value")

# Configurations: listing, parameters, resaving and errors with positions.
set(px_dir ${CMAKE_CURRENT_BINARY_DIR}/omb-cli-px)
file(REMOVE_RECURSE ${px_dir})
file(WRITE ${px_dir}/demo.px "<Configuration Namespace='Demo'>
  <TestPluginObject Name='P' Public='true' Value='{ConfigurationParameter Key=value, DefaultValue=1}'/>
  <TestPluginObject Name='Q' Public='true' Value='2'/>
</Configuration>
")
expect("info;${px_dir}/demo.px" 0 "Demo.P  TestPluginObject\n  Demo.Q  TestPluginObject\n2 public objects")
expect("resave;${px_dir}/demo.px;${px_dir}/copy.px;--param;value=7" 0 "")
file(READ ${px_dir}/copy.px copy)
if(NOT copy MATCHES "Name=\"P\" Value=\"7\" Public=\"true\"")
  message(FATAL_ERROR "resaved file lacks the parameter's value:\n${copy}")
endif()
expect("info;${px_dir}/copy.px" 0 "copy.P  TestPluginObject")
file(WRITE ${px_dir}/broken.px "<Configuration Namespace='Demo'>\n  <TestPluginObject Value='many'/>\n</Configuration>\n")
expect("info;${px_dir}/broken.px" 1 "broken.px: Failed to convert 'many' to type int. Row 2, Column 3.")
expect("info;${px_dir}/missing.px" 1 "Failed to open file: ")
# An object's own error comes through unchanged, with where it arose.
file(WRITE ${px_dir}/zone.px "<Configuration Namespace='Demo'>\n  <UtmProjection Name='Z' Zone='61'/>\n</Configuration>\n")
expect("info;${px_dir}/zone.px" 1
       "^omb: [^\n]*zone\\.px: Z: Value \"zone\" is out of range in utm\\( zone, hemisphere\\), should be 1, 2, 3, \\.\\.\\., or 60\\. Row 2, Column 3\\.\n$")
expect("resave;${px_dir}/demo.px" 2 "resave takes 2 file names")

# Expressions against attributes given as literals.
expect("expr;class = 2 and not bridge;class=2;bridge=false" 0 "^true \\(bool\\)")
expect("expr;substr(name, 5);name=\"Main Road\"" 0 "\"Road\" \\(String\\)")
expect("expr;depth * 2;depth=-1.5" 0 "-3 \\(double\\)")
expect("expr;missing + 1" 0 "null")
expect("expr;class = = 2" 1 "Unexpected token\n  class = = 2\n          \\^")
expect("expr;a;a=harbour" 2 "'a=harbour' is not NAME=VALUE with a literal value")

# The bundled demo loads.
expect("info;${DEMO}" 0 "Harbour.OSGB36  GeodeticDatum\n4 public objects")

# Datum changes between a datum of the demo and the predefined WGS 84.
expect("datum;${DEMO};OSGB36;Datums.Wgs84;-2,53,100;1.5,51.2" 0
       "^-2\\.00144882[0-9] 53\\.00030801[0-9] 149\\.847[0-9]\n1\\.49822296[0-9] 51\\.20057303[0-9] 43\\.447[0-9]\n$")
expect("datum;${DEMO};Datums.Wgs84;OSGB36;-2.001448828,53.000308016,149.8475" 0 "^-2\\.00000000[0-9] 53\\.00000000[0-9] 100\\.000")
expect("datum;${DEMO};OSGB36;Nowhere;1,2" 1 "no geodetic datum named 'Nowhere'")
# Every number in full, one line a point, however large.
expect("datum;${DEMO};Datums.Wgs84;Datums.Wgs84;1e300,0;5,5" 0
       "^1e\\+300 0\\.000000000 0\\.0000\n5\\.000000000 5\\.000000000 0\\.0000\n$")
expect("datum;${DEMO};OSGB36;Datums.Wgs84;1,x" 2 "'1,x' is not LON,LAT or LON,LAT,H")
expect("datum;${DEMO};OSGB36" 2 "datum takes FILE.px FROM TO")

# Projections of the demo, predefined ones and UTM zones, both ways; the
# first point is the Ordnance Survey's worked example.
expect("project;${DEMO};BritishNationalGrid;OSGB36;1.717921583,52.657570306" 0 "^651409\\.90[0-9]+ 313177\\.27[0-9]+")
expect("unproject;${DEMO};BritishNationalGrid;OSGB36;651409.903,313177.270" 0 "^1\\.7179215[0-9]+ 52\\.6575703[0-9]+")
expect("project;${DEMO};Utm33S;Datums.Wgs84;15,0" 0 "^500000\\.0000 10000000\\.0000")
expect("project;${DEMO};Projections.mercator1SP_web;Datums.Wgs84;180,0" 0 "^20037508\\.3428 0\\.0000")
expect("project;${DEMO};Utm61N;Datums.Wgs84;1,2" 1 "no projection named 'Utm61N'")
expect("project;${DEMO};BritishNationalGrid;OSGB36;1" 2 "'1' is not LON,LAT or LON,LAT,H")
expect("unproject;${DEMO};BritishNationalGrid" 2 "unproject takes FILE.px PROJECTION DATUM and at least one X,Y")

# Coordinate systems by code, URN or predefined name; points as arguments or
# lines on standard input.
expect("transform;--from;epsg:27700;--to;epsg:4326;651409.903;313177.270" 0 "^1\\.71605[0-9]+ 52\\.65797[0-9]+ ")
expect("transform;--from;crs:84;--to;Crs.Wgs84Utm32N;10;55;100" 0 "^563967\\.42[0-9]+ 6095248\\.708[0-9]+ 100\\.0000")
expect("transform;--from;urn:ogc:def:crs:EPSG::3857;--to;epsg:4326;10018754.171394622;0" 0 "^90\\.000000000 0\\.000000000")
expect("transform;--from;epsg:1999;--to;epsg:4326;1;2" 1 "should be between 2000 and 5999")
expect("transform;--from;epsg:4326;1;2" 2 "transform takes --from CRS --to CRS")
# Latitudes beyond the poles are refused; on standard input the line says
# so, gets a marker, and the others come through in order.
expect("transform;--from;epsg:4326;--to;epsg:32633;15;95" 1 "Value \"95\" is out of range in the latitude")
file(WRITE ${px_dir}/points.txt "15 50\n15 95\n\n# harbour\nnot a point\n16 50")
expect_input("transform;--from;epsg:4326;--to;epsg:32633" ${px_dir}/points.txt 1
             "^500000\\.0000 5538630\\.70[0-9][0-9] 0\\.0000\n\\* \\* \\*\n\n# harbour\n\\* \\* \\*\n571666\\.44[0-9][0-9] 5539109\\.81[0-9][0-9] 0\\.0000\nomb: line 2: Value \"95\"[^\n]*\nomb: line 5: 'not a point' is not X Y \\[Z\\]\n$")
# The options cs2cs users know: number formats, other columns, latitude first.
file(WRITE ${px_dir}/named.txt "50 15 pier 4\n")
expect_input("transform;--from;epsg:4326;--to;epsg:32633;-r;--columns;-f;%.2f" ${px_dir}/named.txt 0
             "^500000\\.00 5538630\\.70 0\\.00 pier 4\n$")
expect_input("transform;--from;epsg:4326;--to;epsg:32633;-r;--precision;1" ${px_dir}/named.txt 0
             "^500000\\.0 5538630\\.7 0\\.0\n$")
expect("transform;--from;epsg:4326;--to;epsg:32633;-f;%.3e;15;50" 0 "^5\\.000e\\+05 5\\.539e\\+06 0\\.000e\\+00\n$")
expect("transform;--from;epsg:4326;--to;epsg:32633;-f;%d;15;50" 2 "-f takes %\\[width\\]\\[\\.precision\\]f, e or g, not '%d'")
expect("transform;--from;epsg:4326;--to;epsg:32633;--precision;-1;15;50" 2 "--precision takes a whole number")
expect("crs;epsg:2154" 0 "name: RGF93 v1 / Lambert-93\ncode: epsg:2154\nprojection: LCC_EPSG_2154 \\(LambertConformalConicProjection\\)")
expect("crs;Crs.Wgs84MercatorWeb" 0 "PROJCS\\[\"WGS 84 / Pseudo-Mercator\"")

# MGRS references both ways.
expect("mgrs;10.75;59.91" 0 "^32VNM9786842681\n$")
expect("mgrs;10.75;59.91;--digits;4;--spaces" 0 "^32V NM 97 42\n$")
expect("mgrs;10;60;--zone;31" 0 "^31VHG8995672079\n$")
expect("mgrs;0;90;--digits;-2" 0 "^Z\n$")
expect("mgrs;-75.5;40.2;--datum;epsg:4267;--scheme;old;--lenient" 0 "^18TVV5744349865\n$")
expect("mgrs;--parse;33V" 0 "^15\\.000000000 60\\.000000000 -2\n$")
expect("mgrs;--parse;33VUE" 0 "^12\\.450159937 58\\.165747712 0\n$")
expect("mgrs;--parse;33VUE123" 1 "the numerical location \"123\" has 3 digits")
expect("mgrs;10;60;--zone;20" 1 "^omb: Crs.FormatMgrs\\(\\)\\. Failed to format \\(10, 60\\).*more than 400 km from the zone's central meridian 63°W\\.\n$")
expect("mgrs;1000;0" 1 "longitudes go from -999.5 to 999.5")
expect("mgrs;10;60;--digits;2.5" 2 "--digits and --zone take whole numbers")
expect("mgrs;10;60;--scheme;al" 2 "--scheme takes old or new")
expect("mgrs;59.91;10.75;-r;--digits;2" 0 "^32VNM94\n$")
expect("mgrs;--parse;33V;33VUE" 0 "^15\\.000000000 60\\.000000000 -2\n12\\.450159937 58\\.165747712 0\n$")
# One point or reference a line on standard input, like GeoConvert.
file(WRITE ${px_dir}/grid.txt "10.75 59.91 Oslo\n\n1000 0\n10 60")
expect_input("mgrs;--columns;--digits;4" ${px_dir}/grid.txt 1
             "^32VNM9742 Oslo\n\n\\*\n32VNM5551\nomb: line 3: longitude 1000, latitude 0: longitudes go from")
file(WRITE ${px_dir}/references.txt "33VUE\n33VUE123\n")
expect_input("mgrs;--parse;--precision;3" ${px_dir}/references.txt 1
             "^12\\.450 58\\.166 0\n\\* \\* \\*\nomb: line 2: Crs\\.ParseMgrs\\(\\)")
expect("mgrs;--parse;--columns" 2 "--columns for points only")

# Features of a public operator: a read chain over a memory data set, and
# the grid generator of the Operators module, loaded on demand.
file(WRITE ${px_dir}/chain.px "<Configuration Namespace='Demo'>
  <MemoryDataSet Name='QuayData'>
    <MemoryDataSet.Features><FeatureCollection>
      <Feature><Feature.Crs><Crs Authority='epsg' AuthorityCode='4326'/></Feature.Crs>
        <Feature.Geometry><LineGeometry Points='10.70 59.90; 10.76 59.91'/></Feature.Geometry>
        <Feature.Attributes><AttributeSet><Attribute Key='name'><Attribute.Value><AttributeValue Value='Pipervika' Type='String'/></Attribute.Value></Attribute></AttributeSet></Feature.Attributes>
      </Feature>
      <Feature><Feature.Crs><Crs Authority='epsg' AuthorityCode='4326'/></Feature.Crs>
        <Feature.Geometry><PointGeometry X='10.5' Y='59.5'/></Feature.Geometry>
      </Feature>
    </FeatureCollection></MemoryDataSet.Features>
  </MemoryDataSet>
  <RectangleClipOperator Name='Quays' Public='true'>
    <RectangleClipOperator.Input>
      <ProjectOperator><ProjectOperator.Input><ReadOperator DataSet='{ResourceReference Value=QuayData}'/></ProjectOperator.Input></ProjectOperator>
    </RectangleClipOperator.Input>
  </RectangleClipOperator>
  <ReadOperator Name='Raw' Public='true' DataSet='{ResourceReference Value=QuayData}'/>
  <GridGenerator Name='Grid' Public='true' Interval='10000'/>
  <OrdinaryLayer Name='QuayLayer' Public='true'>
    <OrdinaryLayer.Input><ReadOperator DataSet='{ResourceReference Value=QuayData}'/></OrdinaryLayer.Input>
  </OrdinaryLayer>
</Configuration>
")
expect("features;${px_dir}/chain.px;Quays" 0 "[0-9]+:1  line  2 points  name=Pipervika\n[0-9]+:2  point  1 points\n2 features in ")
expect("features;${px_dir}/chain.px;Quays;--area;10.72,59.85,11,60;--wkt" 0
       "line  2 points  name=Pipervika\n  LINESTRING \\(10\\.72 59\\.9033333333333[0-9]*, 10\\.76 59\\.91\\)\n1 features")
expect("features;${px_dir}/chain.px;Quays;--crs;epsg:32632;--area;590000,6640000,600000,6650000" 0
       "line  2 points  name=Pipervika\n1 features")
expect("features;${px_dir}/chain.px;Grid;--area;10,59.8,10.3,60;--limit;3" 0
       "^0:0  line  2 points  gridAxis=easting  gridValue=560000  gridLabel=6  gridZone=32  gridSquare=32VNM\n.*\n3 features")
# The extended area adds the point; a selection keeps only what it names.
expect("features;${px_dir}/chain.px;Raw;--area;10.6,59.8,11,60;--extended-area;10,59,11,60" 0
       "name=Pipervika\n[0-9]+:2  point  1 points\n2 features")
expect("features;${px_dir}/chain.px;Raw;--area;10,59,11,60;--selection;1:2" 0 "^1:2  point  1 points\n1 features")
expect("features;${px_dir}/chain.px;QuayLayer;--area;10,59,11,60" 0 "name=Pipervika\n[0-9]+:2  point  1 points\n2 features")
expect("features;${px_dir}/chain.px;Nowhere" 1 "chain\\.px: no public operator or layer with a chain named 'Nowhere'")
expect("features;${px_dir}/chain.px;Quays;--area;1,2" 2 "--area takes xmin,ymin,xmax,ymax")
expect("features;${px_dir}/chain.px;Quays;--selection;1-2" 2 "--selection takes DSID:GOID")
expect("features;${px_dir}/chain.px;Quays;--limit;1e300" 2 "--limit takes a whole number of features, not '1e300'")

# A vector file through the DataSets module, loaded on demand.
file(WRITE ${px_dir}/quays.geojson "{\"type\":\"FeatureCollection\",\"features\":[
{\"type\":\"Feature\",\"properties\":{\"name\":\"Pier\"},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[10.70,59.90],[10.76,59.91]]}},
{\"type\":\"Feature\",\"properties\":{\"name\":\"Buoy\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[10.5,59.5]}}]}")
file(WRITE ${px_dir}/ogr.px "<Configuration Namespace='Demo'>
  <OgrDataSet Name='Quays' FileName='quays.geojson'/>
  <ReadOperator Name='Read' Public='true' DataSet='{ResourceReference Value=Quays}'/>
</Configuration>
")
expect("features;${px_dir}/ogr.px;Read;--area;10.6,59.8,10.8,60" 0 ":0  line  2 points  name=Pier\n1 features")

# The features of a file through one visualizer.
file(WRITE ${px_dir}/style.px "<Configuration Namespace='Style'>
  <LineVisualizer Name='Quay' Public='true' Color='#202060' Width='4' AntiAlias='true'/>
</Configuration>
")
expect("draw;${px_dir}/style.px;Quay;--features;${px_dir}/quays.geojson;-o;${px_dir}/quays.png;--size;300x200" 0
       "^2 features drawn into [^ ]*quays.png \\(300x200\\)")
if(NOT EXISTS ${px_dir}/quays.png)
  message(FATAL_ERROR "omb draw wrote no picture")
endif()
expect("draw;${px_dir}/style.px;Harbour;--features;${px_dir}/quays.geojson;-o;${px_dir}/q.png" 1
       "has no public visualizer 'Harbour'")
expect("draw;${px_dir}/style.px;Quay;--features;${px_dir}/quays.geojson;-o;${px_dir}/q.png;--size;0x5" 2
       "--size takes WIDTHxHEIGHT")

# A dataset index file described.
get_filename_component(source_dir ${DEMO}/../../.. ABSOLUTE)
expect("info;${source_dir}/tests/fuzz/indexfiles/tiles.rsi" 0
       "bounds: 0 0 100 100\n  900 files \\(16-bit numbers\\), 900 indexed, tree height [0-9]+\n$")

# A map package: the configuration and its data read from the zip in place.
set(package_dir ${px_dir}/package)
file(MAKE_DIRECTORY ${package_dir}/data)
file(COPY ${px_dir}/quays.geojson DESTINATION ${package_dir}/data)
file(WRITE ${package_dir}/harbour.px "<Configuration Namespace='Harbour'>
  <OgrDataSet Name='Quays' FileName='data/quays.geojson'/>
  <ReadOperator Name='Read' Public='true' DataSet='{ResourceReference Value=Quays}'/>
</Configuration>
")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${px_dir}/harbour.mpx --format=zip harbour.px data
                WORKING_DIRECTORY ${package_dir})
expect("info;${px_dir}/harbour.mpx" 0 "Harbour.Read  ReadOperator\n1 public objects")
expect("features;${px_dir}/harbour.mpx;Read;--area;10.6,59.8,10.8,60" 0 ":0  line  2 points  name=Pier\n1 features")
# A folder of raster tiles inside a package, listed and read in place.
file(MAKE_DIRECTORY ${package_dir}/tiles)
foreach(tile 0 1)
  math(EXPR left "${tile} * 4")
  file(WRITE ${package_dir}/tiles/t${tile}.asc
       "ncols 4\nnrows 4\nxllcorner ${left}\nyllcorner 0\ncellsize 1\n1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 15 16\n")
endforeach()
file(WRITE ${package_dir}/depth.px "<Configuration Namespace='Depth'>
  <GdalDataSet Name='Tiles' FileName='tiles/*.asc'/>
  <ReadOperator Name='Read' Public='true' DataSet='{ResourceReference Value=Tiles}'/>
</Configuration>
")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${px_dir}/depth.mpx --format=zip depth.px tiles
                WORKING_DIRECTORY ${package_dir})
expect("features;${px_dir}/depth.mpx;Read;--area;5,1,6,2" 0 "^1:2  raster  4 points\n1 features")
file(WRITE ${px_dir}/broken.mpx "not a zip")
expect("info;${px_dir}/broken.mpx" 1 "Cannot open the map package \"[^\"]*broken.mpx\": it is not a zip file")

# The demo map rendered: PNG, a georeferenced GeoTIFF in another system,
# the stages, a map package, and errors that name the file and the place.
get_filename_component(world ${DEMO}/../world.px ABSOLUTE)
expect("render;${world};-o;${px_dir}/world.png;--size;320x240" 0 "world.png \\(320x240, 1:[0-9]+\\)")
if(NOT EXISTS ${px_dir}/world.png)
  message(FATAL_ERROR "omb render wrote no picture")
endif()
expect("render;${world};-o;${px_dir}/europe.tif;--size;200x150;--crs;epsg:3035;--area;2400000,1200000,7600000,5100000;--stats"
       0 "europe.tif \\(200x150, 1:[0-9]+\\)\n.*read +[0-9.]+ ms\n.*draw +[0-9.]+ ms\n.*layer Cities +[1-9][0-9]* features.*\nlabels Labels +[1-9][0-9]* placed +[0-9]+ dropped")
execute_process(COMMAND gdalinfo ${px_dir}/europe.tif OUTPUT_VARIABLE tif_info)
if(NOT tif_info MATCHES "LAEA Europe" OR NOT tif_info MATCHES "Origin = \\(2400000\\.0+,5100000\\.0+\\)")
  message(FATAL_ERROR "the GeoTIFF is not placed on the view's area:\n${tif_info}")
endif()
expect("render;${world};--center;1000000,6000000;--scale;2000000;-o;${px_dir}/zoom.png;--size;100x100" 0 "1:2000000\\)")
expect("render;${world};--view;Atlas;-o;${px_dir}/x.png" 1 "has no public view 'Atlas'")
expect("render;${world};--area;5,5,1,1" 2 "--area takes xmin,ymin,xmax,ymax")

set(demo_package ${px_dir}/demo-package)
file(MAKE_DIRECTORY ${demo_package})
get_filename_component(demo_dir ${world} DIRECTORY)
file(COPY ${world} ${demo_dir}/countries.gpkg ${demo_dir}/cities.gpkg ${demo_dir}/city.svg DESTINATION ${demo_package})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${px_dir}/world.mpx --format=zip world.px countries.gpkg cities.gpkg
                        city.svg WORKING_DIRECTORY ${demo_package})
expect("render;${px_dir}/world.mpx;-o;${px_dir}/package.png;--size;160x120" 0 "package.png \\(160x120")

file(WRITE ${px_dir}/badview.px "<Configuration Namespace='Bad'>
  <View Name='Map' Public='true'
        Scale='large'/>
</Configuration>
")
expect("render;${px_dir}/badview.px" 1 "badview.px: Map: Failed to convert 'large' to type double\\. +Row 2, Column 3\\.")
