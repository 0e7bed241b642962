// Visitors of the 2D scene graph. OmbAbstractVisitor2 keeps the transform
// from the current node's coordinates to pixels as it descends; its
// subclasses act on the leaves.
//
//   OmbDrawVisitor2       draws into a drawable, holding render-pass nodes
//                         back until a flush node or renderRemainingPasses()
//   OmbIntersectVisitor2  finds the leaves a pixel falls on
//   OmbLeafVisitor2       lists the leaves with their transforms to pixels
//
// Thread safety: one thread at a time per visitor.
#pragma once

#include <oecore/sg/node2.h>

#include <map>

class OmbAbstractVisitor2 {
public:
    // toPixels: from the root's coordinates (world units) to pixels.
    explicit OmbAbstractVisitor2(const OmbTransform2& toPixels) : current_(toPixels) {}
    virtual ~OmbAbstractVisitor2() = default;

    virtual void visit(OmbSGBranchNode2& node);
    virtual void visit(OmbSGTransformNode2& node);
    virtual void visit(OmbSGOffsetNode2& node);
    virtual void visit(OmbSGLeafNode2& node) = 0;
    virtual void visit(OmbSGRenderPassNode2& node) { descend(node, current()); }
    virtual void visit(OmbSGFlushNode2&) {}

    // From the current node's coordinates to pixels.
    const OmbTransform2& current() const noexcept { return current_; }

protected:
    // The node of each presentation-object information met on the way down.
    const std::vector<OmbSGNode2*>& path() const noexcept { return path_; }
    void descend(OmbSGBranchNode2& node, const OmbTransform2& transform);
    // Visits the node as if its parent's coordinates mapped by transform.
    void visitWith(OmbSGNode2& node, const OmbTransform2& transform);

private:
    OmbTransform2 current_;
    std::vector<OmbSGNode2*> path_;
};

class OmbDrawVisitor2 : public OmbAbstractVisitor2 {
public:
    // Draws with the drawable's current transform as the world's.
    explicit OmbDrawVisitor2(OmbDrawable& drawable);
    // Restores the drawable's transform.
    ~OmbDrawVisitor2() override;

    void visit(OmbSGLeafNode2& node) override;
    void visit(OmbSGRenderPassNode2& node) override;
    void visit(OmbSGFlushNode2& node) override;
    // Draws the held-back passes in ascending order.
    void renderRemainingPasses();

private:
    using OmbAbstractVisitor2::visit;

    OmbDrawable& drawable_;
    OmbTransform2 saved_;
    // Held back: pass number, then the nodes with their transform.
    std::map<int, std::vector<std::pair<OmbRef<OmbSGNode2>, OmbTransform2>>> passes_;
    // Pass nodes up to this pass are drawn where they stand.
    int replayingPass_ = 0;
};

class OmbIntersectVisitor2 : public OmbAbstractVisitor2 {
public:
    struct Hit {
        OmbSGLeafNode2* leaf;
        // The innermost node with presentation-object information, or null.
        OmbSGNode2* presNode;
        OmbTransform2 toPixels;
    };

    // The drawable measures text and gives the world's transform.
    OmbIntersectVisitor2(OmbDrawable& drawable, const OmbPoint& pixel, double tolerance = 2);
    void visit(OmbSGLeafNode2& node) override;
    // Topmost (last drawn) last.
    const std::vector<Hit>& hits() const noexcept { return hits_; }

private:
    using OmbAbstractVisitor2::visit;

    OmbDrawable& drawable_;
    OmbPoint pixel_;
    double tolerance_;
    std::vector<Hit> hits_;
};

class OmbLeafVisitor2 : public OmbAbstractVisitor2 {
public:
    struct Leaf {
        OmbSGLeafNode2* leaf;
        OmbTransform2 toPixels;
    };

    explicit OmbLeafVisitor2(const OmbTransform2& toPixels) : OmbAbstractVisitor2(toPixels) {}
    void visit(OmbSGLeafNode2& node) override { leaves_.push_back({&node, current()}); }
    const std::vector<Leaf>& leaves() const noexcept { return leaves_; }

private:
    using OmbAbstractVisitor2::visit;

    std::vector<Leaf> leaves_;
};
