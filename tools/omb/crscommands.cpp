/*
 * Resolves coordinate systems from command-line text, converts points between two of them, and
 * prints a description of one. findCrs turns each CRS argument into an OmbCrs. transformPoints
 * converts the single point given as words, or hands standard input to streamTransform, which
 * feeds lines into a TransformBatch. The batch stores each line's kind and kept text in one shared
 * buffer and converts all its points in one array call. It then writes the lines back in input
 * order, converting a point again alone when the batch call failed or left it non-finite.
 * describeCrs prints the projection, datum, shift, bounds, catalogued area and well-known text of
 * one system.
 */
#include "crscommands.h"

#include "linestream.h"

#include <oecore/oecore.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

// A leading '@' names a file whose whole contents are parsed as OGR-flavoured well-known text.
// Otherwise a predefined object of that name is tried first, and the text is parsed as a URN only
// when that gives no CRS. The lenient flag only selects the datum shift choice given to either
// parser.
OmbRef<OmbCrs> findCrs(const std::string& text, bool lenient) {
    const OmbDatumShiftChoice choice = lenient ? OmbDatumShiftChoice::Lenient : OmbDatumShiftChoice::Conservative;
    if (!text.empty() && text[0] == '@') {
        std::ifstream file(text.substr(1));
        // An unreadable file throws here rather than falling through to the URN parse.
        if (!file) OMB_THROW(IOException, OmbString("Cannot read " + text.substr(1)));
        std::stringstream wkt;
        wkt << file.rdbuf();
        return OmbCrs::fromWellKnownText(OmbString(wkt.str()), OmbWellKnownTextFlavor::OgrWellKnownText, choice);
    }
    if (OmbRef<OmbCrs> predefined = omb_dynamic_cast<OmbCrs>(OmbRuntime::getPredefinedObject(OmbString(text))))
        return predefined;
    return OmbCrs::fromUrn(OmbString(text), choice);
}

// z always gets four decimals, whatever decimals is.
std::string pointLine(const OmbPoint& p, int decimals) {
    std::string line;
    appendPoint(line, p, NumberFormat::decimals(decimals), NumberFormat::decimals(4));
    line += '\n';
    return line;
}

