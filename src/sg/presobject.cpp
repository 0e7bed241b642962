/*
 * Makes scene-graph nodes that carry presentation info available as presentation objects for
 * picking and outlining. OmbPresObjectCreator2 walks a tree and offers each node it visits; nodes
 * with presInfo that pass the optional pixel-rectangle filter become adapters, numbered in the
 * order they are created. Each adapter collects its leaves and their pixel transforms once,
 * through OmbLeafVisitor2, and answers bounds, hit, outline and nearest-point queries from those
 * leaves with the geometry methods and the drawable it was given.
 */
#include <oecore/sg/presobject.h>

#include <algorithm>
#include <cmath>

namespace {

// The point of segment ab nearest p.
OmbPoint nearestOnSegment(const OmbPoint& p, const OmbPoint& a, const OmbPoint& b) {
    // The same clamped projection used for hit distances, except that it returns the point; a
    // zero-length segment gives a.
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    return {a.x + t * dx, a.y + t * dy};
}

}  // namespace

// --- OmbPresObjectAdapter -----------------------------------------------------------

OmbPresObjectAdapter::OmbPresObjectAdapter(OmbSGNode2* node, std::uint64_t id, const OmbTransform2& transform,
                                           OmbDrawable& drawable)
    : node_(node), id_(id), transform_(transform), drawable_(&drawable) {
    // The leaves are collected once here, so later queries do not walk the node again.
    OmbLeafVisitor2 leaves(transform);
    node->accept(leaves);
    leaves_ = leaves.leaves();
}

OmbRef<OmbPresObjectAdapter> OmbPresObjectAdapter::create(OmbSGNode2* node, std::uint64_t id,
                                                          const OmbTransform2& transform, OmbDrawable& drawable) {
    return OmbRef<OmbPresObjectAdapter>(new OmbPresObjectAdapter(node, id, transform, drawable));
}

OmbRef<OmbFeature> OmbPresObjectAdapter::feature() const {
    // A node without presInfo gives an empty feature, an empty visualizer and a presType of -1.
    return node_->presInfo() ? node_->presInfo()->feature : OmbRef<OmbFeature>();
}

OmbRef<OmbRefCnt> OmbPresObjectAdapter::visualizer() const {
    return node_->presInfo() ? node_->presInfo()->source : OmbRef<OmbRefCnt>();
}

int OmbPresObjectAdapter::presType() const { return node_->presInfo() ? node_->presInfo()->presType : -1; }

OmbRect OmbPresObjectAdapter::bounds() const {
    OmbRect box = OmbRect::invalid();
    // The union of the leaves' pixel bounds, which stays invalid when no leaf has valid bounds.
    for (const OmbLeafVisitor2::Leaf& leaf : leaves_)
        if (const OmbRect b = leaf.leaf->geometry().pixelBounds(leaf.toPixels, leaf.leaf->state(), *drawable_);
            !b.isInvalid())
            box.bounds(b);
    return box;
}

bool OmbPresObjectAdapter::hit(const OmbPoint& pixel, double tolerance) const {
    return std::any_of(leaves_.begin(), leaves_.end(), [&](const OmbLeafVisitor2::Leaf& leaf) {
        return leaf.leaf->geometry().hit(leaf.toPixels, pixel, tolerance, leaf.leaf->state(), *drawable_);
    });
}

bool OmbPresObjectAdapter::hit(const OmbRect& pixels) const {
    // The rectangle test walks the node again through intersect2 with the stored transform and
    // compares bounding boxes, not exact shapes.
    return node_->intersect2(pixels, transform_, *drawable_);
}

std::vector<OmbPointArray> OmbPresObjectAdapter::outlines() const {
    std::vector<OmbPointArray> all;
    for (const OmbLeafVisitor2::Leaf& leaf : leaves_)
        for (OmbPointArray& line : leaf.leaf->geometry().pixelOutlines(leaf.toPixels, leaf.leaf->state(), *drawable_))
            all.push_back(std::move(line));
    return all;
}

