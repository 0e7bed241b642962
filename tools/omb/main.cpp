// omb: the OECore command-line tool.
#include "crscommands.h"
#include "drawcommand.h"
#include "featurecommand.h"
#include "indexcommand.h"
#include "mgrscommand.h"
#include "rendercommand.h"

#include <oecore/oecore.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The same text goes to standard error when no command is given and to standard output when help
// is asked for.
void printHelp(std::ostream& out) {
    out << "Usage: omb [options] <command>\n"
           "\n"
           "Commands:\n"
           "  render FILE.px [-o OUT.png|OUT.jpg|OUT.tif] [--view NAME] [--size WxH]\n"
           "         [--area XMIN,YMIN,XMAX,YMAX] [--center X,Y --scale S] [--crs CRS] [--stats]\n"
           "                         draw the map of a configuration (or .mpx package) through its first\n"
           "                         public view (or NAME) into a picture (the size of the view's\n"
           "                         drawable, else 1024x768, unless --size says; a\n"
           "                         georeferenced GeoTIFF for .tif); --area and --center are in the\n"
           "                         view's system, after --crs; --stats prints the time per stage and\n"
           "                         the features of each layer\n"
           "  info                   print the library version and the registered engine classes\n"
           "  info FILE.px           load a configuration and list its public objects\n"
           "  info FILE.rsi          a dataset index file's header, counts and tree height\n"
           "  classes                list the registered engine classes with their class records\n"
           "  resave FILE.px OUT.px  load a configuration and save its public objects again\n"
           "  expr 'EXPRESSION' [NAME=VALUE]...\n"
           "                         evaluate an expression against attributes given as literals\n"
           "                         (3, 2.5, \"text\", #atom, true), printing the value and its type\n"
           "  datum FILE.px FROM TO LON,LAT[,H]...\n"
           "                         move points (degrees, height in metres) from one geodetic datum\n"
           "                         to another; datums by public name or predefined (Datums.Wgs84)\n"
           "  project FILE.px PROJECTION DATUM LON,LAT[,H]...\n"
           "                         project points (degrees) on a datum's ellipsoid to x, y in the\n"
           "                         projection's unit; projections by public name or predefined\n"
           "                         (Projections.mercator1SP_web), or UTM zones as Utm33N, Utm33S\n"
           "  unproject FILE.px PROJECTION DATUM X,Y[,Z]...\n"
           "                         the reverse: projected points back to degrees\n"
           "  transform --from CRS --to CRS [X Y [Z]]\n"
           "                         transform a point, or the 'X Y [Z]' lines of standard input (x is\n"
           "                         longitude in long/lat systems); blank lines and # comments pass\n"
           "                         through, a line that fails gives '* * *' and a message\n"
           "  crs CRS                describe a coordinate reference system\n"
           "  index FOLDER [--pattern '*.tif'] [--name N] [--qualifier Q] [--out DIR]\n"
           "                         build (or check and rebuild) the dataset index N_Q.rsi of a folder\n"
           "                         of raster files (or of shapefiles with '*.shp'), with a progress\n"
           "                         bar; print the files and bounds (N: the folder's name, Q: index)\n"
           "  features FILE.px NAME [--area XMIN,YMIN,XMAX,YMAX] [--crs CRS] [--scale S] [--limit N]\n"
           "           [--extended-area XMIN,YMIN,XMAX,YMAX] [--pixel-size W,H] [--selection DSID:GOID,...]\n"
           "           [--wkt]\n"
           "                         prepare the public operator NAME (or the chain of the layer NAME)\n"
           "                         for that request (by default the system of its first data set,\n"
           "                         its data's bounds, 1024 pixels wide at 96 dpi) and print each\n"
           "                         feature it yields: id, geometry type, point count, attributes,\n"
           "                         with --wkt its well-known text\n"
           "  draw FILE.px VISUALIZER --features FILE.geojson -o OUT.png [--size WxH]\n"
           "                         draw the features of a GeoJSON file through one public visualizer,\n"
           "                         fitted to the picture (800x600 by default); PNG, JPEG or TIFF by the\n"
           "                         output's extension\n"
           "  mgrs LON LAT [--digits N] [--datum DATUM] [--scheme old] [--zone Z] [--spaces]\n"
           "                         the MGRS reference of a point: N digits in all (0 to 16 even, 10 by\n"
           "                         default; -2 for the grid zone alone), the AL lettering with\n"
           "                         --scheme old, a UTM zone 1 to 60 or 90 / -90 for UPS\n"
           "  mgrs --parse REFERENCE... [--datum DATUM] [--scheme old]\n"
           "                         the centre of the cell a reference names: longitude, latitude and\n"
           "                         its number of digits (-2 for a grid zone designator alone)\n"
           "                         Without LON LAT or REFERENCE, mgrs reads one a line from standard\n"
           "                         input, like transform; a line that fails gives '*'.\n"
           "\n"
           "CRS: epsg:NNNN, esri:NNNNNN, crs:84, an OGC URN (urn:ogc:def:crs:EPSG::4326), a predefined\n"
           "name (Crs.Wgs84LongLat, Crs.Wgs84Utm33N) or @FILE with well-known text.\n"
           "DATUM: Datums.Wgs84 (the default), or a CRS whose datum is meant (epsg:4267).\n"
           "\n"
           "Options of transform and mgrs:\n"
           "  -f FORMAT          write coordinates as %[width][.precision]f, e or g (like cs2cs)\n"
           "  --precision N      write coordinates with N decimals (default 9 for degrees, else 4)\n"
           "  --columns          pass the rest of each input line through after the result\n"
           "  -r                 read latitude before longitude (y before x)\n"
           "\n"
           "Options:\n"
           "  --param KEY=VALUE  a configuration parameter for ConfigurationParameter (repeatable)\n"
           "  --lenient          assume a datum coincides with WGS 84 when no shift is known\n"
           "  --log-file FILE    write the library's log to FILE (rotated at 10 MiB, 4 files)\n"
           "  --log-level LEVEL  all, debug, info, warning, error, fatal or off (default: off,\n"
           "                     or all when a log file is given)\n"
           "  -h, --help         show this help and exit\n"
           "  -V, --version      print the version and exit\n"
           "\n"
           "Settings are read from omb.ini beside the executable, as for any OECore application.\n";
}

