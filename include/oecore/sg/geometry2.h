// What the leaves of the 2D scene graph hold: a geometry (OmbSGGeometry2)
// and how to draw it (OmbSGRenderState2). Coordinates are those of the
// leaf's place in the graph: world units under the view's transform, or
// pixels under an offset node.
//
// A geometry draws itself into a drawable (whose transform2() maps its
// coordinates to pixels) and says whether a pixel lies on it.
#pragma once

#include <oecore/core/refcnt.h>
#include <oecore/draw/drawable.h>
#include <oecore/draw/fontface.h>

#include <optional>

struct OmbSGRenderState2 {
    // Lines and outlines; none draws no outline.
    std::optional<OmbPen> pen;
    // Areas; none leaves them unfilled.
    std::optional<OmbBrush> brush;
    // Text: its colour, its font and an optional halo.
    OmbColor textColor{0, 0, 0, 255};
    OmbFontFace font;
    std::optional<OmbPen> halo;
};

class OmbSGGeometry2 : public OmbRefCnt {
public:
    virtual void draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const = 0;
    // The geometry's box in its own coordinates; invalid when it has none
    // there (text, whose box is in pixels).
    virtual OmbRect bounds() const = 0;
    // Whether the pixel lies on the geometry drawn with toPixels, within
    // tolerance pixels; the drawable measures text.
    virtual bool hit(const OmbTransform2& toPixels, const OmbPoint& pixel, double tolerance,
                     const OmbSGRenderState2& state, OmbDrawable& drawable) const = 0;
    // The geometry's lines in pixels, rings ending where they began; the
    // box of text and pictures as a ring.
    virtual std::vector<OmbPointArray> pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                                     OmbDrawable& drawable) const = 0;
    // The box of what the geometry draws, in pixels.
    OmbRect pixelBounds(const OmbTransform2& toPixels, const OmbSGRenderState2& state, OmbDrawable& drawable) const;
};

class OmbSGLine2 : public OmbSGGeometry2 {
public:
    OmbSGLine2(const OmbPointArray& points, bool closed) : points_(points), closed_(closed) {}
    const OmbPointArray& points() const noexcept { return points_; }
    void draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const override;
    OmbRect bounds() const override;
    bool hit(const OmbTransform2& toPixels, const OmbPoint& pixel, double tolerance, const OmbSGRenderState2& state,
             OmbDrawable& drawable) const override;
    std::vector<OmbPointArray> pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                             OmbDrawable& drawable) const override;

private:
    OmbPointArray points_;
    bool closed_;
};

// Rings: the first the outline, the others holes (under the brush's rule).
class OmbSGPolygon2 : public OmbSGGeometry2 {
public:
    explicit OmbSGPolygon2(std::vector<OmbPointArray> rings) : rings_(std::move(rings)) {}
    const std::vector<OmbPointArray>& rings() const noexcept { return rings_; }
    void draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const override;
    OmbRect bounds() const override;
    bool hit(const OmbTransform2& toPixels, const OmbPoint& pixel, double tolerance, const OmbSGRenderState2& state,
             OmbDrawable& drawable) const override;
    std::vector<OmbPointArray> pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                             OmbDrawable& drawable) const override;

private:
    std::vector<OmbPointArray> rings_;
};

// Text whose baseline starts at a point, turned rotation degrees.
class OmbSGText2 : public OmbSGGeometry2 {
public:
    OmbSGText2(const OmbString& text, const OmbPoint& at, double rotation = 0)
        : text_(text), at_(at), rotation_(rotation) {}
    const OmbString& text() const noexcept { return text_; }
    void draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const override;
    OmbRect bounds() const override { return OmbRect(at_.x, at_.y, at_.x, at_.y); }
    bool hit(const OmbTransform2& toPixels, const OmbPoint& pixel, double tolerance, const OmbSGRenderState2& state,
             OmbDrawable& drawable) const override;
    std::vector<OmbPointArray> pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                             OmbDrawable& drawable) const override;

private:
    OmbString text_;
    OmbPoint at_;
    double rotation_;
};

// Text along a line, starting offset pixels along it.
class OmbSGTextPath2 : public OmbSGGeometry2 {
public:
    OmbSGTextPath2(const OmbString& text, const OmbPointArray& path, double offset = 0)
        : text_(text), line_(path, false), offset_(offset) {}
    void draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const override;
    OmbRect bounds() const override { return line_.bounds(); }
    // Near the line, within half the font size.
    bool hit(const OmbTransform2& toPixels, const OmbPoint& pixel, double tolerance, const OmbSGRenderState2& state,
             OmbDrawable& drawable) const override;
    std::vector<OmbPointArray> pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                             OmbDrawable& drawable) const override;

private:
    OmbString text_;
    OmbSGLine2 line_;
    double offset_;
};

// A picture over a rectangle.
class OmbSGRaster2 : public OmbSGGeometry2 {
public:
    OmbSGRaster2(std::shared_ptr<const OmbImage> image, const OmbRect& rect,
                 OmbRasterFilter filter = OmbRasterFilter::Bilinear)
        : image_(std::move(image)), rect_(rect), filter_(filter) {}
    void draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const override;
    OmbRect bounds() const override { return rect_; }
    bool hit(const OmbTransform2& toPixels, const OmbPoint& pixel, double tolerance, const OmbSGRenderState2& state,
             OmbDrawable& drawable) const override;
    std::vector<OmbPointArray> pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                             OmbDrawable& drawable) const override;

private:
    std::shared_ptr<const OmbImage> image_;
    OmbRect rect_;
    OmbRasterFilter filter_;
};

// An elliptic arc from start through sweep (degrees, counter-clockwise);
// a pie when filled, that is with a brush.
class OmbSGArc2 : public OmbSGGeometry2 {
public:
    OmbSGArc2(const OmbPoint& center, double radiusX, double radiusY, double start, double sweep);
    void draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const override;
    OmbRect bounds() const override { return polygon_.bounds(); }
    bool hit(const OmbTransform2& toPixels, const OmbPoint& pixel, double tolerance, const OmbSGRenderState2& state,
             OmbDrawable& drawable) const override;
    std::vector<OmbPointArray> pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                             OmbDrawable& drawable) const override;

private:
    OmbSGLine2 arc_;
    OmbSGPolygon2 polygon_;
};

// Several lines and rings together: filled as one area with the brush,
// each stroked with the pen.
class OmbSGPath2 : public OmbSGGeometry2 {
public:
    OmbSGPath2(std::vector<OmbPointArray> parts, bool closed) : parts_(std::move(parts)), closed_(closed) {}
    void draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const override;
    OmbRect bounds() const override;
    bool hit(const OmbTransform2& toPixels, const OmbPoint& pixel, double tolerance, const OmbSGRenderState2& state,
             OmbDrawable& drawable) const override;
    std::vector<OmbPointArray> pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                             OmbDrawable& drawable) const override;

private:
    std::vector<OmbPointArray> parts_;
    bool closed_;
};
