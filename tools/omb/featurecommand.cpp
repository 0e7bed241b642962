/*
 * Prepares a public operator, or the chain feeding a public layer, for a request built from the
 * options. It prints each feature it yields with its id, type, point count and attributes,
 * optionally followed by its geometry as well-known text. buildRequest fills the OmbLayerInfo with
 * the system, area, pixel size, scales, reference point and feature budget; selection parses the
 * optional id list. Features are read while an OmbOperatorPrepareGuard is alive; after it is gone,
 * updateCompleted is called and the count and elapsed time are appended.
 */
#include "featurecommand.h"

#include "crscommands.h"
#include "linestream.h"
#include "numbertext.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>

namespace {

// Writes each point as x space y, the points separated by commas, inside one pair of parentheses.
void appendPoints(std::string& out, const OmbPointArray& points) {
    out += '(';
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i) out += ", ";
        appendShortest(out, points[i].x);
        out += ' ';
        appendShortest(out, points[i].y);
    }
    out += ')';
}

// The request the options describe; false, having said why, when one does
// not parse.
bool buildRequest(const Options& options, OmbOperator& op, OmbLayerInfo& info) {
    std::vector<double> v;
    // An explicit --crs wins. Otherwise the first data source that has a data set supplies the
    // system, and WGS 84 long/lat is the last resort.
    if (!options.crs.empty()) {
        info.crs = findCrs(options.crs, options.lenient);
    } else {
        // The system of the first data set the chain reads.
        std::vector<std::uint64_t> sources;
        op.getDataSources(sources);
        // The loop does not stop early; the !info.crs test keeps the first system found.
        for (std::uint64_t id : sources)
            if (const OmbRef<OmbDataSet> dataSet = OmbDataSet::dataSet(id); dataSet && !info.crs)
                info.crs = dataSet->crs();
        if (!info.crs) info.crs = OmbCrs::wgs84LongLat();
    }
    if (!options.area.empty()) {
        // Written as !(a < b) so that NaN values are refused as well.
        if (!readList(options.area, 4, v) || !(v[0] < v[2]) || !(v[1] < v[3])) {
            std::cerr << "omb: --area takes xmin,ymin,xmax,ymax with min below max, not '" << options.area << "'\n";
            return false;
        }
        info.area = OmbRect(v[0], v[1], v[2], v[3]);
    } else if (const OmbRef<OmbBoundsCalculator> bounds = op.getBoundsCalculator()) {
        info.area = bounds->bounds(info.crs);
    }
    // A missing or empty area falls back to the system's bounds, and is refused if that is also
    // unusable or infinite in size.
    if (info.area.isInvalid() || info.area.isEmpty()) info.area = info.crs->bounds();
    if (info.area.isInvalid() || info.area.isEmpty() || !std::isfinite(info.area.width()) ||
        !std::isfinite(info.area.height())) {
        std::cerr << "omb: the chain's data has no bounds in " << info.crs->name() << "; give --area\n";
        return false;
    }
    info.bounds = info.updateRect = info.area;
    if (!options.extendedArea.empty()) {
        if (!readList(options.extendedArea, 4, v) || !(v[0] < v[2]) || !(v[1] < v[3])) {
            std::cerr << "omb: --extended-area takes xmin,ymin,xmax,ymax, not '" << options.extendedArea << "'\n";
            return false;
        }
        info.extendedArea = OmbRect(v[0], v[1], v[2], v[3]);
    }
    info.pixelWidth = 1024;
    // The height follows the area's aspect at a width of 1024, clamped to 1..1000000. For example,
    // an area 2000 wide and 500 high gives 256.
    info.pixelHeight = int(std::clamp(std::lround(1024 * info.area.height() / info.area.width()), 1L, 1000000L));
    if (!options.pixelSize.empty()) {
        if (!readList(options.pixelSize, 2, v) || !(v[0] >= 1) || !(v[1] >= 1) || v[0] > 1e6 || v[1] > 1e6) {
            std::cerr << "omb: --pixel-size takes WIDTH,HEIGHT in pixels, not '" << options.pixelSize << "'\n";
            return false;
        }
        info.pixelWidth = int(v[0]), info.pixelHeight = int(v[1]);
    }
    info.unitsPerPixelX = info.area.width() / info.pixelWidth;
    // max keeps the division away from zero even though the height is already at least 1.
    info.unitsPerPixelY = info.area.height() / std::max(1, info.pixelHeight);
    if (!options.scale.empty()) {
        std::string_view text = options.scale;
        if (!readNumber(text, info.viewScale) || !text.empty() || !(info.viewScale >= 0)) {
            std::cerr << "omb: --scale takes a scale denominator (50000 for 1:50 000), not '" << options.scale << "'\n";
            return false;
        }
    } else {
        // A screen of 96 pixels an inch.
        double mx = 1, my = 1;
        info.crs->nominalMetersXY(mx, my);
        // The denominator is metres per pixel divided by the 0.0254/96 m of one pixel. For
        // example, 10 units per pixel at 1 m per unit gives about 37795.
        info.viewScale = info.unitsPerPixelX * mx / (0.0254 / 96);
    }
    info.dataScale = info.viewScale;
    info.referencePoint = info.area.center();
    if (!options.limit.empty()) {
        std::string_view text = options.limit;
        double limit = 0;
        // A budget past 2^53 features is no limit a double can count.
        if (!readNumber(text, limit) || !text.empty() || limit < 0 || limit != std::trunc(limit) || limit > 9e15) {
            std::cerr << "omb: --limit takes a whole number of features, not '" << options.limit << "'\n";
            return false;
        }
        info.featureBudget(std::int64_t(limit));
    }
    return true;
}

