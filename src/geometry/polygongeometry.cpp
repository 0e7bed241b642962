/*
 * Models a polygon as a list of line-geometry rings: the first is the outline and the rest are
 * holes. Bounds and validity read only the outline, while containment, area and point export
 * combine all rings. Mutating methods call verifyNotReadOnly, and copies clone each ring.
 * Buffering goes to the Clipper wrapper, and convexHull builds a new polygon from the finite
 * points of any geometries.
 */
#include <oecore/geometry/clipperpolygonwrapper.h>
#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/polygongeometry.h>
#include <oecore/linalg/transform2.h>

#include <algorithm>
#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbPolygonGeometry, OmbVectorGeometry, "PolygonGeometry", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbPolygonGeometry)

namespace {

using Polygon = OmbPolygonGeometry;
using LineVec = OmbRefVec<OmbLineGeometry>;

// Holes are written as the line elements of a collection.
OmbRef<LineVec> holesOf(const Polygon& polygon) {
    OmbRef<LineVec> holes(new LineVec);
    // Index 0 is the outline, so holes start at 1.
    for (std::size_t i = 1; i < polygon.ringCount(); ++i) holes->add(polygon.ring(i));
    return holes;
}

double shoelace(const OmbPointArray& ring) {
    const std::size_t n = ring.size();
    if (n < 3) return 0;
    double twice = 0;
    // Sums (x_j + x_i)(y_j - y_i) over each edge from j to i. The unit square
    // (0,0),(1,0),(1,1),(0,1) sums to -2 and gives -1, so the sign follows orientation and callers
    // take the absolute value.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) twice += (ring[j].x + ring[i].x) * (ring[j].y - ring[i].y);
    return twice / 2;
}

// Andrew's monotone chain; z is kept from the points chosen.
OmbPointArray convexChain(std::vector<OmbPoint> points) {
    std::sort(points.begin(), points.end(),
              [](const OmbPoint& a, const OmbPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Points equal in x and y collapse to one, and that one's z is kept.
    points.erase(std::unique(points.begin(), points.end(),
                             [](const OmbPoint& a, const OmbPoint& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    // Fewer than three distinct points enclose nothing and are returned as they are.
    if (points.size() < 3) {
        OmbPointArray few;
        for (const OmbPoint& p : points) few.push_back(p);
        return few;
    }
    const auto turn = [](const OmbPoint& o, const OmbPoint& a, const OmbPoint& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<OmbPoint> hull(2 * points.size());
    std::size_t k = 0;
    // Any non-left turn, collinear included, pops the last point. For (0,0), (2,0), (1,1), (2,2),
    // (0,2) the two passes keep (0,0), (2,0), (2,2), (0,2) and drop (1,1).
    for (const OmbPoint& p : points) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    // The upper chain walks back from the second-last point, and lower = k + 1 stops it from
    // popping into the finished lower chain.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    OmbPointArray chain;
    chain.reserve(k - 1);
    // The walk ends back at the first point, so the last entry is dropped, leaving k - 1 points in
    // counter-clockwise order.
    for (std::size_t i = 0; i + 1 < k; ++i) chain.push_back(hull[i]);
    return chain;
}

}  // namespace

OMB_DESCRIBE_CLASS(OmbPolygonGeometry) {
    // Reads an empty string when there are no rings. Writing replaces the outline's points, or
    // adds the outline if there is none.
    d.property<OmbString>(
        "Outline", [](const Polygon& p) { return p.ringCount() ? p.points(0).toText() : OmbString(); },
        [](Polygon& p, const OmbString& v) {
            const OmbPointArray outline = OmbPointArray::fromText(v, true);
            if (p.ringCount())
                p.wpoints(0) = outline;
            else
                p.addRing(outline);
        });
    // An empty outline is added first when needed so that holes land at index 1 and later. Holes
    // already present are kept.
    d.collection<LineVec>("Holes", "LineGeometryVec", holesOf, [](Polygon& p, const OmbRef<LineVec>& holes) {
        if (!p.ringCount()) p.addRing(OmbPointArray());
        for (const OmbRef<OmbLineGeometry>& hole : *holes) p.addRing(hole);
    });
    d.property<bool>(
        "MayHaveLongEdges", [](const Polygon& p) { return p.mayHaveLongEdges(); },
        [](Polygon& p, bool v) { p.mayHaveLongEdges(v); });
}

OmbPolygonGeometry::OmbPolygonGeometry(const OmbPointArray& outline) : OmbVectorGeometry(Polygon) { addRing(outline); }

OmbPolygonGeometry::OmbPolygonGeometry(const OmbRef<OmbLineGeometry>& outline) : OmbVectorGeometry(Polygon) {
    addRing(outline);
}

OmbPolygonGeometry::OmbPolygonGeometry(const OmbRef<OmbLineGeometry>& outline, const Rings& holes)
    : OmbVectorGeometry(Polygon) {
    addRing(outline);
    for (const OmbRef<OmbLineGeometry>& hole : holes) addRing(hole);
}

OmbPolygonGeometry::OmbPolygonGeometry(const Rings& rings) : OmbVectorGeometry(Polygon) {
    for (const OmbRef<OmbLineGeometry>& ring : rings) addRing(ring);
}

OmbPolygonGeometry::OmbPolygonGeometry(const std::vector<OmbPointArray>& rings) : OmbVectorGeometry(Polygon) {
    for (const OmbPointArray& ring : rings) addRing(ring);
}

OmbPolygonGeometry::OmbPolygonGeometry(const OmbRect& rect)
    : OmbPolygonGeometry(OmbPointArray{rect.sw(), rect.se(), rect.ne(), rect.nw()}) {}

OmbPolygonGeometry::OmbPolygonGeometry(const OmbPolygonGeometry& other)
    : OmbVectorGeometry(other), mayHaveLongEdges_(other.mayHaveLongEdges_) {
    // Rings are cloned rather than shared, so editing a ring of the copy leaves the original
    // alone.
    for (const OmbRef<OmbLineGeometry>& ring : other.rings()) addRing(OmbRef<OmbLineGeometry>(ring->clone()));
}

void OmbPolygonGeometry::addRing(const OmbRef<OmbLineGeometry>& ring) {
    verifyNotReadOnly();
    rings_.add(ring);
}

void OmbPolygonGeometry::removeAllHoles() {
    verifyNotReadOnly();
    while (rings_.size() > 1) rings_.remove(rings_.back().get());
}

OmbPointArray& OmbPolygonGeometry::wpoints(std::size_t ring) {
    verifyNotReadOnly();
    return rings_.get(ring)->wpoints();
}

void OmbPolygonGeometry::mayHaveLongEdges(bool value) {
    verifyNotReadOnly();
    mayHaveLongEdges_ = value;
}

bool OmbPolygonGeometry::pointInside(const OmbPoint& p) const {
    // A point is inside when it is inside the outline and in no hole. With no rings, nothing is
    // inside.
    if (rings_.empty() || !rings_.front()->pointInside(p)) return false;
    for (std::size_t i = 1; i < rings_.size(); ++i)
        if (rings_.get(i)->pointInside(p)) return false;
    return true;
}

double OmbPolygonGeometry::area() const {
    if (rings_.empty()) return 0;
    // Absolute values make ring orientation irrelevant: a 4 by 4 outline with a 1 by 1 hole gives
    // 16 - 1 = 15.
    double area = std::fabs(shoelace(rings_.front()->points()));
    for (std::size_t i = 1; i < rings_.size(); ++i) area -= std::fabs(shoelace(rings_.get(i)->points()));
    return area;
}

OmbRef<OmbMultiPolygonGeometry> OmbPolygonGeometry::bufferZone2d(double distance, int segmentsPerCircle) const {
    return OmbClipperPolygonWrapper::buffer(*this, distance, segmentsPerCircle);
}

OmbRef<OmbPolygonGeometry> OmbPolygonGeometry::convexHull(const std::vector<OmbRef<OmbGeometry>>& geometries) {
    std::vector<OmbPoint> points;
    for (const OmbRef<OmbGeometry>& geometry : geometries) {
        // Null entries are skipped, and points with a non-finite x or y are left out of the hull.
        if (!geometry) continue;
        const OmbPointArrayFacade facade = geometry->createPointArrayFacade();
        for (const OmbPointArrayFacade::Part& part : facade.parts())
            for (std::size_t i = 0; i < part.size; ++i)
                if (std::isfinite(part.points[i].x) && std::isfinite(part.points[i].y))
                    points.push_back(part.points[i]);
    }
    return OmbRef<OmbPolygonGeometry>(new OmbPolygonGeometry(convexChain(std::move(points))));
}

void OmbPolygonGeometry::applyVisitor(OmbGeometryVisitor& visitor) const { visitor.visit(*this); }

OmbRect OmbPolygonGeometry::bounds(bool clip, const OmbRect& validArea) const {
    // Only the outline sets the bounds; holes are not consulted.
    if (!isValid()) return OmbRect::empty();
    return rings_.front()->bounds(clip, validArea);
}

// This is the centre of the bounds, which for a concave outline may fall outside the polygon.
OmbPoint OmbPolygonGeometry::groundSamplePoint() const { return isValid() ? bounds().center() : OmbPoint(); }

// Holes are not checked; only an outline of at least three points is required.
bool OmbPolygonGeometry::isValid() const { return !rings_.empty() && rings_.front()->size() >= 3; }

void OmbPolygonGeometry::move(const OmbPoint& by) {
    verifyNotReadOnly();
    for (const OmbRef<OmbLineGeometry>& ring : rings()) ring->move(by);
}

OmbPointArrayFacade OmbPolygonGeometry::createPointArrayFacade() const {
    OmbPointArrayFacade facade;
    for (const OmbRef<OmbLineGeometry>& ring : rings()) facade.addPart(ring->points());
    return facade;
}

std::size_t OmbPolygonGeometry::sizeOf() const {
    std::size_t size = 40;
    for (const OmbRef<OmbLineGeometry>& ring : rings()) size += ring->sizeOf();
    return size;
}

std::size_t OmbPolygonGeometry::memoryPressure() const {
    // This is an estimate: the outline's pressure times the ring count plus 40, so 100 with 3
    // rings gives 340. With no rings it is 480.
    if (rings_.empty()) return 480;
    return rings_.front()->memoryPressure() * rings_.size() + 40;
}

void OmbPolygonGeometry::transform(const OmbTransform2& t) {
    verifyNotReadOnly();
    for (const OmbRef<OmbLineGeometry>& ring : rings()) ring->transform(t);
}

void OmbPolygonGeometry::doMarkReadOnly() {
    // Read-only marking is passed on to each ring.
    for (const OmbRef<OmbLineGeometry>& ring : rings()) ring->markReadOnly();
}
