#include "crscommands.h"

#include <oecore/oecore.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// A system by its description on the command line (see omb --help).
OmbRef<OmbCrs> findCrs(const std::string& text, bool lenient) {
    const OmbDatumShiftChoice choice = lenient ? OmbDatumShiftChoice::Lenient : OmbDatumShiftChoice::Conservative;
    if (!text.empty() && text[0] == '@') {
        std::ifstream file(text.substr(1));
        if (!file) OMB_THROW(IOException, OmbString("Cannot read " + text.substr(1)));
        std::stringstream wkt;
        wkt << file.rdbuf();
        return OmbCrs::fromWellKnownText(OmbString(wkt.str()), OmbWellKnownTextFlavor::OgrWellKnownText, choice);
    }
    if (OmbRef<OmbCrs> predefined = omb_dynamic_cast<OmbCrs>(OmbRuntime::getPredefinedObject(OmbString(text))))
        return predefined;
    return OmbCrs::fromUrn(OmbString(text), choice);
}

bool readPoint(const std::string& line, OmbPoint& p) {
    std::istringstream fields(line);
    fields.imbue(std::locale::classic());
    p = OmbPoint();
    if (!(fields >> p.x >> p.y)) return false;
    fields >> p.z;
    return true;
}

void printPoint(const OmbPoint& p, bool degrees) { std::cout << pointLine(p, degrees ? 9 : 4); }

// Appends a number with the given decimals, or in its shortest exact form
// where fixed decimals would run to hundreds of digits.
void appendNumber(std::string& out, double value, int decimals) {
    char text[64];
    constexpr double fixedLimit = 1e15;
    const std::to_chars_result written =
        std::fabs(value) < fixedLimit || !std::isfinite(value)
            ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals)
            : std::to_chars(text, text + sizeof text, value);
    out.append(text, written.ptr);
}

bool isLongLat(const OmbCrs& crs) { return dynamic_cast<const OmbLoLa*>(crs.projection().get()) != nullptr; }

}  // namespace

std::string pointLine(const OmbPoint& p, int decimals) {
    std::string line;
    appendNumber(line, p.x, decimals);
    line += ' ';
    appendNumber(line, p.y, decimals);
    line += ' ';
    appendNumber(line, p.z, 4);
    line += '\n';
    return line;
}

int transformPoints(const Options& options) {
    if (options.from.empty() || options.to.empty() ||
        (options.files.size() != 0 && options.files.size() != 2 && options.files.size() != 3)) {
        std::cerr << "omb: transform takes --from CRS --to CRS and X Y [Z] or lines on standard input; see "
                     "'omb --help'\n";
        return 2;
    }
    const OmbRef<OmbCrs> from = findCrs(options.from, options.lenient);
    const OmbRef<OmbCrs> to = findCrs(options.to, options.lenient);
    const bool degrees = isLongLat(*to);
    if (!options.files.empty()) {
        std::string line;
        for (const std::string& word : options.files) line += word + " ";
        OmbPoint p;
        if (!readPoint(line, p)) {
            std::cerr << "omb: '" << line << "' is not X Y [Z]\n";
            return 2;
        }
        from->projectTo(*to, p);
        printPoint(p, degrees);
        return 0;
    }
    int status = 0;
    std::size_t number = 0;
    for (std::string line; std::getline(std::cin, line);) {
        ++number;
        OmbPoint p;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (!readPoint(line, p)) {
            std::cerr << "omb: line " << number << ": '" << line << "' is not X Y [Z]\n";
            status = 1;
            continue;
        }
        try {
            from->projectTo(*to, p);
            printPoint(p, degrees);
        } catch (const OmbException& e) {
            std::cout << "* * *\n";
            std::cerr << "omb: line " << number << ": " << e.asString() << "\n";
            status = 1;
        }
    }
    return status;
}

// What the catalogue says of where a catalogued system may be used.
static void printAreaOfUse(const OmbCrs& crs) {
    if (crs.codeIsLabelOnly() || crs.authority().empty()) return;
    try {
        const OmbAreaOfUse area = OmbCrs::authoritativeAreaOfUse(crs.authority(), crs.authorityCode());
        std::cout << "area of use: " << area.name << " (epsg area " << area.code << "), " << area.bounds.xmin << " "
                  << area.bounds.ymin << " " << area.bounds.xmax << " " << area.bounds.ymax << "\n  "
                  << area.description << "\n";
    } catch (const OmbException&) {
        // Systems of other authorities and built-in codes have no catalogued area.
    }
}