void printClasses(std::ostream& out) {
    std::size_t count = 0;
    // The listing and the count skip every record with an empty name; base is the base class and
    // the tag in brackets is the owning plugin, or OECore when the record has none.
    for (const OmbClass* record : OmbClass::all()) {
        if (!*record->name()) continue;  // collection instantiations have no element name
        out << "  " << record->name();
        if (const OmbClass* base = record->baseClass()) out << " : " << base->name();
        out << "  [" << (record->plugin() ? pluginName(record->plugin()).view() : std::string_view("OECore")) << "]\n";
        ++count;
    }
    out << count << " engine classes\n";
}

// The options that take a value, and where it goes; --param has its own
// form.
const std::map<std::string, std::string Options::*> valueOptions = {{"--log-file", &Options::logFile},
                                                                    {"--log-level", &Options::logLevel},
                                                                    {"--from", &Options::from},
                                                                    {"--to", &Options::to},
                                                                    {"--digits", &Options::digits},
                                                                    {"--datum", &Options::datum},
                                                                    {"--scheme", &Options::scheme},
                                                                    {"--zone", &Options::zone},
                                                                    {"-f", &Options::format},
                                                                    {"--precision", &Options::precision},
                                                                    {"--area", &Options::area},
                                                                    {"--crs", &Options::crs},
                                                                    {"--scale", &Options::scale},
                                                                    {"--limit", &Options::limit},
                                                                    {"--extended-area", &Options::extendedArea},
                                                                    {"--pixel-size", &Options::pixelSize},
                                                                    {"--selection", &Options::selection},
                                                                    {"--pattern", &Options::pattern},
                                                                    {"--name", &Options::name},
                                                                    {"--qualifier", &Options::qualifier},
                                                                    {"--out", &Options::out},
                                                                    {"-o", &Options::out},
                                                                    {"--features", &Options::features},
                                                                    {"--size", &Options::size},
                                                                    {"--view", &Options::view},
                                                                    {"--center", &Options::center}};
// A flag takes no value and only sets its member to true; no option sets one back to false.
const std::map<std::string, bool Options::*> flagOptions = {
    {"--lenient", &Options::lenient}, {"--spaces", &Options::spaces},  {"--parse", &Options::parseReferences},
    {"--columns", &Options::columns}, {"-r", &Options::latitudeFirst}, {"--wkt", &Options::wkt},
    {"--stats", &Options::stats}};

