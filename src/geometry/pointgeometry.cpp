/*
 * Wraps one point with X, Y and Z properties whose setters, like transform, write through wpoint
 * and so call verifyNotReadOnly first. It can also project the point onto a line and reports a
 * zero-size bounds rectangle at the point.
 */
#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/linalg/transform2.h>

OMB_DEFINE_ENGINE_CLASS(OmbPointGeometry, OmbVectorGeometry, "PointGeometry", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbPointGeometry)

OMB_DESCRIBE_CLASS(OmbPointGeometry) {
    using P = OmbPointGeometry;
    d.property<double>(
        "X", [](const P& g) { return g.point().x; }, [](P& g, double v) { g.wpoint().x = v; });
    d.property<double>(
        "Y", [](const P& g) { return g.point().y; }, [](P& g, double v) { g.wpoint().y = v; });
    d.property<double>(
        "Z", [](const P& g) { return g.point().z; }, [](P& g, double v) { g.wpoint().z = v; });
}

OmbPoint& OmbPointGeometry::wpoint() {
    verifyNotReadOnly();
    return point_;
}

OmbPoint OmbPointGeometry::projectOnLine(const OmbPoint& a, const OmbPoint& b) const {
    const OmbPoint along = b - a;
    const double length2 = along.dot2(along);
    // A zero-length segment has no direction, so a is returned instead of dividing by zero.
    if (length2 == 0) return a;
    // t is not clamped, so the result may lie beyond a or b: with a (0,0), b (2,0) and the point
    // (3,1), t is 6/4 = 1.5, giving (3,0).
    const double t = (point_ - a).dot2(along) / length2;
    return a + along * t;
}

void OmbPointGeometry::applyVisitor(OmbGeometryVisitor& visitor) const { visitor.visit(*this); }

OmbRect OmbPointGeometry::bounds(bool clip, const OmbRect& validArea) const {
    const OmbRect r(point_.x, point_.y, point_.x, point_.y);
    return clip ? r.clipByCopy(validArea) : r;
}

OmbPointArrayFacade OmbPointGeometry::createPointArrayFacade() const {
    OmbPointArrayFacade facade;
    facade.addPart(&point_, 1);
    return facade;
}

void OmbPointGeometry::transform(const OmbTransform2& t) { wpoint() = t.apply(point_); }
