/*
 * Turns longitude/latitude points into MGRS grid references or, with --parse, references back into
 * the centres of their cells, taking them from command-line arguments or line by line from
 * standard input. gridReference checks the argument counts, builds GridOptions (datum, lettering
 * scheme, spaces, digits, an optional forced zone) and StreamOptions, then hands off to
 * convertArguments for arguments or to streamGridReferences for input lines. Both paths go through
 * appendReference and appendCellCentre, which catch the library's exceptions and turn them into a
 * message, so one bad point or reference does not stop the run. Results collect in an OutputBlocks
 * that is flushed before the status is returned.
 */
#include "mgrscommand.h"

#include "crscommands.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <iostream>

namespace {

std::string shortest(double value) {
    std::string text;
    appendShortest(text, value);
    return text;
}

// The reference of a point appended to out; false, with why, when it has
// none.
bool appendReference(const GridOptions& grid, const OmbPoint& lola, std::string& out, std::string& why) {
    // formatMgrs may throw OmbException, and an empty result marks a point it cannot reference;
    // both cases end as false with why set rather than leaving the function.
    try {
        // With grid.zone set, each point is written in that zone; without it, each point gets its
        // standard zone.
        const OmbString text =
            grid.zone ? OmbCrs::formatMgrs(grid.datum, grid.scheme, grid.spaces, grid.digits, lola, *grid.zone)
                      : OmbCrs::formatMgrs(grid.datum, grid.scheme, grid.spaces, grid.digits, lola);
        if (text.empty()) {
            why = "longitude " + shortest(lola.x) + ", latitude " + shortest(lola.y) +
                  ": longitudes go from -999.5 to 999.5, latitudes from -90 to 90";
            return false;
        }
        out += text.view();
        return true;
    } catch (const OmbException& e) {
        why = e.asString().view();
        return false;
    }
}

// The centre of the cell a reference names and its digits appended to
// out; false, with why, for a reference that does not parse.
bool appendCellCentre(const GridOptions& grid, const NumberFormat& format, std::string_view reference, std::string& out,
                      std::string& why) {
    try {
        const OmbPoint centre = OmbCrs::parseMgrs(grid.datum, grid.scheme, OmbString(reference));
        // The centre's z is written with no decimals, while x and y follow the -f or --precision
        // format.
        appendPoint(out, centre, format, NumberFormat::decimals(0));
        return true;
    } catch (const OmbException& e) {
        why = e.asString().view();
        return false;
    }
}

// Longitude and latitude at the front of text (latitude first when
// asked); text keeps what follows, trimmed.
bool readLongLat(std::string_view& text, bool latitudeFirst, OmbPoint& lola) {
    // Only two numbers are read, so a third number on a line stays in text and, with --columns, is
    // copied to the output after the reference.
    if (!readNumber(text, lola.x) || !readNumber(text, lola.y)) return false;
    if (latitudeFirst) std::swap(lola.x, lola.y);
    text = trimmed(text);
    return true;
}

void streamLine(const GridOptions& grid, bool parse, const StreamOptions& options, std::string_view line,
                std::size_t number, ResultLines& results) {
    std::string why;
    if (parse) {
        // The whole trimmed line is the reference, so nothing after it can be kept as a column,
        // and a failure passes an empty rest.
        if (appendCellCentre(grid, options.xy, trimmed(line), results.text(), why))
            results.done({});
        else
            results.failed(number, "* * *", why, {});
        return;
    }
    OmbPoint lola;
    std::string_view rest = line;
    // A line that does not start with two numbers gets a "*" and a message that quotes the line
    // and names the order -r asks for.
    if (!readLongLat(rest, options.latitudeFirst, lola))
        results.failed(number, "*", quoted(line) + (options.latitudeFirst ? " is not LAT LON" : " is not LON LAT"), {});
    else if (appendReference(grid, lola, results.text(), why))
        results.done(rest);
    else
        results.failed(number, "*", why, rest);
}

// A whole number below 1000 in size; an empty text leaves value alone.
bool wholeNumber(const std::string& text, int& value) {
    std::string_view rest = text;
    double number = 0;
    if (text.empty()) return true;
    // E.g. "12" gives 12, while "12.5", "12 x" and "1000" fail; value is written only on success,
    // so an empty --digits keeps GridOptions's default of 10.
    if (!readNumber(rest, number) || !rest.empty() || number != std::trunc(number) || std::fabs(number) >= 1000)
        return false;
    value = int(number);
    return true;
}

// --datum: a predefined datum, or the datum of a system; WGS 84 without.
OmbRef<OmbGeodeticDatum> findDatum(const Options& options) {
    if (options.datum.empty()) return OmbGeodeticDatum::wgs84();
    // A name the runtime knows as a predefined geodetic datum wins; any other name is looked up as
    // a coordinate system, lenient as --lenient says, and its datum is used.
    if (OmbRef<OmbGeodeticDatum> predefined =
            omb_dynamic_cast<OmbGeodeticDatum>(OmbRuntime::getPredefinedObject(OmbString(options.datum))))
        return predefined;
    return findCrs(options.datum, options.lenient)->geodeticDatum();
}

// The grid options from the command line; false, having said why, when
// one does not parse.
bool gridOptions(const Options& options, GridOptions& grid) {
    if (!options.scheme.empty() && options.scheme != "old" && options.scheme != "new") {
        std::cerr << "omb: --scheme takes old or new, not '" << options.scheme << "'\n";
        return false;
    }
    // zone is copied into grid only when --zone is non-empty, so grid.zone stays empty without it.
    int zone = 0;
    if (!wholeNumber(options.digits, grid.digits) || !wholeNumber(options.zone, zone)) {
        std::cerr << "omb: --digits and --zone take whole numbers\n";
        return false;
    }
    if (!options.zone.empty()) grid.zone = zone;
    // An empty --scheme counts as new.
    grid.scheme = options.scheme == "old" ? OmbMgrsLetteringScheme::MgrsOld : OmbMgrsLetteringScheme::MgrsNew;
    grid.spaces = options.spaces;
    grid.datum = findDatum(options);
    return true;
}

// The references or the point on the command line, written out; 1 with
// the error when one fails.
int convertArguments(const GridOptions& grid, const Options& options, const StreamOptions& stream, OutputBlocks& out) {
    std::string why;
    if (options.parseReferences) {
        for (const std::string& reference : options.files) {
            // The first reference that fails ends the loop with why set; the references before it
            // are already in out and are still flushed.
            if (!appendCellCentre(grid, stream.xy, reference, out.text(), why)) break;
            out.text() += '\n';
        }
    } else {
        OmbPoint lola;
        // Without --parse, gridReference lets only zero or two arguments through and zero goes to
        // standard input, so files[1] exists; joining them lets one readLongLat read both, and
        // arguments "10" and "50 7" leave "7" in rest, which is refused.
        const std::string point = options.files[0] + " " + options.files[1];
        std::string_view rest = point;
        if (!readLongLat(rest, stream.latitudeFirst, lola) || !rest.empty()) {
            std::cerr << "omb: mgrs takes LON LAT or --parse REFERENCE; see 'omb --help'\n";
            return 2;
        }
        if (appendReference(grid, lola, out.text(), why)) out.text() += '\n';
    }
    out.flush();
    // why stays empty unless a conversion failed, so it alone decides between exit status 0 and 1.
    if (why.empty()) return 0;
    std::cerr << "omb: " << why << "\n";
    return 1;
}

}  // namespace