// Returns false, having said why, when the arguments do not parse.
bool parse(int argc, char** argv, Options& options) {
    // Each argument is tried first as a value option, then as a flag, then as --param; the first
    // word left over becomes the command and each later one is appended to files. Options may
    // therefore come before or after the command: "omb --lenient datum a.px X Y 1,2" gives the
    // command datum and the files a.px, X, Y and 1,2. A repeated value option keeps its last
    // value, and -o and --out set the same member.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto valued = valueOptions.find(arg);
        // This check comes before the value is taken, so a trailing "--crs" gives a message
        // instead of reading past argv. Any word that follows is taken as the value, even one that
        // starts with a dash.
        if ((valued != valueOptions.end() || arg == "--param") && i + 1 >= argc) {
            std::cerr << "omb: " << arg << " needs a value; see 'omb --help'\n";
            return false;
        }
        if (valued != valueOptions.end()) {
            options.*(valued->second) = argv[++i];
        } else if (const auto flag = flagOptions.find(arg); flag != flagOptions.end()) {
            options.*(flag->second) = true;
        } else if (arg == "--param") {
            const std::string pair = argv[++i];
            const std::size_t equals = pair.find('=');
            // The split is at the first '=': "a=b=c" gives key a and value "b=c", and "a=" gives
            // an empty value, but "=b" has no key and is refused.
            if (equals == std::string::npos || equals == 0) {
                std::cerr << "omb: --param takes KEY=VALUE, not '" << pair << "'\n";
                return false;
            }
            options.params.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.files.push_back(arg);
        }
    }
    return true;
}

void startLog(const Options& options) {
    // A log file turns on every level. The --log-level block runs afterwards, so a level that is
    // given explicitly overrides it. 10485760 bytes is the 10 MiB per file named in the help.
    if (!options.logFile.empty()) {
        constexpr unsigned fileCount = 4;
        constexpr unsigned maximumFileSize = 10485760;
        OmbLog::addAppender(OmbRef<OmbLogAppender>(
            new OmbRollingFileLogAppender(OmbString(options.logFile), fileCount, maximumFileSize)));
        OmbLog::logLevel(OmbLogAll);
    }
    if (!options.logLevel.empty()) {
        OmbLogLevel level;
        // An unknown level name throws; main catches the exception and prints it like any other
        // command error.
        if (!OmbLog::parseLevel(OmbString(options.logLevel), level))
            OMB_THROW(IllegalArgument, OmbString("--log-level " + options.logLevel));
        OmbLog::logLevel(level);
    }
}

void printPublicObjects(const OmbConfiguration& configuration) {
    const OmbRef<OmbVec<OmbString>> names = configuration.publicNames();
    // A name whose getPublicObject result is null is listed as "(value)"; the count covers every
    // name, those included.
    for (const OmbString& name : *names) {
        const OmbRef<OmbEngineObject> object = configuration.getPublicObject(name);
        std::cout << "  " << name << "  " << (object ? object->myRuntimeClassName() : "(value)") << "\n";
    }
    std::cout << names->size() << " public objects\n";
}

bool expectFiles(const Options& options, std::size_t count) {
    // The count must match exactly; extra files are refused as well as missing ones.
    if (options.files.size() == count) return true;
    std::cerr << "omb: " << options.command << " takes " << count << " file name" << (count > 1 ? "s" : "")
              << "; see 'omb --help'\n";
    return false;
}

// A literal of the expression language (a negative number included).
bool literal(const std::string& text, OmbAttributeValue& value) {
    // The text is parsed as a whole expression and accepted only when it is a constant or the
    // negation of one: "-3" and "\"x\"" pass, while "1+2" and "x" do not. It is evaluated with no
    // attributes to get its value. A parse error gives false instead of an exception, so the
    // caller can print its own message.
    try {
        const OmbRef<OmbExpression> e = OmbExpression::parse(OmbString(text));
        const bool constant = e->type() == OmbExpression::Constant ||
                              (e->type() == OmbExpression::Negate && e->child(0)->type() == OmbExpression::Constant);
        return constant && e->evaluate(OmbReadOnlyAttributes(), value);
    } catch (const OmbXExpressionParseError&) {
        return false;
    }
}

