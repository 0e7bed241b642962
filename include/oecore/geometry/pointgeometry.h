// OmbPointGeometry: one point. Always valid.
#pragma once

#include <oecore/geometry/geometry.h>

class OmbPointGeometry : public OmbVectorGeometry {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbPointGeometry() : OmbVectorGeometry(Point) {}
    explicit OmbPointGeometry(const OmbPoint& p) : OmbVectorGeometry(Point), point_(p) {}
    OmbPointGeometry(double x, double y, double z = 0) : OmbPointGeometry(OmbPoint(x, y, z)) {}
    OmbPointGeometry(const OmbPointGeometry& other) : OmbVectorGeometry(other), point_(other.point_) {}
    OmbPointGeometry* clone() const override { return new OmbPointGeometry(*this); }

    const OmbPoint& point() const noexcept { return point_; }
    // Writable access; OmbXReadOnly once read-only.
    OmbPoint& wpoint();
    void point(const OmbPoint& p) { wpoint() = p; }
    // The point distance away in the direction angle (radians counter-
    // clockwise from the x axis).
    OmbPoint pointAtAngleAndDistance(double angle, double distance) const { return point_.addAngle(angle, distance); }
    // The foot of the perpendicular from the point to the line through a
    // and b (a itself when they coincide); z interpolated.
    OmbPoint projectOnLine(const OmbPoint& a, const OmbPoint& b) const;

    using OmbGeometry::bounds;
    void applyVisitor(OmbGeometryVisitor& visitor) const override;
    OmbRect bounds(bool clip, const OmbRect& validArea) const override;
    OmbPoint groundSamplePoint() const override { return point_; }
    bool isValid() const override { return true; }
    void move(const OmbPoint& by) override { wpoint() += by; }
    OmbPointArrayFacade createPointArrayFacade() const override;
    std::size_t sizeOf() const override { return sizeof(OmbPointGeometry); }
    std::size_t memoryPressure() const override { return sizeof(OmbPointGeometry); }
    void transform(const OmbTransform2& t) override;

private:
    OmbPoint point_;
};
