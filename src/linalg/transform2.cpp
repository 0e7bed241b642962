/*
 * Builds and composes 2D affine transforms with six coefficients, where x, y map to a*x + c*y + e,
 * b*x + d*y + f, as then and inverse rely on. then applies this first and n second. Rotation about
 * a point is built from that composition. inverse throws for near-singular or non-finite matrices.
 */
#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/linalg/transform2.h>

#include <cmath>

OmbTransform2 OmbTransform2::rotation(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

OmbTransform2 OmbTransform2::rotation(double radians, const OmbPoint& center) {
    // Moves center to the origin, rotates, then moves it back, so center stays fixed.
    return translation(-center.x, -center.y).then(rotation(radians)).then(translation(center.x, center.y));
}

OmbTransform2 OmbTransform2::screenTransform(const OmbRect& world, double width, double height) {
    const double sx = width / world.width(), sy = height / world.height();
    // Sends (world.xmin, world.ymax) to (0, 0) and flips y. For example, world (0,0)-(100,50) at
    // 200 x 100 gives sx = sy = 2, so (0,50) maps to (0,0) and (100,0) maps to (200,100).
    return {sx, 0, 0, -sy, -world.xmin * sx, world.ymax * sy};
}

OmbTransform2 OmbTransform2::then(const OmbTransform2& n) const {
    return {n.a * a + n.c * b, n.b * a + n.d * b,       n.a * c + n.c * d,
            n.b * c + n.d * d, n.a * e + n.c * f + n.e, n.b * e + n.d * f + n.f};
}

bool OmbTransform2::isInvertible() const {
    // Relative to the size of the linear part, so that pixel and world
    // scales alike are judged fairly.
    const double scale = std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(d);
    // A NaN or infinite determinant fails. The identity has scale 4 and passes when |det| >
    // 1.6e-13. Multiplying all four linear coefficients by 1000 scales both sides by 1e6, so the
    // verdict does not change.
    return std::isfinite(determinant()) && std::fabs(determinant()) > 1e-14 * scale * scale;
}

OmbTransform2 OmbTransform2::inverse() const {
    if (!isInvertible()) {
        OmbStringBuilder text;
        text << "(" << OmbFormat::real(a) << ", " << OmbFormat::real(b) << ", " << OmbFormat::real(c) << ", "
             << OmbFormat::real(d) << ", " << OmbFormat::real(e) << ", " << OmbFormat::real(f) << ")";
        OMB_THROW(NonInvertibleTransform, text.str());
    }
    const double det = determinant();
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is the inverse linear part applied to -(e, f).
    return {ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

void OmbTransform2::apply(OmbPointArray& points) const {
    for (OmbPoint& p : points) p = apply(p);
}

OmbRect OmbTransform2::apply(const OmbRect& r) const {
    OmbRect out = OmbRect::invalid();
    // All four corners are mapped because a rotation or shear can move any of them to an extreme.
    for (const OmbPoint& corner : {r.sw(), r.se(), r.ne(), r.nw()}) out.include(apply(corner));
    return out;
}
