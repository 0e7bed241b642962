#!/usr/bin/python3
"""Draws the demo map with Mapnik, the peer of the view benchmark.

The same GeoPackages and marker, the same views at the same size, in an
equivalent style: ocean background, countries filled and outlined, a
graticule every 30 degrees (as lines densified to one degree, as the grid
generator does), the markers of the larger cities, drawn first and
always, then the names of the largest, the most populous first, each at
its own place or one of eight around it where it collides with nothing
drawn before (as the demo map's label organizing layer places them).

Reads a view name a line from standard input ("world" or "europe"), draws
it and answers "done"; an empty line ends the program.
"""
import sys

import mapnik

DEMO = sys.argv[1]
WIDTH, HEIGHT = int(sys.argv[2]), int(sys.argv[3])
MERCATOR = "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +no_defs"
VIEWS = {
    # area, markers shown, names shown (the demo's conditions at the view's scale)
    "world": ((-20037508, -8300000, 20037508, 16000000), "[population] >= 1000000", "[population] >= 3000000"),
    "europe": ((-1500000, 4000000, 4500000, 11000000), "[population] >= 300000", "[population] >= 1000000"),
}


def graticule():
    lines = ["wkt"]
    for lon in range(-180, 181, 30):
        lines.append('"LINESTRING(%s)"' % ",".join("%d %d" % (lon, lat) for lat in range(-90, 91)))
    for lat in range(-90, 91, 30):
        lines.append('"LINESTRING(%s)"' % ",".join("%d %d" % (lon, lat) for lon in range(-180, 181)))
    return "\n".join(lines) + "\n"


def make_map(markers, names):
    xml = """<Map srs="%(srs)s" background-color="#aacbe6">
  <Style name="countries"><Rule>
    <PolygonSymbolizer fill="#f2efe4"/>
    <LineSymbolizer stroke="#9a9080" stroke-width="0.6"/>
  </Rule></Style>
  <Style name="graticule"><Rule>
    <LineSymbolizer stroke="rgba(90,127,160,0.5)" stroke-width="0.7"/>
  </Rule></Style>
  <Style name="markers">
    <Rule><Filter>%(markers)s</Filter><MarkersSymbolizer file="%(demo)s/city.svg" allow-overlap="true"/></Rule>
  </Style>
  <Style name="names">
    <Rule><Filter>%(names)s</Filter>
      <TextSymbolizer face-name="DejaVu Sans Book" size="11" fill="#202020" halo-fill="white" halo-radius="2"
                      dx="5" horizontal-alignment="right" placement-type="simple"
                      placements="E,N,S,NE,SE,NW,SW,W">[name]</TextSymbolizer>
    </Rule>
  </Style>
  <Layer name="countries" srs="+proj=longlat +datum=WGS84 +no_defs"><StyleName>countries</StyleName>
    <Datasource><Parameter name="type">ogr</Parameter><Parameter name="file">%(demo)s/countries.gpkg</Parameter>
      <Parameter name="layer">countries</Parameter></Datasource></Layer>
  <Layer name="graticule" srs="+proj=longlat +datum=WGS84 +no_defs"><StyleName>graticule</StyleName>
    <Datasource><Parameter name="type">csv</Parameter><Parameter name="inline"><![CDATA[%(graticule)s]]></Parameter></Datasource></Layer>
  <Layer name="markers" srs="+proj=longlat +datum=WGS84 +no_defs"><StyleName>markers</StyleName>
    <Datasource><Parameter name="type">ogr</Parameter><Parameter name="file">%(demo)s/cities.gpkg</Parameter>
      <Parameter name="layer">cities</Parameter></Datasource></Layer>
  <Layer name="names" srs="+proj=longlat +datum=WGS84 +no_defs"><StyleName>names</StyleName>
    <Datasource><Parameter name="type">ogr</Parameter><Parameter name="file">%(demo)s/cities.gpkg</Parameter>
      <Parameter name="layer_by_sql">SELECT * FROM cities ORDER BY population DESC</Parameter></Datasource></Layer>
</Map>""" % {"srs": MERCATOR, "demo": DEMO, "markers": markers.replace(">", "&gt;"),
             "names": names.replace(">", "&gt;"), "graticule": graticule()}
    m = mapnik.Map(WIDTH, HEIGHT)
    mapnik.load_map_from_string(m, xml)
    return m


def main():
    maps = {}
    for name, (area, markers, names) in VIEWS.items():
        m = make_map(markers, names)
        m.zoom_to_box(mapnik.Box2d(*area))
        maps[name] = m
    image = mapnik.Image(WIDTH, HEIGHT)
    if len(sys.argv) > 4:
        # Writes each view once, to look at.
        for name, m in maps.items():
            mapnik.render(m, image)
            image.save("%s/mapnik-%s.png" % (sys.argv[4], name), "png")
    for line in sys.stdin:
        name = line.strip()
        if not name:
            break
        mapnik.render(maps[name], image)
        sys.stdout.write("done\n")
        sys.stdout.flush()


main()