// Returns a null reference with ok still true when no selection is given; ok false means a message
// has already been printed.
OmbRef<OmbOperator::Ids> selection(const Options& options, bool& ok) {
    ok = true;
    if (options.selection.empty()) return {};
    OmbRef<OmbOperator::Ids> ids(new OmbOperator::Ids);
    std::string_view rest = options.selection;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string item(trimmed(rest.substr(0, comma)));
        unsigned long long dsid = 0, goid = 0;
        char extra = 0;
        // The trailing %c catches anything after GOID, making sscanf return 3, so only exactly two
        // numbers are accepted. An empty item from a doubled comma fails too.
        if (std::sscanf(item.c_str(), "%llu:%llu%c", &dsid, &goid, &extra) != 2) {
            std::cerr << "omb: --selection takes DSID:GOID,..., not '" << item << "'\n";
            ok = false;
            return {};
        }
        ids->add(OmbId{dsid, goid});
        // A trailing comma leaves an empty remainder, so the list ends without an empty item.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return ids;
}

void appendFeature(std::string& out, const OmbFeature& feature, bool wkt) {
    out += std::to_string(feature.id().dsid) + ":" + std::to_string(feature.id().goid) + "  " +
           OmbGeometry::typeAtomName(feature.geoType()) + "  " + std::to_string(feature.points().size()) + " points";
    if (const OmbRef<OmbAttributeSet>& attributes = feature.attributes())
        for (OmbAttributeSet::Iterator it = attributes->iterator(); it.next();) {
            // The geometry type attribute is skipped because the type is already printed.
            if (it.key() == OmbAtom(OmbAttributeSet::geoTypeKey)) continue;
            OmbAttributeValue text;
            Omb_toString(it.value(), text);
            out += "  ";
            out += OmbAtoms::name(it.key()).view();
            out += '=';
            out += text.asString().view();
        }
    out += '\n';
    if (wkt) out += "  " + wellKnownText(*feature.geometry()) + "\n";
}

}  // namespace

std::string wellKnownText(const OmbGeometry& geometry) {
    std::string out;
    if (const auto* point = dynamic_cast<const OmbPointGeometry*>(&geometry)) {
        out = "POINT ";
        appendPoints(out, OmbPointArray{point->point()});
    } else if (const auto* line = dynamic_cast<const OmbLineGeometry*>(&geometry)) {
        out = "LINESTRING ";
        appendPoints(out, line->points());
    } else if (const auto* polygon = dynamic_cast<const OmbPolygonGeometry*>(&geometry)) {
        out = "POLYGON (";
        for (std::size_t i = 0; i < polygon->ringCount(); ++i) {
            if (i) out += ", ";
            OmbPointArray ring = polygon->ring(i)->points();
            // Each ring is closed in the text by repeating its first point when the last differs.
            if (!ring.empty() && !(ring.front() == ring.back())) ring.push_back(ring.front());
            appendPoints(out, ring);
        }
        out += ')';
    } else if (const auto* raster = dynamic_cast<const OmbRasterGeometry*>(&geometry)) {
        const OmbRect& r = raster->placement();
        out = "POLYGON (";
        // A raster's placement becomes the closed ring sw, se, ne, nw, sw.
        appendPoints(out, OmbPointArray{r.sw(), r.se(), r.ne(), r.nw(), r.sw()});
        out += ')';
    } else {
        // Any other geometry is written as an empty collection.
        out = "GEOMETRYCOLLECTION EMPTY";
    }
    return out;
}

int printFeatures(const Options& options) {
    if (options.files.size() != 2) {
        std::cerr << "omb: features takes FILE.px and the name of an operator or layer; see 'omb --help'\n";
        return 2;
    }
    const OmbRef<OmbConfiguration> configuration = loadConfiguration(options);
    // An operator, or a layer whose chain is read.
    const OmbRef<OmbEngineObject> named = configuration->getPublicObject(OmbString(options.files[1]));
    OmbRef<OmbOperator> op = omb_dynamic_cast<OmbOperator>(named);
    // When the name is a layer, the layer's input replaces op.
    if (const auto layer = omb_dynamic_cast<OmbOrdinaryLayer>(named)) op = layer->input();
    if (!op) {
        std::cerr << "omb: " << options.files[0] << ": no public operator or layer with a chain named '"
                  << options.files[1] << "'\n";
        return 1;
    }
    OmbRef<OmbLayerInfo> info(new OmbLayerInfo);
    bool ok = true;
    const OmbRef<OmbOperator::Ids> ids = selection(options, ok);
    // selection runs first, so its message comes before any request error; both are usage errors
    // with status 2.
    if (!ok || !buildRequest(options, *op, *info)) return 2;
    const auto start = std::chrono::steady_clock::now();
    OutputBlocks out(STDOUT_FILENO);
    std::size_t count = 0;
    {
        // This scope ends, releasing the guard, before updateCompleted is called.
        const OmbOperatorPrepareGuard prepared(op, info, ids, nullptr);
        // Holders that carry no feature are skipped and not counted.
        for (OmbGeoHolder holder; op->get(holder, nullptr);) {
            if (const OmbRef<OmbFeature>& feature = holder.geoReadOnly()) {
                appendFeature(out.text(), *feature, options.wkt);
                out.lineDone();
                ++count;
            }
        }
    }
    op->updateCompleted();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char summary[96];
    std::snprintf(summary, sizeof summary, "%zu features in %.3f s\n", count, seconds);
    out.text() += summary;
    out.flush();
    return 0;
}
