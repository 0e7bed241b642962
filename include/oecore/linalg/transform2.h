// OmbTransform2: an affine transform of the plane,
//
//   x' = a x + c y + e
//   y' = b x + d y + f
//
// the view's world-to-pixel mapping and the transform geometries take.
// z passes through unchanged. A value type.
#pragma once

#include <oecore/linalg/pointarray.h>
#include <oecore/linalg/rect.h>

struct OmbTransform2 {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    constexpr OmbTransform2() = default;
    constexpr OmbTransform2(double pa, double pb, double pc, double pd, double pe, double pf)
        : a(pa), b(pb), c(pc), d(pd), e(pe), f(pf) {}

    static constexpr OmbTransform2 identity() { return {}; }
    static constexpr OmbTransform2 translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static constexpr OmbTransform2 scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise by radians about the origin, or about center.
    static OmbTransform2 rotation(double radians);
    static OmbTransform2 rotation(double radians, const OmbPoint& center);
    // World rectangle onto width x height pixels, y downwards: the rectangle's
    // north-west corner at pixel (0, 0), its south-east corner at (width,
    // height).
    static OmbTransform2 screenTransform(const OmbRect& world, double width, double height);

    friend constexpr bool operator==(const OmbTransform2&, const OmbTransform2&) = default;

    // This transform followed by next.
    OmbTransform2 then(const OmbTransform2& next) const;
    double determinant() const { return a * d - b * c; }
    bool isInvertible() const;
    // OmbXNonInvertibleTransform for a singular transform.
    OmbTransform2 inverse() const;

    OmbPoint apply(const OmbPoint& p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f, p.z}; }
    void apply(OmbPointArray& points) const;
    // The bounds of the transformed rectangle (its four corners).
    OmbRect apply(const OmbRect& r) const;
};
