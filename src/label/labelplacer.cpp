/*
 * Places labels greedily. Labels are sorted by priority, and each one takes the first candidate
 * that is on screen (when required), does not overlap already placed labels or obstacles, and is
 * not near a placed duplicate. Placed shapes and obstacles are kept in shapes_, and their widened
 * float boxes go into tree_ for window queries. Overlap is tested first on bounds, then with
 * separating axes on outlines unless both shapes are upright boxes. duplicates_ maps each
 * duplicate key to the hot spots placed under it.
 */
#include <oecore/label/labelplacer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

using Box = OmbBox<float>;

// Outward to whole floats, so that the tree never misses a hit.
Box boxOf(const OmbRect& r) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Each edge moves one float step outward, so rounding a double to float can only enlarge the
    // box and never drop a true overlap.
    return {std::nextafter(float(r.xmin), -inf), std::nextafter(float(r.ymin), -inf),
            std::nextafter(float(r.xmax), inf), std::nextafter(float(r.ymax), inf)};
}

// Bounds the tree's float boxes can hold; others (none, or far beyond any
// screen) are not entered and meet nothing.
bool measured(const OmbRect& r) {
    constexpr double limit = 1e30;
    // A NaN fails the comparison, so a rectangle with a NaN bound is not measured.
    const auto within = [](double v) { return std::abs(v) < limit; };  // false for NaN
    return !r.isInvalid() && within(r.xmin) && within(r.ymin) && within(r.xmax) && within(r.ymax);
}

bool shareArea(const OmbRect& a, const OmbRect& b) {
    // The comparisons are strict, so rectangles that only touch do not share area: [0,10] and
    // [10,20] give 10 < 10, false.
    return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

// Whether the ring is the box itself (an upright rectangle).
bool isBox(const OmbPointArray& ring, const OmbRect& box) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const OmbPoint& p = ring[i];
        // Each point must lie on a box corner coordinate by coordinate; any other point means the
        // ring is not the box.
        if ((p.x != box.xmin && p.x != box.xmax) || (p.y != box.ymin && p.y != box.ymax)) return false;
    }
    // Fewer than four points cannot outline the box, even when each of them lies on a corner.
    return ring.size() >= 4;
}

OmbPointArray ringOf(const OmbRect& r) {
    OmbPointArray ring;
    ring.push_back(OmbPoint(r.xmin, r.ymin));
    ring.push_back(OmbPoint(r.xmax, r.ymin));
    ring.push_back(OmbPoint(r.xmax, r.ymax));
    ring.push_back(OmbPoint(r.xmin, r.ymax));
    return ring;
}

// The extent of the points along an axis.
void project(const OmbPointArray& points, double ax, double ay, double& lo, double& hi) {
    // With no points, lo stays infinite and hi minus infinite.
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = points[i].x * ax + points[i].y * ay;
        lo = std::min(lo, d), hi = std::max(hi, d);
    }
}

// Whether an edge normal of a separates the two: their extents along it
// meet at most in a point (with a tolerance for rotated outlines).
bool separatedByEdgeOf(const OmbPointArray& a, const OmbPointArray& b) {
    constexpr double touching = 1e-7;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const OmbPoint& p = a[i];
        const OmbPoint& q = a[(i + 1) % a.size()];
        const double length = std::hypot(q.x - p.x, q.y - p.y);
        if (length == 0) continue;
        // This is the unit edge normal: the edge from (0,0) to (1,0) gives the axis (0,-1).
        const double ax = (q.y - p.y) / length, ay = (p.x - q.x) / length;
        double aLo, aHi, bLo, bHi;
        project(a, ax, ay, aLo, aHi);
        project(b, ax, ay, bLo, bHi);
        // Extents that overlap by at most the tolerance count as separated, so outlines sharing an
        // edge do not collide through rounding.
        if (aHi <= bLo + touching || bHi <= aLo + touching) return true;
    }
    return false;
}

// Separating axes over the outlines' edges: exact for the convex pieces
// labels are made of (glyph boxes, rotated boxes), on the safe side (their
// hulls) for others.
bool piecesShareArea(const OmbPointArray& a, const OmbPointArray& b) {
    // Outlines of fewer than two points never overlap anything.
    if (a.size() < 2 || b.size() < 2) return false;
    return !separatedByEdgeOf(a, b) && !separatedByEdgeOf(b, a);
}

}  // namespace

