/*
 * Chooses among several inputs by level of detail. With Scale criteria, the data scale selects the
 * first input from a list of thresholds. With FillArea or Coverage, later inputs also contribute,
 * clipped to the parts of the request area that the data of earlier inputs leaves uncovered.
 * doPrepare builds the stages (an input index plus clip rectangles) and prepares each staged
 * input. doGet walks the stages in order: it passes first-stage features through unchanged and
 * splits later ones into clipped pieces handed out through an OmbPieceQueue.
 */
#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/data/dataset.h>
#include <oecore/ops/levelofdetailop.h>
#include <oecore/ops/rectclipop.h>

#include <charconv>
#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbLevelOfDetailOp, OmbFunnelOp, "LevelOfDetailOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLevelOfDetailOp)

OMB_DESCRIBE_CLASS(OmbLevelOfDetailOp) {
    using L = OmbLevelOfDetailOp;
    d.property<OmbString>(
        "LevelOfDetails", [](const L& l) { return l.levelOfDetails(); },
        [](L& l, const OmbString& v) { l.levelOfDetails(v); });
    // Defaults are Scale criteria with FillArea off.
    d.property<OmbLevelOfDetailCriteria>(
        "Criteria", [](const L& l) { return l.criteria; }, [](L& l, OmbLevelOfDetailCriteria v) { l.criteria = v; },
        OmbLevelOfDetailCriteria::Scale);
    d.property<bool>(
        "FillArea", [](const L& l) { return l.fillArea; }, [](L& l, bool v) { l.fillArea = v; }, false);
}

// Parses blank- or tab-separated positive numbers, so "5000 25000\t100000" gives three levels and
// an all-blank string gives none. A malformed, non-positive or NaN value throws before levels_ is
// touched, so the previous levels stay.
void OmbLevelOfDetailOp::levelOfDetails(const OmbString& text) {
    std::vector<double> levels;
    const char* at = text.dataUtf8();
    const char* end = at + text.size();
    for (;;) {
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        if (at == end) break;
        double value;
        const auto [stop, error] = std::from_chars(at, end, value);
        // The next character must be a blank or the end, so "10,20" is rejected rather than read
        // as 10.
        if (error != std::errc() || !(value > 0) || (stop != end && *stop != ' ' && *stop != '\t'))
            OMB_THROW(IllegalValue, text, "LevelOfDetailOperator.LevelOfDetails (positive scales, blank-separated)");
        levels.push_back(value);
        at = stop;
    }
    levels_ = std::move(levels);
}

OmbString OmbLevelOfDetailOp::levelOfDetails() const {
    OmbStringBuilder text;
    // Levels are joined with single blanks.
    for (std::size_t i = 0; i < levels_.size(); ++i) text << (i ? " " : "") << OmbFormat::real(levels_[i]);
    return text.str();
}

// Splits rect minus cut into up to four non-empty rectangles: full-width strips below and above
// the overlap, then left and right strips as tall as the overlap. Without overlap rect is returned
// whole, and a cut that covers rect gives an empty list. For example, (0,0)-(10,10) minus
// (4,4)-(20,6) gives (0,0)-(10,4), (0,6)-(10,10) and (0,4)-(4,6), and the right strip
// (10,4)-(10,6) is dropped as empty.
std::vector<OmbRect> OmbLevelOfDetailOp::subtract(const OmbRect& rect, const OmbRect& cut) {
    const OmbRect inside = rect.clipByCopy(cut);
    if (inside.isInvalid() || inside.isEmpty()) return {rect};
    std::vector<OmbRect> parts;
    const auto keep = [&parts](const OmbRect& r) {
        if (!r.isEmpty()) parts.push_back(r);
    };
    keep({rect.xmin, rect.ymin, rect.xmax, inside.ymin});      // below
    keep({rect.xmin, inside.ymax, rect.xmax, rect.ymax});      // above
    keep({rect.xmin, inside.ymin, inside.xmin, inside.ymax});  // left
    keep({inside.xmax, inside.ymin, rect.xmax, inside.ymax});  // right
    return parts;
}