int evaluateExpression(const Options& options) {
    if (options.files.empty()) {
        std::cerr << "omb: expr takes an expression; see 'omb --help'\n";
        return 2;
    }
    OmbRef<OmbAttributeSet> attributes(new OmbAttributeSet);
    // The loop starts at 1 because files[0] is the expression. Each argument after it is split at
    // its first '=' and the name becomes an atom, so "n=-2" gives the attribute n the number -2.
    for (std::size_t i = 1; i < options.files.size(); ++i) {
        const std::string& pair = options.files[i];
        const std::size_t equals = pair.find('=');
        OmbAttributeValue value;
        if (equals == std::string::npos || equals == 0 || !literal(pair.substr(equals + 1), value)) {
            std::cerr << "omb: '" << pair
                      << "' is not NAME=VALUE with a literal value (3, 2.5, \"text\", #atom, true)\n";
            return 2;
        }
        attributes->setGeneric(OmbAtoms::atom(OmbString(pair.substr(0, equals))), value);
    }
    const std::string& text = options.files[0];
    OmbRef<OmbExpression> expression;
    try {
        // The expression is parsed only after every attribute has been read, so a bad NAME=VALUE
        // is reported before any error in the expression.
        expression = OmbExpression::parse(OmbString(text));
    } catch (const OmbXExpressionParseError& e) {
        // The error's argument 2 is read as a character offset and argument 3 as the message. The
        // caret is printed under the echoed expression, both indented by two spaces, so an offset
        // of 4 puts it under the fifth character.
        const std::size_t position = std::stoul(std::string(e.argument(2).view()));
        std::cerr << "omb: " << e.argument(3) << "\n  " << text << "\n  " << std::string(position, ' ') << "^\n";
        return 1;
    }
    OmbAttributeValue result;
    // When evaluate gives false, "null" is printed and the status is still 0.
    if (!expression->evaluate(OmbReadOnlyAttributes(attributes), result)) {
        std::cout << "null\n";
        return 0;
    }
    OmbAttributeValue shown;
    Omb_toString(result, shown);
    // Strings are printed in quotes and atoms with a leading '#', the same way they are written as
    // literals, with the type name after them in parentheses.
    const bool quoted = result.type() == OmbAttributeString;
    std::cout << (result.type() == OmbAttributeAtom ? "#" : "") << (quoted ? "\"" : "") << shown.asString()
              << (quoted ? "\"" : "") << " (" << Omb_attributeTypeName(result.type()) << ")\n";
    return 0;
}

// An object of class T by its public name in the configuration or by its
// predefined name.
template <class T>
OmbRef<T> findNamed(const OmbConfiguration& configuration, const std::string& name) {
    // Public names are tried first, so a configuration object hides a predefined object of the
    // same name. If the public object is not a T, the cast gives null and no predefined object is
    // tried.
    OmbRef<OmbEngineObject> object = configuration.getPublicObject(OmbString(name));
    if (!object) object = OmbRuntime::getPredefinedObject(OmbString(name));
    return omb_dynamic_cast<T>(object);
}

// A projection by name, or a UTM zone written as Utm33N or Utm33S.
OmbRef<OmbProjection> findProjection(const OmbConfiguration& configuration, const std::string& name) {
    if (OmbRef<OmbProjection> named = findNamed<OmbProjection>(configuration, name)) return named;
    int zone = 0;
    char hemisphere = 0, rest = 0;
    // Exactly two items must match, so text after the hemisphere letter (the third %c) makes the
    // match fail. "Utm33N" and "Utm1S" are accepted, but "Utm33NX", "Utm61N" and "Utm33n" are not.
    // A projection found by name comes first.
    if (std::sscanf(name.c_str(), "Utm%d%c%c", &zone, &hemisphere, &rest) == 2 && zone >= 1 && zone <= 60 &&
        (hemisphere == 'N' || hemisphere == 'S'))
        return OmbProjection::utm(zone, hemisphere == 'N' ? OmbUTMHemisphere::North : OmbUTMHemisphere::South);
    return {};
}

// "x,y" or "x,y,z", all numbers.
bool parsePoint(const std::string& text, OmbPoint& p) {
    // One to three numbers are read with strtod, and at least two are needed: "1,2" and "1,2,3"
    // pass, but "1", "1,2,3,4", "1,,2" and "1,2x" fail.
    const char* at = text.c_str();
    for (std::size_t i = 0; i < 3; ++i) {
        char* end = nullptr;
        p[i] = std::strtod(at, &end);
        if (end == at) return false;
        if (*end == '\0') return i >= 1;
        if (*end != ',') return false;
        at = end + 1;
    }
    return false;
}

// The points from the command's arguments at first and after; false, with
// a message, when one is not a point.
bool readPoints(const Options& options, std::size_t first, const char* form, OmbPointArray& points) {
    // The first argument that is not a point stops the command with status 2, before any
    // configuration is loaded.
    for (std::size_t i = first; i < options.files.size(); ++i) {
        OmbPoint p;
        if (!parsePoint(options.files[i], p)) {
            std::cerr << "omb: '" << options.files[i] << "' is not " << form << "\n";
            return false;
        }
        points.push_back(p);
    }
    return true;
}