namespace {

// A system counts as longitude/latitude when its projection is an OmbLoLa. For such a target,
// transformPoints passes 9 to streamOptions instead of 4.
bool isLongLat(const OmbCrs& crs) { return dynamic_cast<const OmbLoLa*>(crs.projection().get()) != nullptr; }

// Only x and y are checked, so a non-finite z alone does not cause a single-point retry.
bool finiteXY(const OmbPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Lines of points converted a batch at a time through the array form. A
// point the batch leaves without finite coordinates, or every point of a
// batch that fails as a whole, is converted again alone, which says why
// it cannot be.
class TransformBatch {
public:
    // streamTransform writes the batch as soon as add makes it this full, so a batch holds at most
    // 4096 lines and therefore at most 4096 points.
    static constexpr std::size_t capacity = 4096;

    TransformBatch(const OmbRef<OmbCrs>& from, const OmbRef<OmbCrs>& to, const StreamOptions& options,
                   ResultLines& results)
        : from_(from), to_(to), options_(options), results_(results) {}

    bool full() const noexcept { return lines_.size() >= capacity; }
    void add(std::string_view line, std::size_t number);
    // Converts the points and writes every line; the batch is empty after.
    void write();

private:
    // PassThrough lines are copied unchanged, NotAPoint lines become failures, and each Point line
    // owns one entry of points_, in order.
    enum class Kind { PassThrough, Point, NotAPoint };
    // A line with its text in text_: the whole line, or a point's other
    // columns.
    struct Line {
        Kind kind;
        std::size_t number;
        // Offsets into text_ rather than views, because text_ may reallocate as later lines are
        // appended.
        std::size_t textStart;
        std::size_t textEnd;
    };

    void writePoint(const Line& line, const OmbPoint& source, const OmbPoint& converted, bool convertedTogether);
    std::string_view textOf(const Line& line) const {
        return std::string_view(text_).substr(line.textStart, line.textEnd - line.textStart);
    }

    OmbRef<OmbCrs> from_, to_;
    const StreamOptions& options_;
    ResultLines& results_;
    std::vector<Line> lines_;
    std::string text_;
    // Holds only the Point lines' coordinates, in line order; write pairs them with lines by
    // counting Point lines as it goes.
    OmbPointArray points_;
};

void TransformBatch::add(std::string_view line, std::size_t number) {
    Kind kind = Kind::PassThrough;
    std::string_view kept = line;
    // Lines that passesThrough accepts are kept whole and never parsed.
    if (!passesThrough(line)) {
        OmbPoint p;
        std::string_view rest;
        kind = readCoordinates(line, options_.latitudeFirst, p, rest) ? Kind::Point : Kind::NotAPoint;
        if (kind == Kind::Point) {
            points_.push_back(p);
            // Without the columns option a point keeps no text, so only its converted coordinates
            // are written.
            kept = options_.columns ? rest : std::string_view();
        }
    }
    // The span is recorded before appending, so it starts at the old end of text_: with text_ 10
    // characters long and kept 5, the line spans 10 to 15.
    lines_.push_back({kind, number, text_.size(), text_.size() + kept.size()});
    text_ += kept;
}

void TransformBatch::write() {
    // The conversion works on a copy, so points_ keeps the source coordinates that a single-point
    // retry needs.
    OmbPointArray converted = points_;
    bool together = true;
    try {
        from_->projectTo(*to_, converted);
    } catch (const OmbException&) {
        // A failure of the whole array marks every point of the batch for conversion alone, so one
        // bad point does not fail its neighbours.
        together = false;
    }
    // Indexes points_ and converted in step with the Point lines seen so far.
    std::size_t point = 0;
    for (const Line& line : lines_) {
        switch (line.kind) {
            case Kind::PassThrough: results_.passThrough(textOf(line)); break;
            case Kind::NotAPoint:
                results_.failed(line.number, "* * *", quoted(textOf(line)) + " is not X Y [Z]", {});
                break;
            case Kind::Point:
                writePoint(line, points_[point], converted[point], together);
                ++point;
                break;
        }
    }
    // Clearing all three restarts the offsets at zero for the next batch.
    lines_.clear();
    text_.clear();
    points_.clear();
}

void TransformBatch::writePoint(const Line& line, const OmbPoint& source, const OmbPoint& converted,
                                bool convertedTogether) {
    OmbPoint p = converted;
    // The retry goes through projectToAPI on the original coordinates. If it throws, the
    // exception's text becomes that line's failure message, and the kept columns are passed along
    // with it.
    if (!convertedTogether || !finiteXY(p)) {
        p = source;
        try {
            from_->projectToAPI(to_, p);
        } catch (const OmbException& e) {
            results_.failed(line.number, "* * *", e.asString().view(), textOf(line));
            return;
        }
    }
    // The coordinates go into the results' own text before done adds the kept columns.
    appendPoint(results_.text(), p, options_.xy, options_.z);
    results_.done(textOf(line));
}

}  // namespace

// One batch is reused for the whole stream. The write after the loop handles the last, partly
// filled batch, and the return value is whatever status the results report.
int streamTransform(const OmbRef<OmbCrs>& from, const OmbRef<OmbCrs>& to, const StreamOptions& options,
                    InputLines& input, ResultLines& results) {
    TransformBatch batch(from, to, options, results);
    for (std::string_view line; input.next(line);) {
        batch.add(line, input.number());
        if (batch.full()) batch.write();
    }
    batch.write();
    return results.status();
}

int transformPoints(const Options& options) {
    // Accepts either no words, in which case lines are read from standard input, or two or three
    // words for X Y or X Y Z. Status 2 marks a usage error.
    if (options.from.empty() || options.to.empty() ||
        (options.files.size() != 0 && options.files.size() != 2 && options.files.size() != 3)) {
        std::cerr << "omb: transform takes --from CRS --to CRS and X Y [Z] or lines on standard input; see "
                     "'omb --help'\n";
        return 2;
    }
    const OmbRef<OmbCrs> from = findCrs(options.from, options.lenient);
    const OmbRef<OmbCrs> to = findCrs(options.to, options.lenient);
    StreamOptions stream;
    // A long/lat target gets 9 decimals and any other gets 4; a false return from streamOptions is
    // also a usage error.
    if (!streamOptions(options, isLongLat(*to) ? 9 : 4, stream)) return 2;
    OutputBlocks out(STDOUT_FILENO);
    if (options.files.empty()) {
        InputLines input(STDIN_FILENO);
        ResultLines results(out, std::cerr, stream.columns);
        const int status = streamTransform(from, to, stream, input, results);
        // Flushed before returning so that buffered output reaches standard output.
        out.flush();
        return status;
    }
    std::string line;
    // The words are joined with spaces so that the same parser used for input lines reads them;
    // any text left over after the coordinates is refused.
    for (const std::string& word : options.files) line += word + " ";
    OmbPoint p;
    std::string_view rest;
    if (!readCoordinates(line, stream.latitudeFirst, p, rest) || !rest.empty()) {
        std::cerr << "omb: '" << trimmed(line) << "' is not X Y [Z]\n";
        return 2;
    }
    // The single point goes straight to projectToAPI, not through a batch.
    from->projectToAPI(to, p);
    appendPoint(out.text(), p, stream.xy, stream.z);
    out.text() += '\n';
    out.flush();
    return 0;
}

// What the catalogue says of where a catalogued system may be used.
static void printAreaOfUse(const OmbCrs& crs) {
    // Label-only codes and systems without an authority are skipped before any catalogue lookup.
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
    // Every double printed below shows up to 15 significant digits.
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
    // The shift line appears only when the datum has a shift; its code and name parts appear only
    // when present.
    if (const OmbRef<OmbDatumShift>& shift = datum.datumShift()) {
        std::cout << "  shift to WGS 84: " << shift->myRuntimeClassName();
        if (!shift->authorityCode().empty()) std::cout << " " << shift->authority() << ":" << shift->authorityCode();
        if (shift->info() && !shift->info()->name().empty()) std::cout << " (" << shift->info()->name() << ")";
        std::cout << "\n";
    }
    const OmbRect bounds = crs->bounds();
    std::cout << "bounds: " << bounds.xmin << " " << bounds.ymin << " " << bounds.xmax << " " << bounds.ymax << "\n";
    printAreaOfUse(*crs);
    // A projection with no well-known-text method gets a note instead of the text, and the command
    // still returns 0.
    try {
        std::cout << crs->toWellKnownText(true) << "\n";
    } catch (const OmbXUnsupportedProjection&) {
        std::cout << "(no well-known text: it has no method for this projection)\n";
    }
    return 0;
}
