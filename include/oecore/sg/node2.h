// The 2D scene graph that visualizers build for features and visitors walk
// to draw, hit-test or collect them.
//
//   OmbSGBranchNode2      children drawn in order
//   OmbSGTransformNode2   children in coordinates its transform maps to
//                         those of the parent
//   OmbSGOffsetNode2      children in pixels round a point of the parent
//                         (symbols and labels keep their size at any scale)
//   OmbSGLeafNode2        a geometry and its render state
//   OmbSGRenderPassNode2  children drawn in a later pass: all nodes of pass
//                         1 after everything of pass 0, and so on (road
//                         casings under road fills, labels over both)
//   OmbSGFlushNode2       draws the passes held back so far, here
//
// A node may carry presentation-object information: the feature it shows
// and what showed it, for hit tests.
//
// Thread safety: a graph is built on one thread and then only read; any
// number of visitors may read it at once.
#pragma once

#include <oecore/geometry/feature.h>
#include <oecore/sg/geometry2.h>

#include <vector>

class OmbAbstractVisitor2;

// What a node shows, for the hit tests and presentation objects.
struct OmbSGPresInfo {
    OmbRef<OmbFeature> feature;
    // The visualizer (or other object) that made the node.
    OmbRef<OmbRefCnt> source;
    int presType = -1;
};

class OmbSGNode2 : public OmbRefCnt {
public:
    virtual void accept(OmbAbstractVisitor2& visitor) = 0;
    // The box of the node's content in the parent's coordinates; invalid
    // for pixel-sized content (see OmbSGOffsetNode2::anchor).
    virtual OmbRect bounds2() const = 0;
    // Whether anything the node draws with toPixels (the transform of its
    // parent's coordinates) meets the pixel rectangle; the drawable
    // measures text.
    bool intersect2(const OmbRect& pixels, const OmbTransform2& toPixels, OmbDrawable& drawable);

    const OmbSGPresInfo* presInfo() const noexcept { return presInfo_ ? &*presInfo_ : nullptr; }
    void presInfo(OmbSGPresInfo info) { presInfo_ = std::move(info); }

private:
    std::optional<OmbSGPresInfo> presInfo_;
};

class OmbSGBranchNode2 : public OmbSGNode2 {
public:
    void addChild(const OmbRef<OmbSGNode2>& child);
    void removeChildren() noexcept { children_.clear(); }
    const std::vector<OmbRef<OmbSGNode2>>& children() const noexcept { return children_; }
    void accept(OmbAbstractVisitor2& visitor) override;
    OmbRect bounds2() const override;
    // Marks set by those who build the graph (a visualizer set's branch).
    bool visSetNode = false;

private:
    std::vector<OmbRef<OmbSGNode2>> children_;
};

class OmbSGTransformNode2 : public OmbSGBranchNode2 {
public:
    explicit OmbSGTransformNode2(const OmbTransform2& transform) : transform_(transform) {}
    const OmbTransform2& transform() const noexcept { return transform_; }
    void accept(OmbAbstractVisitor2& visitor) override;
    OmbRect bounds2() const override { return transform_.apply(OmbSGBranchNode2::bounds2()); }

private:
    OmbTransform2 transform_;
};

class OmbSGOffsetNode2 : public OmbSGBranchNode2 {
public:
    // The children's pixel (0, 0) lies offset pixels (y down) from anchor.
    OmbSGOffsetNode2(const OmbPoint& anchor, const OmbPoint& offset = OmbPoint(0, 0))
        : anchor_(anchor), offset_(offset) {}
    const OmbPoint& anchor() const noexcept { return anchor_; }
    const OmbPoint& offset() const noexcept { return offset_; }
    void accept(OmbAbstractVisitor2& visitor) override;
    OmbRect bounds2() const override { return OmbRect(anchor_.x, anchor_.y, anchor_.x, anchor_.y); }

private:
    OmbPoint anchor_;
    OmbPoint offset_;
};

class OmbSGLeafNode2 : public OmbSGNode2 {
public:
    OmbSGLeafNode2(OmbRef<OmbSGGeometry2> geometry, OmbSGRenderState2 state)
        : geometry_(std::move(geometry)), state_(std::move(state)) {}
    const OmbSGGeometry2& geometry() const noexcept { return *geometry_; }
    const OmbSGRenderState2& state() const noexcept { return state_; }
    void accept(OmbAbstractVisitor2& visitor) override;
    OmbRect bounds2() const override { return geometry_->bounds(); }

private:
    OmbRef<OmbSGGeometry2> geometry_;
    OmbSGRenderState2 state_;
};

class OmbSGRenderPassNode2 : public OmbSGBranchNode2 {
public:
    explicit OmbSGRenderPassNode2(int pass) : pass_(pass) {}
    int pass() const noexcept { return pass_; }
    void accept(OmbAbstractVisitor2& visitor) override;

private:
    int pass_;
};

class OmbSGFlushNode2 : public OmbSGNode2 {
public:
    void accept(OmbAbstractVisitor2& visitor) override;
    OmbRect bounds2() const override { return OmbRect::invalid(); }
};
