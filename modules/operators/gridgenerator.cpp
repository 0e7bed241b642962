/*
 * Builds grid lines for a request as line features: either a graticule of meridians and parallels,
 * or MGRS grid lines in UTM. doPrepare computes every line at once into lines_, doGet hands them
 * out one per call while the layer's feature budget allows, and doLayerCompleted frees them.
 * GridBuilder is the shared sink: it projects each straight line from its own system into the
 * request's, breaks it where points have no image, clips it to the area and stops adding at
 * maximumLines. For MGRS the area is split into parts by UTM zone and hemisphere; each line is cut
 * at 100 km squares and latitude bands, then labelled with its zone, square and digits.
 */
#include "gridgenerator.h"

#include <oecore/core/stringbuilder.h>
#include <oecore/geometry/clipbyrect.h>
#include <oecore/geometry/linegeometry.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

OMB_DEFINE_ENGINE_CLASS(OmbGridGenerator, OmbOperator, "GridGenerator", 2)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbGridGenerator)

const OmbAtomConstant OmbGridGenerator::gridAxisKey("gridAxis");
const OmbAtomConstant OmbGridGenerator::gridValueKey("gridValue");
const OmbAtomConstant OmbGridGenerator::gridLabelKey("gridLabel");
const OmbAtomConstant OmbGridGenerator::gridZoneKey("gridZone");
const OmbAtomConstant OmbGridGenerator::gridSquareKey("gridSquare");

OMB_DESCRIBE_CLASS(OmbGridGenerator) {
    using G = OmbGridGenerator;
    d.property<OmbGridType>(
        "GridType", [](const G& g) { return g.gridType; }, [](G& g, OmbGridType v) { g.gridType = v; },
        OmbGridType::Mgrs);
    d.property<double>(
        "Interval", [](const G& g) { return g.interval; }, [](G& g, double v) { g.interval = v; }, 0.0);
    d.property<double>(
        "Tolerance", [](const G& g) { return g.tolerance; }, [](G& g, double v) { g.tolerance = v; }, 0.5);
}

namespace {

// The side of an MGRS 100 km square, in metres; also the coarsest grid spacing.
constexpr double squareSize = 100000;
// MGRS covers UTM from 80 S to 84 N; the bands are 8 degrees, X 12.
constexpr double southLimit = -80, northLimit = 84;
// Beyond this many lines a request is too coarse for the spacing.
constexpr std::size_t maximumLines = 50000;

OmbString shortest(double value) {
    char text[32];
    return OmbString(std::string(text, std::to_chars(text, text + sizeof text, value).ptr));
}

// Counts 8-degree bands up from 80 S: latitude 52 gives floor(132 / 8) = 16, and the clamp to 19
// folds 84 N and above into the last band.
int latitudeBand(double lat) { return std::clamp(int(std::floor((lat - southLimit) / 8)), 0, 19); }

// Lines of one request: densified into the target, cut to the area, with
// their attributes.
class GridBuilder {
public:
    GridBuilder(const OmbLayerInfo& info, double tolerancePixels, std::vector<OmbRef<OmbFeature>>& out)
        : target_(info.crs ? info.crs : OmbCrs::wgs84LongLat()), area_(info.area), out_(out) {
        const double unitsPerPixel = std::min(info.unitsPerPixelX, info.unitsPerPixelY);
        // The tolerance is the pixel count times the finer axis's units per pixel, so 0.5 px at 10
        // units per pixel gives 5; without a pixel size it falls back to a 2000th of the area's
        // width.
        tolerance_ = unitsPerPixel > 0 && info.pixelWidth > 0 ? tolerancePixels * unitsPerPixel : area_.width() / 2000;
    }

    // The area in long/lat; false when it has none.
    bool longLatArea(OmbRect& lola) const {
        if (area_.isInvalid() || area_.isEmpty()) return false;
        // A failed projection, or a clip to the whole world that leaves nothing, returns false.
        if (!target_->projectTo(*OmbCrs::wgs84LongLat(), area_, lola)) return false;
        return lola.clipBy({-180, -90, 180, 90});
    }

    // A line straight in source, its image in the target cut to the area;
    // attributes are shared by the pieces' copies.
    void add(const OmbCrs& source, const OmbPointArray& line, const OmbRef<OmbAttributeSet>& attributes) {
        const OmbPointArray image = source.projectLineCarefullyTo(*target_, line, tolerance_);
        OmbPointArray run;
        const auto flush = [&] {
            // Clipping can split one run into several pieces; pieces under two points are dropped,
            // once maximumLines features exist further pieces are skipped, and each kept piece
            // gets its own clone of the attributes.
            for (const OmbPointArray& piece : OmbClipByRect::clipLine(run, false, area_)) {
                if (piece.size() < 2 || out_.size() >= maximumLines) continue;
                out_.emplace_back(new OmbFeature(OmbRef<OmbGeometry>(new OmbLineGeometry(piece)), target_,
                                                 OmbRef<OmbAttributeSet>(attributes->clone())));
            }
            // Clearing the run lets the next finite point start a new piece.
            run.clear();
        };
        // Points without an image break the line.
        for (const OmbPoint& p : image) {
            if (std::isfinite(p.x) && std::isfinite(p.y))
                run.push_back(p);
            else
                flush();
        }
        // Flushes the points after the last gap, or the whole image when no point was missing.
        flush();
    }