// One line a point, x and y with the given number of decimals.
void printPoints(const OmbPointArray& points, int decimals) {
    for (const OmbPoint& p : points) std::cout << pointLine(p, decimals);
}

int convertDatum(const Options& options) {
    // files[0] is the configuration, files[1] and files[2] are the source and target datums, and
    // the points start at index 3; with fewer than 4 files there is no point.
    if (options.files.size() < 4) {
        std::cerr << "omb: datum takes FILE.px FROM TO and at least one LON,LAT[,H]; see 'omb --help'\n";
        return 2;
    }
    OmbPointArray points;
    if (!readPoints(options, 3, "LON,LAT or LON,LAT,H", points)) return 2;
    const OmbRef<OmbConfiguration> configuration = loadConfiguration(options);
    OmbRef<OmbGeodeticDatum> datums[2];
    for (int i = 0; i < 2; ++i) {
        datums[i] = findNamed<OmbGeodeticDatum>(*configuration, options.files[1 + i]);
        if (!datums[i]) {
            std::cerr << "omb: " << options.files[0] << ": no geodetic datum named '" << options.files[1 + i] << "'\n";
            return 1;
        }
    }
    // The points are changed in place and printed in degrees with 9 decimals.
    datums[0]->changeDatumTo(*datums[1], points);
    printPoints(points, 9);
    return 0;
}

// project and unproject.
int projectPoints(const Options& options, bool inverse) {
    const char* form = inverse ? "X,Y or X,Y,Z" : "LON,LAT or LON,LAT,H";
    // files[1] is the projection and files[2] the datum; the points start at index 3, as for
    // datum.
    if (options.files.size() < 4) {
        std::cerr << "omb: " << options.command << " takes FILE.px PROJECTION DATUM and at least one " << form
                  << "; see 'omb --help'\n";
        return 2;
    }
    OmbPointArray points;
    if (!readPoints(options, 3, form, points)) return 2;
    const OmbRef<OmbConfiguration> configuration = loadConfiguration(options);
    const OmbRef<OmbProjection> projection = findProjection(*configuration, options.files[1]);
    if (!projection) {
        std::cerr << "omb: " << options.files[0] << ": no projection named '" << options.files[1] << "'\n";
        return 1;
    }
    const OmbRef<OmbGeodeticDatum> datum = findNamed<OmbGeodeticDatum>(*configuration, options.files[2]);
    if (!datum) {
        std::cerr << "omb: " << options.files[0] << ": no geodetic datum named '" << options.files[2] << "'\n";
        return 1;
    }
    // The numbers that init returns for this datum are passed to project or unproject, and the
    // unique_ptr deletes them when the command ends.
    const std::unique_ptr<OmbProjCachedNumbers> cached(projection->init(*datum));
    if (inverse)
        projection->unproject(points, cached.get());
    else
        projection->project(points, cached.get());
    // Projected x and y are printed with 4 decimals, and degrees from unproject with 9.
    printPoints(points, inverse ? 9 : 4);
    return 0;
}

// A dataset index file's header, counts and tree height.
int describeIndexFile(const std::string& path) {
    OmbRef<OmbIndexFileReader> reader(new OmbIndexFileReader);
    if (!reader->open(OmbString(path))) {
        std::cerr << "omb: cannot open " << path << "\n";
        return 1;
    }
    OmbIndexFileStream& in = reader->stream();
    // The header is read field after field from one stream: four strings, then a 32-bit flag, in
    // declaration order. Reordering these reads would mix up the fields.
    const OmbString name = in.string(), qualifier = in.string(), base = in.string(), fileName = in.string();
    const bool subdirectories = in.u32() != 0;
    const OmbRect b = reader->bounds();
    // 17 significant digits print each bound as the exact double it is.
    std::cout.precision(17);
    std::cout << path << ": dataset index of " << name << " (qualifier " << qualifier << ")\n"
              << "  files: " << fileName << " in " << base << (subdirectories ? " and its subdirectories" : "")
              << "\n  bounds: " << b.xmin << " " << b.ymin << " " << b.xmax << " " << b.ymax << "\n";
    // A data set's Crs block would follow here; the library's own data sets
    // write none, so the rest reads on for them.
    const std::vector<OmbString> files = reader->readFilesAndTree();
    // The list of files and the tree are read before loadAll, which returns the number of indexed
    // entries.
    const std::size_t entries = reader->loadAll();
    std::cout << "  " << files.size() << " files (" << (reader->smallFileNumbers() ? 16 : 32) << "-bit numbers), "
              << entries << " indexed, tree height " << reader->treeHeight() << "\n";
    return 0;
}

