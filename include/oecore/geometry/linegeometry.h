// OmbLineGeometry: a polyline, open or closed; a polygon's rings are closed
// lines marked as rings.
//
// Segment i runs from point i to point i + 1; a closed line has the extra
// segment n - 1 from the last point back to the first. 2D operations use x
// and y, 3D ones all three coordinates; z is always interpolated.
#pragma once

#include <oecore/attr/visenums.h>
#include <oecore/geometry/geometry.h>

class OmbMultiPolygonGeometry;

class OmbLineGeometry : public OmbVectorGeometry {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbLineGeometry() : OmbVectorGeometry(Line) {}
    // The points are shared with the array until either changes.
    explicit OmbLineGeometry(const OmbPointArray& points, bool closed = false)
        : OmbVectorGeometry(Line), points_(points), closed_(closed) {}
    // Room for a number of points.
    explicit OmbLineGeometry(std::size_t reserve);
    // A copy is neither owned, nor read-only, nor a ring.
    OmbLineGeometry(const OmbLineGeometry& other)
        : OmbVectorGeometry(other), points_(other.points_), closed_(other.closed_) {}
    OmbLineGeometry* clone() const override { return new OmbLineGeometry(*this); }

    const OmbPointArray& points() const noexcept { return points_; }
    // Writable access; OmbXReadOnly once read-only.
    OmbPointArray& wpoints();
    std::size_t size() const noexcept { return points_.size(); }
    bool closed() const noexcept { return closed_; }
    // OmbXInvalidOperation when opening a polygon's ring.
    void closed(bool closed);
    bool isRing() const noexcept { return closed_ && ring_; }

    double length2d() const;
    double length3d() const;
    // The point a signed distance along the line from point start, and the
    // segment that holds it; false when the distance leaves the line. The
    // 3D form also gives the distance left to the end of that segment.
    bool pointAlongLine2d(int start, double distance, OmbPoint& point) const;
    bool pointAlongLine2d(int start, double distance, OmbPoint& point, int& segment) const;
    bool pointAlongLine3d(int start, double distance, OmbPoint& point) const;
    bool pointAlongLine3d(int start, double distance, OmbPoint& point, int& segment, double& remaining) const;
    // The 2D point a distance along the line, moved sideways by offset (to
    // the left for a positive offset); OmbXIllegalValue when the distance
    // leaves the line. The extended form carries the first and last segments
    // on past the line's ends instead.
    OmbPoint offsetPointAlongLine(int startSegment, double distance, double offset) const;
    OmbPoint offsetPointAlongExtendedLine(int startSegment, double distance, double offset) const;
    // The closest point of the line to p (of the ring, when closed), and the
    // index of the segment nearest to p (-1 without segments).
    OmbPoint nearestPoint2d(const OmbPoint& p) const;
    int segmentNearPoint2d(const OmbPoint& p, bool includeClosingSegment) const;
    // The even-odd test of p against the points taken as a ring.
    bool pointInside(const OmbPoint& p) const;

    void insert(std::size_t index, const OmbPointArray& points);
    void insert(std::size_t index, const OmbLineGeometry& line) { insert(index, line.points()); }
    // A new open line of the points first to last, both included; empty when
    // the range holds none.
    OmbRef<OmbLineGeometry> subline(std::size_t first, std::size_t last) const;
    // Cuts a distance off the start and another off the end (open lines);
    // false, unchanged, when the two meet or pass each other.
    bool trimEnds2d(double fromStart, double fromEnd);
    bool trimEnds3d(double fromStart, double fromEnd);
    // Where this line and another cross or touch (2D), in order along this
    // line, z from this line.
    OmbPointArray lineIntersections(const OmbLineGeometry& other) const;
    // The line moved sideways by distance (to the left of the direction of
    // travel when positive), corners turned as join says: miters longer
    // than miterLimit times the distance are bevelled, round joins use arcs
    // of at most 10 degrees a step. Inside a corner the offsets meet where
    // they cross. Closed lines give closed parallels.
    OmbRef<OmbLineGeometry> parallelLine(double distance, double miterLimit, OmbLineJoin join) const;
    // Smooth lines through or along the points, segmentsPerSpan segments
    // between two neighbouring points: a uniform Catmull-Rom spline through
    // them; cubic Bezier spans with the points taken as on-curve, control,
    // control, on-curve, ... (points left over at the end are joined
    // straight); a clamped uniform B-spline of the degree (a NURBS with unit
    // weights) with the points as control points, through the first and
    // last. Closed lines give closed curves; fewer than three points are
    // copied.
    OmbRef<OmbLineGeometry> smoothCatmullRomSpline(int segmentsPerSpan) const;
    OmbRef<OmbLineGeometry> smoothCubicBezierSpline(int segmentsPerSpan) const;
    OmbRef<OmbLineGeometry> smoothNurbSpline(int degree, int segmentsPerSpan) const;
    // Everything within distance of the line (2D): round ends and joins,
    // arcs of segmentsPerCircle segments to the full circle (at most
    // OmbClipperPolygonWrapper::maximumSegmentsPerCircle).
    OmbRef<OmbMultiPolygonGeometry> bufferZone2d(double distance, int segmentsPerCircle) const;

    using OmbGeometry::bounds;
    bool takeOwnership(int argument) override;
    void releaseOwnership() override;
    void applyVisitor(OmbGeometryVisitor& visitor) const override;
    OmbRect bounds(bool clip, const OmbRect& validArea) const override;
    // The point half way along.
    OmbPoint groundSamplePoint() const override;
    // At least two points.
    bool isValid() const override { return points_.size() >= 2; }
    void move(const OmbPoint& by) override;
    OmbPointArrayFacade createPointArrayFacade() const override;
    std::size_t sizeOf() const override { return 24 * points_.size() + 40; }
    std::size_t memoryPressure() const override { return sizeof(OmbPoint) * points_.capacity() + 40; }
    void transform(const OmbTransform2& t) override;

private:
    template <bool ThreeD>
    bool walk(int start, double distance, OmbPoint& point, int& segment, double& remaining) const;
    template <bool ThreeD>
    bool trimEnds(double fromStart, double fromEnd);
    std::size_t segmentCount() const;

    OmbPointArray points_;
    bool closed_ = false;
    bool ring_ = false;
};