    // Callers check this between lines to stop generating once the cap is reached.
    bool full() const { return out_.size() >= maximumLines; }

private:
    OmbRef<OmbCrs> target_;
    OmbRect area_;
    double tolerance_ = 0;
    std::vector<OmbRef<OmbFeature>>& out_;
};

// Every line carries its axis name, numeric value and label; MGRS lines add their zone and square
// afterwards.
OmbRef<OmbAttributeSet> lineAttributes(const char* axis, double value, const OmbString& label) {
    OmbRef<OmbAttributeSet> attributes(new OmbAttributeSet);
    attributes->set(OmbGridGenerator::gridAxisKey, OmbString(axis));
    attributes->set(OmbGridGenerator::gridValueKey, value);
    attributes->set(OmbGridGenerator::gridLabelKey, label);
    return attributes;
}

// --- the graticule ----------------------------------------------------------------

OmbString degreeLabel(double value, char positive, char negative) {
    OmbStringBuilder text;
    // The magnitude comes first, then a fixed suffix and the letter for the sign: -15 with E and W
    // gives 15 and W, while 0 gets no letter.
    text << shortest(std::fabs(value)) << "\xC2\xB0";
    if (value != 0) text << (value > 0 ? positive : negative);
    return text.str();
}

void addGraticule(GridBuilder& grid, const OmbRect& lola, double interval) {
    const OmbCrs& longLat = *OmbCrs::wgs84LongLat();
    // Lines fall on whole multiples of the interval, computed as k * interval rather than by
    // repeated adding so no error builds up: xmin -7.3 with interval 5 starts at k = -1, longitude
    // -5.
    for (double k = std::ceil(lola.xmin / interval); k * interval <= lola.xmax && !grid.full(); ++k) {
        const double lon = k * interval;
        // Each meridian spans the area's whole latitude range and each parallel its whole
        // longitude range, both straight in long/lat.
        grid.add(longLat, OmbPointArray{{lon, lola.ymin}, {lon, lola.ymax}},
                 lineAttributes("longitude", lon, degreeLabel(lon, 'E', 'W')));
    }
    for (double k = std::ceil(lola.ymin / interval); k * interval <= lola.ymax && !grid.full(); ++k) {
        const double lat = k * interval;
        grid.add(longLat, OmbPointArray{{lola.xmin, lat}, {lola.xmax, lat}},
                 lineAttributes("latitude", lat, degreeLabel(lat, 'N', 'S')));
    }
}

// --- the MGRS grid ----------------------------------------------------------------

// One UTM zone on one side of the equator, within the request.
struct ZonePart {
    // The UTM zone number, 1 to 60.
    int zone;
    // The UTM system for this zone and hemisphere on WGS 84.
    OmbRef<OmbCrs> crs;
    OmbRect band;  // long/lat, inside the zone and the request
};

// Where along the straight UTM segment a-b the points lie: -1 outside the
// zone part, else their latitude band.
class ZoneSegment {
public:
    ZoneSegment(const ZonePart& part, const OmbPoint& a, const OmbPoint& b) : part_(part), a_(a), b_(b) {}

    // Points are linear in UTM metres along the segment; t runs from 0 at a to 1 at b.
    OmbPoint at(double t) const { return a_ + (b_ - a_) * t; }
    int key(double t) const {
        OmbPoint p = at(t);
        part_.crs->unproject(p);
        // Non-finite unprojections and points outside the part's band both yield -1, so a run ends
        // where the line leaves the zone part.
        if (!std::isfinite(p.x) || !part_.band.inside(p)) return -1;
        return latitudeBand(p.y);
    }
    // The runs of one key (not -1), as parameter intervals.
    std::vector<std::pair<double, double>> runs(int samples) const {
        // Samples evenly spaced t values and, at each change of key, bisects for the exact edge;
        // stretches with key -1 are not emitted, so keys 16, 16, 17 give two runs split at the
        // edge between the second and third samples.
        std::vector<std::pair<double, double>> out;
        double start = 0;
        int current = key(0);
        for (int i = 1; i <= samples; ++i) {
            const double t = double(i) / samples;
            const int next = key(t);
            if (next == current) continue;
            const double edge = boundary(double(i - 1) / samples, t, current);
            if (current >= 0) out.emplace_back(start, edge);
            start = edge;
            current = next;
        }
        if (current >= 0) out.emplace_back(start, 1.0);
        return out;
    }

private:
    // Where the key changes from `from` between lo and hi.
    double boundary(double lo, double hi, int from) const {
        // Fifty halvings narrow the interval to a 2^-50 fraction of one sample step; lo always
        // keeps the key `from`.
        for (int i = 0; i < 50; ++i) {
            const double middle = (lo + hi) / 2;
            (key(middle) == from ? lo : hi) = middle;
        }
        return (lo + hi) / 2;
    }