OmbLabelPlacer::OmbLabelPlacer(OmbDrawable& drawable, double minimumDuplicateDistance)
    : drawable_(drawable), minimumDuplicateDistance_(minimumDuplicateDistance) {}

// --- shapes ------------------------------------------------------------------------

OmbLabelPlacer::Shape OmbLabelPlacer::shapeOf(const OmbCandidateInfo& candidate) {
    Shape shape{candidate.bounds, candidate.outlines, false};
    // A shape is upright when it has no outlines, or a single outline that is exactly its bounds
    // box; for such shapes the bounds test alone decides overlap.
    shape.upright = shape.outlines.empty() || (shape.outlines.size() == 1 && isBox(shape.outlines[0], shape.bounds));
    // A shape without outlines gets its bounds ring, so the outline tests always have a piece to
    // compare.
    if (shape.outlines.empty()) shape.outlines.push_back(ringOf(shape.bounds));
    return shape;
}

bool OmbLabelPlacer::overlap(const Shape& a, const Shape& b) {
    if (!shareArea(a.bounds, b.bounds)) return false;
    // For two upright boxes, shared bounds area already proves overlap.
    if (a.upright && b.upright) return true;
    for (const OmbPointArray& p : a.outlines)
        for (const OmbPointArray& q : b.outlines)
            if (piecesShareArea(p, q)) return true;
    return false;
}

bool OmbLabelPlacer::overlap(const OmbCandidateInfo& a, const OmbCandidateInfo& b) {
    return overlap(shapeOf(a), shapeOf(b));
}

// --- the placed labels -------------------------------------------------------------

void OmbLabelPlacer::addObstacle(const OmbPointArray& pixels) {
    if (pixels.size() < 3) return;
    // An obstacle is never marked upright, so it is always tested against its outline.
    Shape shape{OmbRect::invalid(), {pixels}, false};
    for (std::size_t i = 0; i < pixels.size(); ++i)
        shape.bounds.bounds(OmbRect(pixels[i].x, pixels[i].y, pixels[i].x, pixels[i].y));
    // Obstacles with invalid or huge bounds are not entered and block nothing.
    if (!measured(shape.bounds)) return;
    // The tree stores the index the shape is about to take in shapes_, which the push right after
    // makes true.
    tree_.insert(boxOf(shape.bounds), std::uint32_t(shapes_.size()));
    shapes_.push_back(std::move(shape));
}

bool OmbLabelPlacer::free(const OmbCandidateInfo& candidate) const {
    // A candidate whose bounds cannot be measured counts as free.
    if (!measured(candidate.bounds)) return true;
    const Shape shape = shapeOf(candidate);
    // Only shapes whose boxes meet the candidate's box are tested exactly; the callback answers
    // whether that shape leaves the candidate free.
    return tree_.windowQuery(boxOf(candidate.bounds),
                             [&](const Box&, std::uint32_t placed) { return !overlap(shape, shapes_[placed]); });
}

bool OmbLabelPlacer::onScreen(const OmbCandidateInfo& candidate) const {
    const OmbRect& b = candidate.bounds;
    // The whole bounds must lie inside the drawable's pixel area, from 0 up to its width and
    // height.
    return !b.isInvalid() && b.xmin >= 0 && b.ymin >= 0 && b.xmax <= drawable_.width() && b.ymax <= drawable_.height();
}

bool OmbLabelPlacer::duplicateNear(const OmbCandidateInfo& candidate) const {
    // An empty key never counts as a duplicate.
    if (candidate.duplicateKey.empty()) return false;
    const auto placed = duplicates_.find(candidate.duplicateKey);
    if (placed == duplicates_.end()) return false;
    for (const OmbPoint& at : placed->second)
        if (std::hypot(at.x - candidate.hotSpot.x, at.y - candidate.hotSpot.y) < minimumDuplicateDistance_) return true;
    return false;
}

bool OmbLabelPlacer::duplicatePlaced(const OmbCandidateInfo& candidate) const {
    // Unlike duplicateNear, any placed label with the key counts, however far away it is.
    return !candidate.duplicateKey.empty() && duplicates_.contains(candidate.duplicateKey);
}

void OmbLabelPlacer::take(OmbSGLabelOrgNode2& label, const OmbCandidateInfo& candidate, bool overlapping) {
    label.selectCandidate(candidate, overlapping);
    // A candidate with unmeasurable bounds is still selected but is not entered into the tree, so
    // it blocks no later label.
    if (measured(candidate.bounds)) {
        tree_.insert(boxOf(candidate.bounds), std::uint32_t(shapes_.size()));
        shapes_.push_back(shapeOf(candidate));
    }
    // The hot spot is recorded so that later candidates with the same key are checked against it.
    if (!candidate.duplicateKey.empty()) duplicates_[candidate.duplicateKey].push_back(candidate.hotSpot);
}

