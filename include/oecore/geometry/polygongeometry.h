// OmbPolygonGeometry: an outline (ring 0) and holes. The polygon owns its
// rings: each becomes closed and a ring when added, and is released again
// when removed or when the polygon goes.
#pragma once

#include <oecore/geometry/geometryparts.h>
#include <oecore/geometry/linegeometry.h>

class OmbMultiPolygonGeometry;

class OmbPolygonGeometry : public OmbVectorGeometry {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    using Rings = std::vector<OmbRef<OmbLineGeometry>>;

    OmbPolygonGeometry() : OmbVectorGeometry(Polygon) {}
    explicit OmbPolygonGeometry(const OmbPointArray& outline);
    explicit OmbPolygonGeometry(const OmbRef<OmbLineGeometry>& outline);
    OmbPolygonGeometry(const OmbRef<OmbLineGeometry>& outline, const Rings& holes);
    explicit OmbPolygonGeometry(const Rings& rings);
    explicit OmbPolygonGeometry(const std::vector<OmbPointArray>& rings);
    // The rectangle's outline, counter-clockwise from its south-west corner.
    explicit OmbPolygonGeometry(const OmbRect& rect);
    // Copies the rings.
    OmbPolygonGeometry(const OmbPolygonGeometry& other);
    OmbPolygonGeometry* clone() const override { return new OmbPolygonGeometry(*this); }

    std::size_t ringCount() const noexcept { return rings_.size(); }
    const Rings& rings() const noexcept { return rings_.items(); }
    const OmbRef<OmbLineGeometry>& ring(std::size_t i) const { return rings_.get(i); }
    // Null for a polygon without rings.
    OmbRef<OmbLineGeometry> outline() const { return rings_.empty() ? OmbRef<OmbLineGeometry>() : rings_.front(); }
    // OmbXSharingViolation for a ring that another owner has.
    void addRing(const OmbRef<OmbLineGeometry>& ring);
    void addRing(const OmbPointArray& points) { addRing(OmbRef<OmbLineGeometry>(new OmbLineGeometry(points))); }
    void removeAllHoles();
    const OmbPointArray& points(std::size_t ring) const { return rings_.get(ring)->points(); }
    OmbPointArray& wpoints(std::size_t ring);
    // Whether coordinate transformation should densify the edges.
    bool mayHaveLongEdges() const noexcept { return mayHaveLongEdges_; }
    void mayHaveLongEdges(bool value);

    // Inside the outline and in none of the holes (even-odd per ring).
    bool pointInside(const OmbPoint& p) const;
    // The outline's area less the holes', whatever the rings' orientation.
    double area() const;
    // Everything within distance of the polygon, holes shrunk (a negative
    // distance shrinks the polygon); arcs of segmentsPerCircle segments to
    // the full circle (at most OmbClipperPolygonWrapper::maximumSegmentsPerCircle).
    OmbRef<OmbMultiPolygonGeometry> bufferZone2d(double distance, int segmentsPerCircle) const;
    // The smallest convex polygon holding every point of the geometries.
    static OmbRef<OmbPolygonGeometry> convexHull(const std::vector<OmbRef<OmbGeometry>>& geometries);

    using OmbGeometry::bounds;
    void applyVisitor(OmbGeometryVisitor& visitor) const override;
    // The outline's bounds when valid, else the empty rectangle.
    OmbRect bounds(bool clip, const OmbRect& validArea) const override;
    OmbPoint groundSamplePoint() const override;
    // An outline of at least three points.
    bool isValid() const override;
    void move(const OmbPoint& by) override;
    OmbPointArrayFacade createPointArrayFacade() const override;
    std::size_t sizeOf() const override;
    std::size_t memoryPressure() const override;
    void transform(const OmbTransform2& t) override;

protected:
    void doMarkReadOnly() override;

private:
    OmbGeometryParts<OmbLineGeometry> rings_{1};
    bool mayHaveLongEdges_ = false;
};