int describeCrs(const Options& options) {
    if (options.files.size() != 1) {
        std::cerr << "omb: crs takes one CRS; see 'omb --help'\n";
        return 2;
    }
    const OmbRef<OmbCrs> crs = findCrs(options.files[0], options.lenient);
    std::cout.precision(15);
    const OmbProjection& projection = *crs->projection();
    const OmbGeodeticDatum& datum = *crs->geodeticDatum();
    std::cout << "name: " << crs->name() << "\n";
    if (!crs->authority().empty())
        std::cout << "code: " << crs->authority() << ":" << crs->authorityCode()
                  << (crs->codeIsLabelOnly() ? " (label)" : "") << "\n";
    std::cout << "projection: " << projection.name() << " (" << projection.myRuntimeClassName() << ")\n"
              << "  central longitude " << projection.centralLongitude() << ", central latitude "
              << projection.centralLatitude() << ", false easting " << projection.falseEasting() << ", false northing "
              << projection.falseNorthing() << ", scale " << projection.scaleFactor() << ", unit "
              << projection.metersPerProjUnit() << " m\n";
    std::cout << "datum: " << datum.name() << ", ellipsoid a = " << datum.ellipsoid()->equatorialRadius()
              << " m, 1/f = " << datum.ellipsoid()->inverseFlattening() << ", prime meridian "
              << datum.primeMeridianDegrees() << "\n";
    if (const OmbRef<OmbDatumShift>& shift = datum.datumShift()) {
        std::cout << "  shift to WGS 84: " << shift->myRuntimeClassName();
        if (!shift->authorityCode().empty()) std::cout << " " << shift->authority() << ":" << shift->authorityCode();
        if (shift->info() && !shift->info()->name().empty()) std::cout << " (" << shift->info()->name() << ")";
        std::cout << "\n";
    }
    const OmbRect bounds = crs->bounds();
    std::cout << "bounds: " << bounds.xmin << " " << bounds.ymin << " " << bounds.xmax << " " << bounds.ymax << "\n";
    printAreaOfUse(*crs);
    try {
        std::cout << crs->toWellKnownText(true) << "\n";
    } catch (const OmbXUnsupportedProjection&) {
        std::cout << "(no well-known text: it has no method for this projection)\n";
    }
    return 0;
}

namespace {

// A whole number or a decimal one, nothing after it.
bool readNumber(const std::string& text, double& value) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    return static_cast<bool>(in >> value) && (in >> std::ws).eof();
}

// --datum: a predefined datum, or the datum of a system; WGS 84 without.
OmbRef<OmbGeodeticDatum> findDatum(const Options& options) {
    if (options.datum.empty()) return OmbGeodeticDatum::wgs84();
    if (OmbRef<OmbGeodeticDatum> predefined =
            omb_dynamic_cast<OmbGeodeticDatum>(OmbRuntime::getPredefinedObject(OmbString(options.datum))))
        return predefined;
    return findCrs(options.datum, options.lenient)->geodeticDatum();
}

int parseGridReference(const Options& options, const OmbRef<OmbGeodeticDatum>& datum, OmbMgrsLetteringScheme scheme) {
    const OmbPoint p = OmbCrs::parseMgrs(datum, scheme, OmbString(options.reference));
    char line[96];
    std::snprintf(line, sizeof line, "%.9f %.9f %d\n", p.x, p.y, int(p.z));
    std::cout << line;
    return 0;
}

}  // namespace

int gridReference(const Options& options) {
    const char* usage = "omb: mgrs takes LON LAT or --parse REFERENCE; see 'omb --help'\n";
    if (!options.scheme.empty() && options.scheme != "old" && options.scheme != "new") {
        std::cerr << "omb: --scheme takes old or new, not '" << options.scheme << "'\n";
        return 2;
    }
    const OmbMgrsLetteringScheme scheme =
        options.scheme == "old" ? OmbMgrsLetteringScheme::MgrsOld : OmbMgrsLetteringScheme::MgrsNew;
    if (!options.reference.empty()) {
        if (!options.files.empty()) {
            std::cerr << usage;
            return 2;
        }
        return parseGridReference(options, findDatum(options), scheme);
    }
    OmbPoint p;
    double digits = 10, zone = 0;
    if (options.files.size() != 2 || !readNumber(options.files[0], p.x) || !readNumber(options.files[1], p.y)) {
        std::cerr << usage;
        return 2;
    }
    const auto whole = [](const std::string& text, double& value) {
        return text.empty() || (readNumber(text, value) && value == std::trunc(value) && std::fabs(value) < 1000);
    };
    if (!whole(options.digits, digits) || !whole(options.zone, zone)) {
        std::cerr << "omb: --digits and --zone take whole numbers\n";
        return 2;
    }
    const OmbRef<OmbGeodeticDatum> datum = findDatum(options);
    const OmbString text = options.zone.empty()
                               ? OmbCrs::formatMgrs(datum, scheme, options.spaces, int(digits), p)
                               : OmbCrs::formatMgrs(datum, scheme, options.spaces, int(digits), p, int(zone));
    if (text.empty()) {
        std::cerr << "omb: longitude " << options.files[0] << ", latitude " << options.files[1]
                  << ": longitudes go from -999.5 to 999.5, latitudes from -90 to 90\n";
        return 1;
    }
    std::cout << text << "\n";
    return 0;
}