// Unions the data coverage of every data source behind one input. The request area is projected
// into each data set's system and the coverage is projected back. A vanished data set or a failed
// projection skips that source, and invalid() means nothing is covered.
OmbRect OmbLevelOfDetailOp::coverage(unsigned input, const OmbLayerInfo& info) const {
    std::vector<std::uint64_t> ids;
    getInputAt(input)->getDataSources(ids);
    OmbRect covered = OmbRect::invalid();
    for (std::uint64_t id : ids) {
        const OmbRef<OmbDataSet> dataSet = OmbDataSet::dataSet(id);
        if (!dataSet) continue;
        OmbRect area = info.area, back;
        if (info.crs && dataSet->crs() && !(*info.crs == *dataSet->crs()) &&
            !info.crs->projectTo(*dataSet->crs(), info.area, area))
            continue;
        const OmbRectArea part = dataSet->getDataCoverage(area);
        if (part.rect.isInvalid()) continue;
        // The coverage may carry its own coordinate system; otherwise it is in the data set's.
        const OmbRef<OmbCrs>& partCrs = part.crs ? part.crs : dataSet->crs();
        back = part.rect;
        if (info.crs && partCrs && !(*partCrs == *info.crs) && !partCrs->projectTo(*info.crs, part.rect, back))
            continue;
        covered.bounds(back);
    }
    return covered;
}

void OmbLevelOfDetailOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                                   const OmbEngineObject*) {
    checkInputs();
    stages_.clear();
    pieces_.clear();
    stage_ = 0;
    const unsigned count = nrOfInputs();
    if (count == 0) return;
    const OmbLayerInfo& info = *layerInfo;
    unsigned first = 0;
    // Moves past each threshold the data scale has reached, capped at the last input. With levels
    // 5000 25000 and three inputs, dataScale 10000 selects input 1 and dataScale 30000 selects
    // input 2.
    if (criteria == OmbLevelOfDetailCriteria::Scale)
        while (first + 1 < count && first < levels_.size() && !(info.dataScale < levels_[first])) ++first;
    stages_.push_back({first, {}});
    // Each pass removes what the current input covers from the area still left. When something
    // remains, the next input gets a stage clipped to those parts. The loop stops at the last
    // input or when nothing is left.
    if (fillArea || criteria == OmbLevelOfDetailCriteria::Coverage) {
        std::vector<OmbRect> left{info.area};
        for (unsigned input = first; input + 1 < count && !left.empty(); ++input) {
            const OmbRect covered = coverage(input, info);
            if (covered.isInvalid()) continue;
            std::vector<OmbRect> next;
            for (const OmbRect& part : left)
                for (const OmbRect& piece : subtract(part, covered)) next.push_back(piece);
            left = std::move(next);
            if (!left.empty()) stages_.push_back({input + 1, left});
        }
    }
    // Only staged inputs are prepared, and the completion calls below visit the same list.
    for (const Stage& stage : stages_) getInputAt(stage.input)->prepare(layerInfo, ids, this);
}

bool OmbLevelOfDetailOp::doGet(OmbGeoHolder& holder, const OmbEngineObject*) {
    // Pieces left from an earlier split feature go out first.
    if (pieces_.next(holder)) return true;
    for (; stage_ < stages_.size(); ++stage_) {
        const Stage& stage = stages_[stage_];
        while (getInputAt(stage.input)->get(holder, this)) {
            // The first stage has no parts, so its features go out as read.
            if (stage.parts.empty()) return true;
            const OmbRef<OmbFeature> feature = holder.geoReadOnly();
            if (!feature) continue;
            std::vector<OmbRef<OmbFeature>> pieces;
            for (const OmbRect& part : stage.parts) {
                bool clipped = false;
                // Every remaining part adds its clipped pieces to the same list.
                OmbRectClipOp::clipGeoObjectByRect(feature.get(), part, 0, name(), clipped, pieces, false);
            }
            // A feature lying wholly outside the parts yields no pieces and is dropped, and the
            // loop reads the next one.
            if (pieces_.start(holder, pieces)) return true;
        }
    }
    return false;
}

void OmbLevelOfDetailOp::doLayerCompleted() {
    for (const Stage& stage : stages_) getInputAt(stage.input)->layerCompleted();
}

void OmbLevelOfDetailOp::doUpdateCompleted() {
    for (const Stage& stage : stages_) getInputAt(stage.input)->updateCompleted();
}