int streamGridReferences(const GridOptions& grid, bool parse, const StreamOptions& options, InputLines& input,
                         ResultLines& results) {
    // Each line gets exactly one pass-through, result or failure line, keeping the output lines in
    // step with the input lines.
    for (std::string_view line; input.next(line);) {
        if (passesThrough(line))
            results.passThrough(line);
        else
            streamLine(grid, parse, options, line, input.number(), results);
    }
    return results.status();
}

int gridReference(const Options& options) {
    // Without --parse there must be zero or two arguments; --columns is refused with --parse,
    // since a reference line keeps no other columns.
    if ((!options.parseReferences && options.files.size() != 0 && options.files.size() != 2) ||
        (options.parseReferences && options.columns)) {
        std::cerr << "omb: mgrs takes LON LAT or --parse REFERENCE, or lines of them on standard input (--columns "
                     "for points only); see 'omb --help'\n";
        return 2;
    }
    GridOptions grid;
    StreamOptions stream;
    // x and y default to nine decimals here, z to four.
    if (!gridOptions(options, grid) || !streamOptions(options, 9, stream)) return 2;
    OutputBlocks out(STDOUT_FILENO);
    // Arguments, when there are any, are converted instead of reading standard input.
    if (!options.files.empty()) return convertArguments(grid, options, stream, out);
    InputLines input(STDIN_FILENO);
    ResultLines results(out, std::cerr, stream.columns);
    const int status = streamGridReferences(grid, options.parseReferences, stream, input, results);
    out.flush();
    return status;
}