    // Held by reference, so the ZonePart must outlive the segment; here segments live only inside
    // addZoneLines' loop.
    const ZonePart& part_;
    OmbPoint a_, b_;
};

OmbString gridDigits(double value, double spacing) {
    // Digits per axis are 5 minus log10 of the spacing: 1000 m gives 2, 10000 m gives 1, and 100
    // km gives none, so an empty label.
    const int count = int(std::lround(5 - std::log10(spacing)));
    if (count <= 0) return OmbString();
    // The value within its 100 km square divided by the spacing: 523000 at 1000 m gives 23, and
    // 501000 gives 1, padded to 01; the 1e-9 keeps a quotient just below a whole number from
    // flooring down.
    const long digits = long(std::floor(std::fmod(value, squareSize) / spacing + 1e-9));
    std::string text = std::to_string(digits);
    if (int(text.size()) < count) text.insert(0, std::size_t(count) - text.size(), '0');
    return OmbString(text);
}

std::vector<ZonePart> zoneParts(const OmbRect& lola) {
    std::vector<ZonePart> parts;
    const OmbRef<OmbGeodeticDatum> wgs84 = OmbGeodeticDatum::wgs84();
    // Latitudes are held to the MGRS UTM limits; an area wholly beyond them gives no parts.
    const double south = std::max(lola.ymin, southLimit), north = std::min(lola.ymax, northLimit);
    if (south >= north) return parts;
    // Zones are 6 degrees wide from 180 W: longitude -7.3 gives floor(172.7 / 6) + 1 = 29, and 180
    // would give 61, clamped to 60.
    const int first = std::clamp(int(std::floor((lola.xmin + 180) / 6)) + 1, 1, 60);
    const int last = std::clamp(int(std::floor((lola.xmax + 180) / 6)) + 1, 1, 60);
    for (int zone = first; zone <= last; ++zone) {
        const double west = -180 + (zone - 1) * 6.0;
        const OmbRect zoneBand(std::max(west, lola.xmin), south, std::min(west + 6, lola.xmax), north);
        if (zoneBand.isEmpty()) continue;
        // Each zone yields up to two parts, north and south of the equator, each with its own UTM
        // system and its band cut to that hemisphere.
        for (const OmbUTMHemisphere hemisphere : {OmbUTMHemisphere::North, OmbUTMHemisphere::South}) {
            OmbRect band = zoneBand;
            if (!band.clipBy(hemisphere == OmbUTMHemisphere::North ? OmbRect(-180, 0, 180, 90)
                                                                   : OmbRect(-180, -90, 180, 0)) ||
                band.isEmpty())
                continue;
            parts.push_back({zone, OmbRef<OmbCrs>(new OmbCrs(OmbProjection::utm(zone, hemisphere), wgs84)), band});
        }
    }
    return parts;
}

// The lines of one axis in a zone part: eastings (northings false) or
// northings, at values spaced apart, each cut at the 100 km squares across.
void addZoneLines(GridBuilder& grid, const ZonePart& part, const OmbRect& utm, double spacing, bool eastings) {
    // For eastings the lines run at x values and are cut along y; for northings the axes swap.
    const double from = eastings ? utm.xmin : utm.ymin, to = eastings ? utm.xmax : utm.ymax;
    const double acrossFrom = eastings ? utm.ymin : utm.xmin, acrossTo = eastings ? utm.ymax : utm.xmax;
    const OmbRef<OmbGeodeticDatum> wgs84 = OmbGeodeticDatum::wgs84();
    // Values are whole multiples of spacing inside the UTM range, stopping early once the builder
    // is full.
    for (double value = std::ceil(from / spacing) * spacing; value <= to && !grid.full(); value += spacing) {
        // Squares start at the multiple of 100 km at or below the start of the range; lo and hi
        // clip each square to the range.
        for (double square = std::floor(acrossFrom / squareSize) * squareSize; square < acrossTo;
             square += squareSize) {
            const double lo = std::max(square, acrossFrom), hi = std::min(square + squareSize, acrossTo);
            if (lo >= hi) continue;
            const OmbPoint a = eastings ? OmbPoint(value, lo) : OmbPoint(lo, value);
            const OmbPoint b = eastings ? OmbPoint(value, hi) : OmbPoint(hi, value);
            const ZoneSegment segment(part, a, b);
            // At least 8 samples, else 8 per spacing along the piece: a full 100 km piece at 1000
            // m spacing gets 800.
            const int samples = std::max(8, int(std::ceil((hi - lo) / std::min(spacing, squareSize) * 8)));
            for (const auto& [t0, t1] : segment.runs(samples)) {
                // The square the piece lies in: a line on a square's edge
                // belongs to the square east or north of it.
                OmbPoint inside = segment.at((t0 + t1) / 2);
                (eastings ? inside.x : inside.y) += 0.01;
                part.crs->unproject(inside);
                OmbRef<OmbAttributeSet> attributes =
                    lineAttributes(eastings ? "easting" : "northing", value, gridDigits(value, spacing));
                attributes->set(OmbGridGenerator::gridZoneKey, part.zone);
                // The square attribute is the MGRS text formatMgrs gives for the nudged point in
                // this part's zone.
                attributes->set(
                    OmbGridGenerator::gridSquareKey,
                    OmbCrs::formatMgrs(wgs84, OmbMgrsLetteringScheme::MgrsNew, false, 0, inside, part.zone));
                // The piece is passed as a straight UTM segment; grid.add projects it into the
                // request's system and clips it.
                grid.add(*part.crs, OmbPointArray{segment.at(t0), segment.at(t1)}, attributes);
            }
        }
    }
}

void addMgrsGrid(GridBuilder& grid, const OmbRect& lola, double spacing) {
    for (const ZonePart& part : zoneParts(lola)) {
        OmbRect utm;
        // The part's long/lat band becomes a UTM rect; a part that cannot be projected is skipped.
        if (!OmbCrs::wgs84LongLat()->projectTo(*part.crs, part.band, utm)) continue;
        addZoneLines(grid, part, utm, spacing, true);
        addZoneLines(grid, part, utm, spacing, false);
    }
}

}  // namespace

