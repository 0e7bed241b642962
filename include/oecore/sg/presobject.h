// Presentation objects: what hit tests and collections hand to the
// application for a scene-graph node that carries presentation-object
// information: the feature it shows, what showed it, and where it lies on
// the screen. Geometry questions are answered in pixels of the drawable the
// node was drawn into.
//
//   OmbPresObjectAdapter   the presentation object of one node
//   OmbPresObjectCreator2  a visitor that makes one for every node with
//                          information it meets (within a pixel rectangle
//                          when given)
//
// Thread safety: one thread at a time per object.
#pragma once

#include <oecore/sg/visitor2.h>

class OmbPresentationObject : public OmbRefCnt {
public:
    virtual std::uint64_t id() const = 0;
    virtual OmbRef<OmbFeature> feature() const = 0;
    // What made the node (its visualizer).
    virtual OmbRef<OmbRefCnt> visualizer() const = 0;
    virtual int presType() const = 0;
    virtual OmbSGNode2* node() const = 0;
    // From the node's parent's coordinates to pixels.
    virtual const OmbTransform2& transform2() const = 0;
    // In pixels; invalid when the node draws nothing.
    virtual OmbRect bounds() const = 0;
    virtual bool hit(const OmbPoint& pixel, double tolerance = 2) const = 0;
    virtual bool hit(const OmbRect& pixels) const = 0;
    // The point of the node's lines and outlines nearest the pixel; false
    // when it has none.
    virtual bool nearestPoint(const OmbPoint& pixel, OmbPoint& out) const = 0;
    // The number of the segment within tolerance of the pixel, counted
    // over the node's lines in drawing order; -1 when none is.
    virtual int segmentNearPoint(const OmbPoint& pixel, double tolerance = 2) const = 0;
    virtual std::vector<OmbRef<OmbPresentationObject>> childPresentationObjects() const = 0;
};

class OmbPresObjectAdapter : public OmbPresentationObject {
public:
    static OmbRef<OmbPresObjectAdapter> create(OmbSGNode2* node, std::uint64_t id, const OmbTransform2& transform,
                                               OmbDrawable& drawable);

    std::uint64_t id() const override { return id_; }
    OmbRef<OmbFeature> feature() const override;
    OmbRef<OmbRefCnt> visualizer() const override;
    int presType() const override;
    OmbSGNode2* node() const override { return node_.get(); }
    const OmbTransform2& transform2() const override { return transform_; }
    OmbRect bounds() const override;
    bool hit(const OmbPoint& pixel, double tolerance = 2) const override;
    bool hit(const OmbRect& pixels) const override;
    bool nearestPoint(const OmbPoint& pixel, OmbPoint& out) const override;
    int segmentNearPoint(const OmbPoint& pixel, double tolerance = 2) const override;
    std::vector<OmbRef<OmbPresentationObject>> childPresentationObjects() const override;

private:
    OmbPresObjectAdapter(OmbSGNode2* node, std::uint64_t id, const OmbTransform2& transform, OmbDrawable& drawable);
    // The node's lines and outlines in pixels.
    std::vector<OmbPointArray> outlines() const;

    OmbRef<OmbSGNode2> node_;
    std::uint64_t id_;
    OmbTransform2 transform_;
    OmbRef<OmbDrawable> drawable_;
    std::vector<OmbLeafVisitor2::Leaf> leaves_;
};

class OmbPresObjectCreator2 : public OmbAbstractVisitor2 {
public:
    // Only nodes meeting pixels, when given; with skipFirst the first node
    // offered (the one the walk starts at) is passed over.
    OmbPresObjectCreator2(OmbDrawable& drawable, const OmbRect* pixels = nullptr, bool skipFirst = false);
    // Starts at a node whose parent's coordinates map to pixels by toPixels.
    OmbPresObjectCreator2(OmbDrawable& drawable, const OmbTransform2& toPixels, const OmbRect* pixels, bool skipFirst);

    void visit(OmbSGBranchNode2& node) override;
    void visit(OmbSGTransformNode2& node) override;
    void visit(OmbSGOffsetNode2& node) override;
    void visit(OmbSGLeafNode2& node) override;
    void visit(OmbSGRenderPassNode2& node) override;
    const std::vector<OmbRef<OmbPresentationObject>>& presObjects() const noexcept { return objects_; }

private:
    void offer(OmbSGNode2& node);

    OmbDrawable& drawable_;
    std::optional<OmbRect> pixels_;
    bool skipNext_;
    std::vector<OmbRef<OmbPresentationObject>> objects_;
};