bool OmbPresObjectAdapter::nearestPoint(const OmbPoint& pixel, OmbPoint& out) const {
    double best = INFINITY;
    // Each point is paired with the next; the last point of a line is paired with itself, so
    // single-point outlines still count. The result is false, with out untouched, when there are
    // no points at all.
    for (const OmbPointArray& line : outlines())
        for (std::size_t i = 0; i < line.size(); ++i) {
            const OmbPoint near = nearestOnSegment(pixel, line[i], line[i + 1 < line.size() ? i + 1 : i]);
            if (const double d = std::hypot(near.x - pixel.x, near.y - pixel.y); d < best) best = d, out = near;
        }
    return std::isfinite(best);
}

int OmbPresObjectAdapter::segmentNearPoint(const OmbPoint& pixel, double tolerance) const {
    // Segments are numbered in one run across all outlines, n-1 per outline, so outlines of 3 and
    // 4 points give segments 0 to 1 and 2 to 4. Because of <=, a tie goes to the later segment,
    // and -1 means no segment lies within tolerance.
    int number = 0, found = -1;
    double best = tolerance;
    for (const OmbPointArray& line : outlines())
        for (std::size_t i = 1; i < line.size(); ++i, ++number) {
            const OmbPoint near = nearestOnSegment(pixel, line[i - 1], line[i]);
            if (const double d = std::hypot(near.x - pixel.x, near.y - pixel.y); d <= best) best = d, found = number;
        }
    return found;
}

std::vector<OmbRef<OmbPresentationObject>> OmbPresObjectAdapter::childPresentationObjects() const {
    // skipFirst keeps the node itself from being offered again, and no pixel filter applies; the
    // children's numbers start again at 0.
    OmbPresObjectCreator2 creator(*drawable_, transform_, nullptr, true);
    node_->accept(creator);
    return creator.presObjects();
}

// --- OmbPresObjectCreator2 ----------------------------------------------------------

OmbPresObjectCreator2::OmbPresObjectCreator2(OmbDrawable& drawable, const OmbRect* pixels, bool skipFirst)
    : OmbPresObjectCreator2(drawable, drawable.transform2(), pixels, skipFirst) {}

OmbPresObjectCreator2::OmbPresObjectCreator2(OmbDrawable& drawable, const OmbTransform2& toPixels,
                                             const OmbRect* pixels, bool skipFirst)
    : OmbAbstractVisitor2(toPixels), drawable_(drawable), skipNext_(skipFirst) {
    if (pixels) pixels_ = *pixels;
}

void OmbPresObjectCreator2::offer(OmbSGNode2& node) {
    // std::exchange clears skipNext_, so only the first node offered is skipped, whether or not it
    // has presInfo.
    if (std::exchange(skipNext_, false) || !node.presInfo()) return;
    // With a pixel rectangle, only nodes whose leaves overlap it at the current transform are
    // kept.
    if (pixels_ && !node.intersect2(*pixels_, current(), drawable_)) return;
    // The new adapter's id is its index in objects_.
    objects_.push_back(OmbPresObjectAdapter::create(&node, objects_.size(), current(), drawable_));
}

void OmbPresObjectCreator2::visit(OmbSGBranchNode2& node) {
    // Offering before descending puts each parent ahead of its descendants in the list.
    offer(node);
    OmbAbstractVisitor2::visit(node);
}

void OmbPresObjectCreator2::visit(OmbSGTransformNode2& node) {
    offer(node);
    OmbAbstractVisitor2::visit(node);
}

void OmbPresObjectCreator2::visit(OmbSGOffsetNode2& node) {
    offer(node);
    OmbAbstractVisitor2::visit(node);
}

void OmbPresObjectCreator2::visit(OmbSGRenderPassNode2& node) {
    offer(node);
    OmbAbstractVisitor2::visit(node);
}

// Leaves are offered but have no children to walk.
void OmbPresObjectCreator2::visit(OmbSGLeafNode2& node) { offer(node); }