int run(const Options& options) {
    // The first matching name returns. Usage errors give 2, failures 1 and success 0.
    if (options.command == "expr") return evaluateExpression(options);
    if (options.command == "datum") return convertDatum(options);
    if (options.command == "project" || options.command == "unproject")
        return projectPoints(options, options.command == "unproject");
    if (options.command == "transform") return transformPoints(options);
    if (options.command == "crs") return describeCrs(options);
    if (options.command == "mgrs") return gridReference(options);
    if (options.command == "features") return printFeatures(options);
    if (options.command == "index") return buildIndex(options);
    if (options.command == "draw") return drawFeatures(options);
    if (options.command == "render") return renderMap(options);
    // info without a file prints the version and the classes; with a file, it goes to the next
    // branch.
    if (options.command == "info" && options.files.empty()) {
        std::cout << "OECore " << OmbRuntime::version() << "\n";
        printClasses(std::cout);
        return 0;
    }
    if (options.command == "info") {
        if (!expectFiles(options, 1)) return 2;
        // The extension alone decides: ".rsi" is read as a dataset index, and any other file is
        // loaded as a configuration.
        if (std::filesystem::path(options.files[0]).extension() == ".rsi") return describeIndexFile(options.files[0]);
        const OmbRef<OmbConfiguration> configuration = loadConfiguration(options);
        std::cout << options.files[0] << ": namespace " << configuration->defaultNamespace() << "\n";
        printPublicObjects(*configuration);
        return 0;
    }
    if (options.command == "resave") {
        if (!expectFiles(options, 2)) return 2;
        // files[0] is loaded and its public objects are saved to files[1].
        loadConfiguration(options)->savePublicObjects(OmbString(options.files[1]));
        return 0;
    }
    if (options.command == "classes") {
        printClasses(std::cout);
        return 0;
    }
    std::cerr << "omb: unknown command '" << options.command << "'; see 'omb --help'\n";
    return 2;
}

// Errors of the commands that read a configuration name its file, and
// where in it the reader was when the error arose.
std::string errorText(const Options& options, const OmbException& e) {
    // These are the commands whose first file is a configuration; errors from the others are
    // printed as the exception text alone.
    const bool readsFile = options.command == "info" || options.command == "resave" || options.command == "datum" ||
                           options.command == "project" || options.command == "unproject" ||
                           options.command == "features" || options.command == "draw" || options.command == "render";
    if (!readsFile || options.files.empty()) return std::string(e.asString().view());
    const std::string& given = options.files[0];
    const OmbSourcePosition* at = e.sourcePosition();
    // Without a source position, the error is still prefixed with the file as it was given.
    if (!at) return given + ": " + std::string(e.asString().view());
    OmbSourcePosition position = *at;
    std::error_code error;
    // The file as the user named it, unless the error lies in a file it refers to.
    if (std::filesystem::equivalent(std::string(position.file.view()), given, error)) position.file = OmbString(given);
    return std::string(OmbXmlParser::describePosition(position, e.asString()).view());
}

}  // namespace

int main(int argc, char** argv) {
    // The C library takes its locale from the environment.
    std::setlocale(LC_ALL, "");
    Options options;
    // parse has already printed why the arguments were refused.
    if (!parse(argc, argv, options)) return 2;
    if (options.command.empty()) {
        printHelp(std::cerr);
        return 2;
    }
    // Help and version are recognised only as the command word: in "omb render -h", -h becomes a
    // file of render.
    if (options.command == "-h" || options.command == "--help" || options.command == "help") {
        printHelp(std::cout);
        return 0;
    }
    if (options.command == "-V" || options.command == "--version") {
        std::cout << "omb " << OECORE_VERSION_STRING << "\n";
        return 0;
    }
    // The status stays 1 when an exception leaves run.
    int status = 1;
    try {
        // startLog is inside the try, so a bad --log-level is reported like any other error.
        // shutdown below runs whether the commands returned or threw.
        startLog(options);
        OmbRuntime::init();
        status = run(options);
    } catch (const OmbException& e) {
        std::cerr << "omb: " << errorText(options, e) << "\n";
    }
    OmbRuntime::shutdown();
    return status;
}