// --- placement ---------------------------------------------------------------------

void OmbLabelPlacer::showAll(OmbSGLabelOrgNode2& label) {
    OmbRef<OmbSGBranchNode2> all(new OmbSGBranchNode2);
    OmbCandidateInfo candidate, shown;
    while (label.generator().next(candidate)) {
        all->addChild(candidate.node);
        // All candidates are shown together, with bounds that are their union. Nothing is entered
        // into the tree or duplicates_, so later labels do not avoid them.
        shown.bounds.bounds(candidate.bounds);
    }
    shown.node = all;
    label.selectCandidate(shown, true);
}

bool OmbLabelPlacer::usable(const OmbSGLabelOrgNode2& label, const OmbCandidateInfo& candidate) const {
    return (!label.loParams().removeOffScreen || onScreen(candidate)) && free(candidate) && !duplicateNear(candidate);
}

std::optional<std::size_t> OmbLabelPlacer::placeAtFree(OmbSGLabelOrgNode2& label, std::size_t preferred,
                                                       std::optional<OmbCandidateInfo>& first) {
    OmbCandidateGenerator& generator = label.generator();
    OmbCandidateInfo candidate;
    // With no preferred index, candidates are generated one at a time and generation stops at the
    // first usable one.
    if (preferred == 0) {
        // The common case: candidates measured one at a time, as tried.
        for (std::size_t n = 0; generator.next(candidate); ++n) {
            // The first candidate is kept for the overlapping fallback in place.
            if (n == 0) first = candidate;
            if (!usable(label, candidate)) continue;
            take(label, candidate, false);
            return n;
        }
        return std::nullopt;
    }
    std::vector<OmbCandidateInfo> all;
    while (generator.next(candidate)) all.push_back(std::move(candidate));
    if (all.empty()) return std::nullopt;
    first = all.front();
    // The preferred one, then the others in their order.
    std::vector<std::size_t> order(all.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // With four candidates and preferred 2, the rotation gives the order 2, 0, 1, 3; an index past
    // the end keeps the natural order.
    if (preferred < all.size()) std::rotate(order.begin(), order.begin() + preferred, order.begin() + preferred + 1);
    for (const std::size_t n : order)
        if (usable(label, all[n])) {
            take(label, all[n], false);
            return n;
        }
    return std::nullopt;
}

void OmbLabelPlacer::place(const std::vector<OmbSGLabelOrgNode2*>& labels, Places* previous) {
    std::vector<OmbSGLabelOrgNode2*> order(labels);
    std::stable_sort(order.begin(), order.end(), [](const OmbSGLabelOrgNode2* a, const OmbSGLabelOrgNode2* b) {
        // Higher priority comes first, then the smaller count, then selected labels; stable_sort
        // keeps the input order among equals.
        if (a->priority() != b->priority()) return a->priority() > b->priority();
        if (a->loParams().count != b->loParams().count) return a->loParams().count < b->loParams().count;
        return a->isSelectedLabel() && !b->isSelectedLabel();
    });
    Places now;
    for (OmbSGLabelOrgNode2* label : order) {
        // Each label is reset before its candidates are generated.
        label->reset(drawable_);
        const OmbLabelOrganizeParams& params = label->loParams();
        if (params.modeB) {
            showAll(*label);
        } else {
            std::size_t preferred = 0;
            // In modeA, a feature's previously chosen index is tried first, which keeps its label
            // in place from one placement to the next.
            if (params.modeA && previous)
                if (const auto was = previous->find(label->featureId()); was != previous->end())
                    preferred = was->second;
            std::optional<OmbCandidateInfo> first;
            if (const std::optional<std::size_t> taken = placeAtFree(*label, preferred, first)) {
                // Only modeA labels that found a free candidate are remembered, by feature id.
                if (params.modeA) now[label->featureId()] = *taken;
            } else if (first && (!params.removeConflicts || !params.enabled()) && !duplicatePlaced(*first) &&
                       (!params.removeOffScreen || onScreen(*first))) {
                take(*label, *first, true);
            }
        }
        label->postProcess();
    }
    // The previous places are replaced entirely, so a feature not placed freely this time loses
    // its remembered index.
    if (previous) *previous = std::move(now);
}
