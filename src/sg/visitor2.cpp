/*
 * Visitors that walk the scene graph. OmbAbstractVisitor2 carries the current node-to-pixel
 * transform, gives each branch's children the transform for that branch and restores the old one
 * afterwards, and keeps a path of the ancestors that have presInfo. OmbDrawVisitor2 draws leaves
 * and holds render-pass nodes back for later passes, which renderRemainingPasses plays at flush
 * nodes and when callers invoke it. OmbIntersectVisitor2 records the leaves hit at a pixel,
 * together with the presentation node that owns each one.
 */
#include <oecore/sg/visitor2.h>

#include <chrono>

// --- OmbAbstractVisitor2 ------------------------------------------------------------

void OmbAbstractVisitor2::descend(OmbSGBranchNode2& node, const OmbTransform2& transform) {
    // Saving and restoring the transform lets each sibling see its parent's transform.
    const OmbTransform2 saved = current_;
    current_ = transform;
    // Only nodes with presInfo are pushed, so path().back() is the nearest such ancestor.
    if (node.presInfo()) path_.push_back(&node);
    for (const OmbRef<OmbSGNode2>& child : node.children()) child->accept(*this);
    if (node.presInfo()) path_.pop_back();
    current_ = saved;
}

void OmbAbstractVisitor2::visitWith(OmbSGNode2& node, const OmbTransform2& transform) {
    const OmbTransform2 saved = current_;
    current_ = transform;
    node.accept(*this);
    current_ = saved;
}

void OmbAbstractVisitor2::visit(OmbSGBranchNode2& node) { descend(node, current_); }

void OmbAbstractVisitor2::visit(OmbSGTransformNode2& node) { descend(node, node.transform().then(current_)); }

void OmbAbstractVisitor2::visit(OmbSGOffsetNode2& node) {
    // The anchor is mapped to pixels and the children get a pure translation, so they keep their
    // pixel size whatever the scale or rotation. If the anchor maps to (100,50) and the offset is
    // (5,-10), the children are translated to (105,40).
    const OmbPoint at = current_.apply(node.anchor());
    descend(node, OmbTransform2::translation(at.x + node.offset().x, at.y + node.offset().y));
}

bool OmbSGNode2::intersect2(const OmbRect& pixels, const OmbTransform2& toPixels, OmbDrawable& drawable) {
    OmbLeafVisitor2 leaves(toPixels);
    accept(leaves);
    // Returns true at the first leaf whose valid pixel bounds overlap the rectangle; this is a
    // bounding-box test.
    for (const OmbLeafVisitor2::Leaf& leaf : leaves.leaves()) {
        const OmbRect box = leaf.leaf->geometry().pixelBounds(leaf.toPixels, leaf.leaf->state(), drawable);
        if (!box.isInvalid() && box.overlap(pixels)) return true;
    }
    return false;
}

// --- OmbDrawVisitor2 ----------------------------------------------------------------

OmbDrawVisitor2::OmbDrawVisitor2(OmbDrawable& drawable)
    : OmbAbstractVisitor2(drawable.transform2()), drawable_(drawable), saved_(drawable.transform2()) {}

// Puts back the drawable transform saved at construction, which visit(OmbSGLeafNode2&) changes for
// each leaf.
OmbDrawVisitor2::~OmbDrawVisitor2() { drawable_.transform2(saved_); }

void OmbDrawVisitor2::visit(OmbSGLeafNode2& node) {
    drawable_.transform2(current());
    // Drawing is timed only when the drawable keeps statistics.
    if (!drawable_.countsStatistics()) {
        node.geometry().draw(drawable_, node.state());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    node.geometry().draw(drawable_, node.state());
    drawable_.addDrawingTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void OmbDrawVisitor2::visit(OmbSGRenderPassNode2& node) {
    // Nodes of the pass being replayed, or of an earlier one, are visited at once; later passes
    // are queued together with the current transform.
    if (node.pass() <= replayingPass_) {
        OmbAbstractVisitor2::visit(static_cast<OmbSGBranchNode2&>(node));
        return;
    }
    passes_[node.pass()].emplace_back(OmbRef<OmbSGNode2>(&node), current());
}

void OmbDrawVisitor2::visit(OmbSGFlushNode2&) { renderRemainingPasses(); }

void OmbDrawVisitor2::renderRemainingPasses() {
    // A pass may hold back nodes of later passes; they come in their turn.
    while (!passes_.empty()) {
        // The first queued pass is removed before it is replayed, so nodes it queues for later
        // passes go into passes_ and the loop picks them up.
        const auto first = passes_.begin();
        const int pass = first->first;
        const auto held = std::move(first->second);
        passes_.erase(first);
        // Setting replayingPass_ to this pass makes its nodes visit directly when they are
        // revisited; the previous value is restored afterwards.
        const int previous = std::exchange(replayingPass_, pass);
        for (const auto& [node, transform] : held) visitWith(*node, transform);
        replayingPass_ = previous;
    }
}

// --- OmbIntersectVisitor2 -----------------------------------------------------------

OmbIntersectVisitor2::OmbIntersectVisitor2(OmbDrawable& drawable, const OmbPoint& pixel, double tolerance)
    : OmbAbstractVisitor2(drawable.transform2()), drawable_(drawable), pixel_(pixel), tolerance_(tolerance) {}

void OmbIntersectVisitor2::visit(OmbSGLeafNode2& node) {
    if (!node.geometry().hit(current(), pixel_, tolerance_, node.state(), drawable_)) return;
    // The owner is the leaf itself when it has presInfo, otherwise the nearest ancestor on the
    // path, otherwise null.
    OmbSGNode2* presNode = node.presInfo() ? &node : path().empty() ? nullptr : path().back();
    hits_.push_back({&node, presNode, current()});
}
