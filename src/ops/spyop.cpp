/*
 * A pass-through operator that hands on every geometry object from its required input unchanged,
 * while counting features and points, optionally writing a text log of each one, and telling the
 * registered sinks about it. doPrepare prepares the input, resets the counters, sends each sink
 * the CRS and area rectangles and, when a file name is set, reopens the log. doGet counts, logs
 * and forwards each feature. doLayerCompleted writes the summary, closes the log and tells the
 * sinks to finish, so calls are expected in the order prepare, get and then layer completed.
 * clearNext_, set by doUpdateCompleted, decides whether the next log opened is truncated or
 * appended to.
 */
#include <oecore/attr/expression.h>
#include <oecore/core/exception.h>
#include <oecore/geometry/rastergeometry.h>
#include <oecore/ops/spyop.h>

#include <algorithm>

OMB_DEFINE_ENGINE_CLASS(OmbSpyOp, OmbUnaryOp, "SpyOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbSpyOp)

OMB_DESCRIBE_CLASS(OmbSpyOp) {
    using S = OmbSpyOp;
    // Attributes and Summary default to on, and Points, RasterValues and ClearLogEveryUpdate
    // default to off; an empty FileName means no log is opened.
    d.property<OmbString>(
        "FileName", [](const S& s) { return s.fileName; }, [](S& s, const OmbString& v) { s.fileName = v; });
    d.property<bool>(
        "Attributes", [](const S& s) { return s.attributes; }, [](S& s, bool v) { s.attributes = v; }, true);
    d.property<bool>(
        "Points", [](const S& s) { return s.points; }, [](S& s, bool v) { s.points = v; }, false);
    d.property<bool>(
        "RasterValues", [](const S& s) { return s.rasterValues; }, [](S& s, bool v) { s.rasterValues = v; }, false);
    d.property<bool>(
        "Summary", [](const S& s) { return s.summary; }, [](S& s, bool v) { s.summary = v; }, true);
    d.property<bool>(
        "ClearLogEveryUpdate", [](const S& s) { return s.clearLogEveryUpdate; },
        [](S& s, bool v) { s.clearLogEveryUpdate = v; }, false);
}

namespace {

// Writes a rectangle as four space-separated numbers, xmin ymin xmax ymax, for the log lines
// below.
std::ostream& operator<<(std::ostream& out, const OmbRect& r) {
    return out << r.xmin << " " << r.ymin << " " << r.xmax << " " << r.ymax;
}

}  // namespace

// Copies only the configured properties; the sinks, counters and log stream are not taken from the
// other operator.
OmbSpyOp::OmbSpyOp(const OmbSpyOp& other)
    : OmbUnaryOp(other),
      fileName(other.fileName),
      attributes(other.attributes),
      points(other.points),
      rasterValues(other.rasterValues),
      summary(other.summary),
      clearLogEveryUpdate(other.clearLogEveryUpdate) {}

void OmbSpyOp::addDependent(const OmbRef<OmbSpyOpSink>& sink) {
    // Null sinks and sinks already present are ignored, so each sink is notified once per event.
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void OmbSpyOp::removeDependent(const OmbRef<OmbSpyOpSink>& sink) {
    // The erase-remove idiom drops every entry equal to sink and does nothing when it is absent.
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void OmbSpyOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids, const OmbEngineObject*) {
    // The input is prepared before anything else, so the upstream chain is ready before any
    // feature is requested.
    requiredInput().prepare(layerInfo, ids, this);
    // The counters restart on each prepare, so the summary covers only the current layer.
    features_ = pointCount_ = 0;
    const OmbLayerInfo& info = *layerInfo;
    // Sinks always receive the area, plus the extended area as a second rectangle only when it is
    // valid.
    std::vector<OmbRect> rects{info.area};
    if (!info.extendedArea.isInvalid()) rects.push_back(info.extendedArea);
    for (const OmbRef<OmbSpyOpSink>& sink : sinks_) sink->sendPrepare(info.crs, rects);
    if (fileName.empty()) return;
    // Closes any stream still open before reopening it.
    log_.close();
    // The file is truncated only on the first prepare after an update completed, and only with
    // ClearLogEveryUpdate; otherwise it is appended to. For example, with two layers in one update
    // the first prepare truncates and clears clearNext_, and the second prepare appends.
    const bool clear = clearLogEveryUpdate && clearNext_;
    log_.open(std::string(fileName.view()), clear ? std::ios::trunc : std::ios::app);
    // If opening fails an IOException is thrown before clearNext_ is reset, so the next attempt
    // still truncates.
    if (!log_) OMB_THROW(IOException, "SpyOperator " + name() + " cannot write its log " + fileName);
    clearNext_ = false;
    // Seventeen significant digits print doubles to their full precision.
    log_.precision(17);
    // "SpyOperator" stands in for an empty operator name and "none" for a missing CRS.
    log_ << "prepare " << (name().empty() ? "SpyOperator" : name().view()) << ": crs "
         << (info.crs ? info.crs->name().view() : "none") << ", area " << info.area;
    if (!info.extendedArea.isInvalid()) log_ << ", extended area " << info.extendedArea;
    log_ << ", scale " << info.dataScale << "\n";
}

void OmbSpyOp::logFeature(const OmbFeature& feature) {
    const OmbPointArrayFacade facade = feature.points();
    // Each feature gets a header line with its dataset and object ids, its geometry type name and
    // its point count, followed by optional indented lines.
    log_ << "feature " << feature.id().dsid << ":" << feature.id().goid << " "
         << OmbGeometry::typeAtomName(feature.geoType()) << ", " << facade.size() << " points\n";
    // Attribute values are converted to text one at a time with Omb_toString; a feature with no
    // attribute set logs none.
    if (attributes && feature.attributes())
        for (OmbAttributeSet::Iterator it = feature.attributes()->iterator(); it.next();) {
            OmbAttributeValue text;
            Omb_toString(it.value(), text);
            log_ << "  " << OmbAtoms::name(it.key()).view() << " = " << text.asString().view() << "\n";
        }
    if (points)
        for (std::size_t i = 0; i < facade.size(); ++i) log_ << "  " << facade[i].x << " " << facade[i].y << "\n";
    if (rasterValues)
        if (const OmbRef<OmbRasterGeometry> raster = feature.asRaster(); raster && raster->pixels()) {
            // Only the first 16 pixel bytes are printed, as integers, with " ..." when more
            // follow; a 100-byte raster shows 16 numbers and then the ellipsis.
            constexpr std::size_t shown = 16;
            const std::vector<std::uint8_t>& bytes = *raster->pixels();
            log_ << "  raster " << raster->width() << " x " << raster->height() << ", bytes";
            for (std::size_t i = 0; i < std::min(shown, bytes.size()); ++i) log_ << " " << int(bytes[i]);
            log_ << (bytes.size() > shown ? " ...\n" : "\n");
        }
}

bool OmbSpyOp::doGet(OmbGeoHolder& holder, const OmbEngineObject*) {
    // A false result from the input means its data is exhausted, and it is passed on as is.
    if (!requiredInput().get(holder, this)) return false;
    // A holder with no feature still returns true, but nothing is counted, logged or sent.
    if (const OmbRef<OmbFeature>& feature = holder.geoReadOnly()) {
        ++features_;
        pointCount_ += feature->points().size();
        if (log_.is_open()) logFeature(*feature);
        for (const OmbRef<OmbSpyOpSink>& sink : sinks_) sink->sendGeoObject(feature);
    }
    return true;
}

void OmbSpyOp::doLayerCompleted() {
    // The base class completes first; the summary and close come after, so each layer's lines are
    // in the file before the next prepare reopens it.
    OmbUnaryOp::doLayerCompleted();
    if (log_.is_open()) {
        if (summary) log_ << "summary: " << features_ << " features, " << pointCount_ << " points\n";
        log_.close();
    }
    // Sinks are told to finish whether or not a log was open.
    for (const OmbRef<OmbSpyOpSink>& sink : sinks_) sink->sendFinish();
}

void OmbSpyOp::doUpdateCompleted() {
    // Marks the next prepare to truncate the log when ClearLogEveryUpdate is on.
    clearNext_ = true;
    OmbUnaryOp::doUpdateCompleted();
}
