// OmbMeshGeometry: points joined into triangles (three point indices each),
// as a container; what the 3D view makes of them is its own business.
#pragma once

#include <oecore/geometry/geometry.h>

#include <cstdint>

// Holds a point array and a flat list of point indices, three per triangle, and answers the
// geometry interface from them. The constructor copies the points and moves the index vector in.
// Writes go through wpoints and wtriangles. Size estimates charge 24 bytes a point, 4 an index and
// 40 for the object.
class OmbMeshGeometry : public OmbVectorGeometry {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbMeshGeometry() : OmbVectorGeometry(Mesh) {}
    // The triangles are taken by value and moved, so a caller passing a temporary vector avoids
    // copying the indices.
    OmbMeshGeometry(const OmbPointArray& points, std::vector<std::uint32_t> triangles)
        : OmbVectorGeometry(Mesh), points_(points), triangles_(std::move(triangles)) {}
    OmbMeshGeometry(const OmbMeshGeometry& other)
        : OmbVectorGeometry(other), points_(other.points_), triangles_(other.triangles_) {}
    OmbMeshGeometry* clone() const override { return new OmbMeshGeometry(*this); }

    const OmbPointArray& points() const noexcept { return points_; }
    OmbPointArray& wpoints();
    const std::vector<std::uint32_t>& triangles() const noexcept { return triangles_; }
    std::vector<std::uint32_t>& wtriangles();

    using OmbGeometry::bounds;
    void applyVisitor(OmbGeometryVisitor& visitor) const override;
    OmbRect bounds(bool clip, const OmbRect& validArea) const override;
    // The centre of the bounding rectangle, which need not lie on any triangle, as with an
    // L-shaped mesh.
    OmbPoint groundSamplePoint() const override { return bounds().center(); }
    // At least one triangle, every index naming a point.
    bool isValid() const override;
    void move(const OmbPoint& by) override;
    OmbPointArrayFacade createPointArrayFacade() const override;
    // Three points and one triangle give 24 * 3 + 4 * 3 + 40 = 124.
    std::size_t sizeOf() const override { return 24 * points_.size() + 4 * triangles_.size() + 40; }
    std::size_t memoryPressure() const override {
        // Capacities, not sizes, so room reserved but not yet filled counts as well.
        return sizeof(OmbPoint) * points_.capacity() + 4 * triangles_.capacity() + 40;
    }
    void transform(const OmbTransform2& t) override;

private:
    OmbPointArray points_;
    std::vector<std::uint32_t> triangles_;
};