// Copies only the settings; a copy starts with lines_ empty.
OmbGridGenerator::OmbGridGenerator(const OmbGridGenerator& other)
    : OmbOperator(other), gridType(other.gridType), interval(other.interval), tolerance(other.tolerance) {}

// At 1:100 000 or finer the grid is 1 km, up to 1:1 000 000 it is 10 km, and beyond that 100 km.
double OmbGridGenerator::mgrsSpacingForScale(double scale) {
    if (scale <= 100000) return 1000;
    if (scale <= 1000000) return 10000;
    return squareSize;
}

double OmbGridGenerator::graticuleIntervalForScale(double scale) {
    // About 5 cm on the map, on a nice interval.
    const double wanted = scale * 0.05 / 111320;
    for (double candidate : {1.0 / 60, 1.0 / 12, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0})
        if (candidate >= wanted) return candidate;
    // Scales wanting more than 30 degrees still get 30.
    return 30;
}

void OmbGridGenerator::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>&,
                                 const OmbEngineObject*) {
    // Each prepare rebuilds the whole list, dropping lines from an earlier request.
    lines_.clear();
    next_ = 0;
    const OmbLayerInfo& info = *layerInfo;
    // A tolerance not above zero falls back to half a pixel.
    GridBuilder grid(info, tolerance > 0 ? tolerance : 0.5, lines_);
    OmbRect lola;
    // No usable long/lat area leaves lines_ empty, so doGet returns false at once.
    if (!grid.longLatArea(lola)) return;
    if (gridType == OmbGridType::Graticule) {
        // A positive Interval is used as given, in degrees; otherwise it follows the scale.
        addGraticule(grid, lola, interval > 0 ? interval : graticuleIntervalForScale(info.dataScale));
        return;
    }
    // An interval of 2500 rounds in log10 from 3.4 to 3, giving 1000, and 5000 from 3.7 to 4,
    // giving 10000; the clamp keeps the result between 1 km and 100 km.
    double spacing = interval > 0 ? interval : mgrsSpacingForScale(info.dataScale);
    // The grid's spacings are powers of ten from 1 km to 100 km.
    spacing = std::clamp(std::pow(10.0, std::round(std::log10(spacing))), 1000.0, squareSize);
    addMgrsGrid(grid, lola, spacing);
}

bool OmbGridGenerator::doGet(OmbGeoHolder& holder, const OmbEngineObject*) {
    // The holder is cleared first so a false return leaves it empty.
    holder.clear();
    if (next_ >= lines_.size()) return false;
    // A refused feature budget ends the output even with lines left.
    if (!layerInfo()->takeFromFeatureBudget()) return false;
    holder.geoObject(lines_[next_++]);
    return true;
}

void OmbGridGenerator::doLayerCompleted() {
    // Frees the lines once the layer is done.
    lines_.clear();
    next_ = 0;
}
