/*
 * Implements the line geometry: an ordered point array plus a closed flag, where a closed line has
 * an extra segment from the last point back to the first. Most queries rest on two helpers. walk
 * finds the point a signed distance along the line from a start vertex and reports the segment it
 * lands in. nearestOnSegment projects a point onto one segment. Mutators pass through wpoints or
 * verifyNotReadOnly, so a read-only line throws. A line taken as a polygon ring is closed and
 * refuses to be reopened until released.
 */
#include <oecore/core/exception.h>
#include <oecore/geometry/clipperpolygonwrapper.h>
#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/linegeometry.h>
#include <oecore/linalg/transform2.h>
#include <oecore/rstartree/rstartree.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

OMB_DEFINE_ENGINE_CLASS(OmbLineGeometry, OmbVectorGeometry, "LineGeometry", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLineGeometry)

OMB_DESCRIBE_CLASS(OmbLineGeometry) {
    using L = OmbLineGeometry;
    d.property<OmbString>(
        "Points", [](const L& l) { return l.points().toText(); },
        [](L& l, const OmbString& v) { l.wpoints() = OmbPointArray::fromText(v, true); });
    d.property<bool>(
        "Closed", [](const L& l) { return l.closed(); }, [](L& l, bool v) { l.closed(v); });
}

namespace {

template <bool ThreeD>
double lengthOf(const OmbPoint& a, const OmbPoint& b) {
    // The 2D variant uses distanceTo, as length2d does.
    return ThreeD ? (b - a).length3() : a.distanceTo(b);
}

// The point a fraction t from a to b, z included.
OmbPoint between(const OmbPoint& a, const OmbPoint& b, double t) { return a + (b - a) * t; }

// Where the walk ran out exactly at the line's end: the distances agree but
// for rounding in sums taken from another start.
bool reachesEnd(double walked, double distance) { return walked >= distance * (1 - 1e-12); }

// The point of segment a-b nearest to p, and its squared 2D distance.
OmbPoint nearestOnSegment(const OmbPoint& a, const OmbPoint& b, const OmbPoint& p, double& distance2) {
    const OmbPoint along = b - a;
    const double length2 = along.dot2(along);
    // t is clamped to [0, 1], so points beyond an end map to that end, and a zero-length segment
    // always gives a. For a (0,0), b (10,0) and p (15,3), t is 1.5 and clamps to 1, so q is (10,0)
    // and distance2 is 34.
    const double t = length2 > 0 ? std::clamp((p - a).dot2(along) / length2, 0.0, 1.0) : 0.0;
    const OmbPoint q = between(a, b, t);
    distance2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
    return q;
}

// The left unit normal of a segment; (1, 0) for one of zero length.
OmbPoint leftNormal(const OmbPoint& a, const OmbPoint& b) {
    const double length = a.distanceTo(b);
    // For a (0,0) and b (2,0), the normal is (0,1).
    return length > 0 ? OmbPoint(-(b.y - a.y) / length, (b.x - a.x) / length) : OmbPoint(1, 0);
}

}  // namespace

OmbLineGeometry::OmbLineGeometry(std::size_t reserve) : OmbVectorGeometry(Line) { points_.reserve(reserve); }

OmbPointArray& OmbLineGeometry::wpoints() {
    verifyNotReadOnly();
    return points_;
}

void OmbLineGeometry::closed(bool closed) {
    verifyNotReadOnly();
    // ring_ is set by takeOwnership with a nonzero argument, so a polygon's ring cannot be
    // reopened while the polygon holds it.
    if (!closed && ring_)
        OMB_THROW(InvalidOperation,
                  "Cannot set closed to false on a LineGeometry that is a ring in a PolygonGeometry.");
    closed_ = closed;
}

std::size_t OmbLineGeometry::segmentCount() const {
    const std::size_t n = points_.size();
    if (n < 2) return 0;
    // Three points give 3 segments when closed and 2 when open; the modulo in the loops below
    // wraps only for the closing segment.
    return closed_ ? n : n - 1;
}

double OmbLineGeometry::length2d() const {
    double length = 0;
    const std::size_t n = points_.size();
    for (std::size_t i = 0; i < segmentCount(); ++i) length += points_[i].distanceTo(points_[(i + 1) % n]);
    return length;
}

double OmbLineGeometry::length3d() const {
    double length = 0;
    const std::size_t n = points_.size();
    for (std::size_t i = 0; i < segmentCount(); ++i) length += (points_[(i + 1) % n] - points_[i]).length3();
    return length;
}

// Walks from point start over whole segments (forwards for a positive
// distance, backwards for a negative one) until the distance ends inside
// one. A walk that ends exactly at the line's end (or start) succeeds from
// any start point.
template <bool ThreeD>
bool OmbLineGeometry::walk(int start, double distance, OmbPoint& point, int& segment, double& remaining) const {
    const int n = static_cast<int>(points_.size());
    if (n == 0 || !std::isfinite(distance)) return false;
    // A single point succeeds only for distance 0.
    if (n == 1) {
        if (distance != 0) return false;
        point = points_[0], segment = 0, remaining = 0;
        return true;
    }
    const int lastSegment = closed_ ? n - 1 : n - 2;
    if (distance == 0) {
        if (start < 0 || start >= n) return false;
        point = points_[start], segment = start;
        // At the last point of an open line there is no segment ahead, so remaining is 0.
        remaining = start <= lastSegment ? lengthOf<ThreeD>(points_[start], points_[(start + 1) % n]) : 0;
        return true;
    }
    double walked = 0;
    if (distance > 0) {
        if (start < 0 || start >= n) return false;
        for (int i = start; i <= lastSegment; ++i) {
            const OmbPoint &a = points_[i], &b = points_[(i + 1) % n];
            const double length = lengthOf<ThreeD>(a, b);
            // The strict > moves a distance that ends exactly on a vertex onto the next segment.
            // With segments 3 and 4 long and distance 3, the result is the second segment's start
            // with remaining 4.
            if (length > distance - walked) {
                point = between(a, b, (distance - walked) / length), segment = i;
                remaining = length - (distance - walked);
                return true;
            }
            walked += length;
        }
        if (!reachesEnd(walked, distance)) return false;
        // The end of a closed line is its first point again, reached over the closing segment.
        point = closed_ ? points_[0] : points_[n - 1], segment = lastSegment, remaining = 0;
        return true;
    }
    // Backwards; start n is the first point of a closed line, reached over
    // the closing segment.
    const double back = -distance;
    if (start < 0 || start > n || (start == n && !closed_)) return false;
    // Segment i is walked from point i+1 (or 0 over the closing segment) towards point i, and
    // remaining is the length still left to point i.
    for (int i = start - 1; i >= 0; --i) {
        const OmbPoint &a = points_[(i + 1) % n], &b = points_[i];
        const double length = lengthOf<ThreeD>(a, b);
        if (length > back - walked) {
            point = between(a, b, (back - walked) / length), segment = i;
            remaining = length - (back - walked);
            return true;
        }
        walked += length;
    }
    if (!reachesEnd(walked, back)) return false;
    // Reaching the start exactly gives the first point on segment 0.
    point = points_[0], segment = 0, remaining = 0;
    return true;
}

bool OmbLineGeometry::pointAlongLine2d(int start, double distance, OmbPoint& point) const {
    int segment;
    return pointAlongLine2d(start, distance, point, segment);
}

bool OmbLineGeometry::pointAlongLine2d(int start, double distance, OmbPoint& point, int& segment) const {
    double remaining;
    return walk<false>(start, distance, point, segment, remaining);
}

bool OmbLineGeometry::pointAlongLine3d(int start, double distance, OmbPoint& point) const {
    int segment;
    double remaining;
    return walk<true>(start, distance, point, segment, remaining);
}

bool OmbLineGeometry::pointAlongLine3d(int start, double distance, OmbPoint& point, int& segment,
                                       double& remaining) const {
    return walk<true>(start, distance, point, segment, remaining);
}

// Throws IllegalValue whenever the walk fails. A positive offset lies to the left of the segment
// the point landed in, taken in its forward direction.
OmbPoint OmbLineGeometry::offsetPointAlongLine(int startSegment, double distance, double offset) const {
    OmbPoint point;
    int segment;
    if (!pointAlongLine2d(startSegment, distance, point, segment))
        OMB_THROW(IllegalValue, "startSegment/distance", "OmbLineGeometry::offsetPointAlongLine");
    const int n = static_cast<int>(points_.size());
    // With a single point there is no direction, so the offset goes along +x.
    if (n < 2) return point + OmbPoint(offset, 0);
    // At the last point of an open line, the way there.
    if (!closed_ && segment >= n - 1) segment = n - 2;
    const OmbPoint normal = leftNormal(points_[segment], points_[(segment + 1) % n]);
    return {point.x + offset * normal.x, point.y + offset * normal.y, point.z};
}

// For an open line, a distance that runs past an end carries on in a straight line along the end
// segment instead of failing. Everything else, invalid input included, goes to
// offsetPointAlongLine, which throws when its walk fails.
OmbPoint OmbLineGeometry::offsetPointAlongExtendedLine(int startSegment, double distance, double offset) const {
    OmbPoint point;
    const int n = static_cast<int>(points_.size());
    if (pointAlongLine2d(startSegment, distance, point) || closed_ || n < 2 || startSegment < 0 || startSegment >= n ||
        !std::isfinite(distance))
        return offsetPointAlongLine(startSegment, distance, offset);
    // Past an end: on along the last segment, or back along the first.
    double walked = 0;
    OmbPoint from, to;
    if (distance > 0) {
        // walked is the length from the start vertex to the last point, and beyond is the
        // overshoot. For points (0,0), (10,0), (10,10), start 0 and distance 25, walked is 20 and
        // beyond 5. The point is (10,15), moved by offset along (-1,0).
        for (int i = startSegment; i < n - 1; ++i) walked += points_[i].distanceTo(points_[i + 1]);
        from = points_[n - 2], to = points_[n - 1];
    } else {
        for (int i = 0; i < startSegment; ++i) walked += points_[i].distanceTo(points_[i + 1]);
        // Backwards, from and to are the first segment reversed, so direction points away from the
        // line past its start.
        from = points_[1], to = points_[0];
    }
    const double beyond = std::fabs(distance) - walked;
    const double length = from.distanceTo(to);
    const OmbPoint direction =
        length > 0 ? OmbPoint((to.x - from.x) / length, (to.y - from.y) / length) : OmbPoint(1, 0);
    // The left of the way along the line, whichever end it leaves by.
    const OmbPoint normal = distance > 0 ? leftNormal(from, to) : leftNormal(to, from);
    return {to.x + beyond * direction.x + offset * normal.x, to.y + beyond * direction.y + offset * normal.y, to.z};
}

// An empty line returns p itself. The strict < keeps the first segment among equally near ones.
OmbPoint OmbLineGeometry::nearestPoint2d(const OmbPoint& p) const {
    const std::size_t n = points_.size();
    if (n == 0) return p;
    if (n == 1) return points_[0];
    OmbPoint best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < segmentCount(); ++i) {
        double d2;
        const OmbPoint q = nearestOnSegment(points_[i], points_[(i + 1) % n], p, d2);
        if (d2 < bestDistance) best = q, bestDistance = d2;
    }
    return best;
}

int OmbLineGeometry::segmentNearPoint2d(const OmbPoint& p, bool includeClosingSegment) const {
    const std::size_t n = points_.size();
    if (n < 2) return -1;
    // includeClosingSegment lets an open line be searched as if closed. The result is -1 below two
    // points, and ties go to the lower index.
    const std::size_t segments = includeClosingSegment || closed_ ? n : n - 1;
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < segments; ++i) {
        double d2;
        nearestOnSegment(points_[i], points_[(i + 1) % n], p, d2);
        if (d2 < bestDistance) best = static_cast<int>(i), bestDistance = d2;
    }
    return best;
}

// Even-odd ray test towards +x, applied whatever closed_ says. Fewer than three points are never
// inside.
bool OmbLineGeometry::pointInside(const OmbPoint& p) const {
    const std::size_t n = points_.size();
    if (n < 3) return false;
    bool inside = false;
    // Edges j -> i; the closing edge last -> first is skipped when the ring
    // is stored with its closing point.
    const bool storedClosed = points_[0] == points_[n - 1];
    for (std::size_t i = storedClosed ? 1 : 0, j = storedClosed ? 0 : n - 1; i < n; j = i++) {
        const OmbPoint &a = points_[i], &b = points_[j];
        // The half-open comparison counts a vertex lying exactly at p.y for only one of its two
        // edges, so the ray crosses it once.
        if ((a.y <= p.y) == (b.y <= p.y)) continue;
        const double crossing = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (crossing > p.x) inside = !inside;
    }
    return inside;
}

void OmbLineGeometry::insert(std::size_t index, const OmbPointArray& points) {
    OmbPointArray& target = wpoints();
    // An index past the end appends. The points keep their order because at advances after each
    // insert.
    std::size_t at = std::min(index, target.size());
    for (const OmbPoint& p : points) target.insert(at++, p);
}

OmbRef<OmbLineGeometry> OmbLineGeometry::subline(std::size_t first, std::size_t last) const {
    OmbRef<OmbLineGeometry> line(new OmbLineGeometry);
    // The range is inclusive at both ends. An empty or out-of-range request returns an empty line.
    // The result is open and owns copies of the points.
    if (first > last || last >= points_.size()) return line;
    OmbPointArray& points = line->wpoints();
    points.reserve(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) points.push_back(points_[i]);
    return line;
}

template <bool ThreeD>
bool OmbLineGeometry::trimEnds(double fromStart, double fromEnd) {
    verifyNotReadOnly();
    const int n = static_cast<int>(points_.size());
    if (closed_ || n < 2 || !(fromStart >= 0) || !(fromEnd >= 0)) return false;
    const double length = ThreeD ? length3d() : length2d();
    if (!(fromStart + fromEnd < length)) return false;
    OmbPoint first, last;
    int firstSegment, lastSegment;
    double remaining;
    if (!walk<ThreeD>(0, fromStart, first, firstSegment, remaining) ||
        !walk<ThreeD>(n - 1, -fromEnd, last, lastSegment, remaining))
        return false;
    // Cut at the end itself: the points before the last one.
    if (fromEnd == 0) lastSegment = n - 2;
    OmbPointArray trimmed;
    trimmed.reserve(static_cast<std::size_t>(std::max(2, lastSegment - firstSegment + 2)));
    trimmed.push_back(first);
    for (int i = firstSegment + 1; i <= lastSegment; ++i) trimmed.push_back(points_[i]);
    trimmed.push_back(last);
    points_ = trimmed;
    return true;
}

bool OmbLineGeometry::trimEnds2d(double fromStart, double fromEnd) { return trimEnds<false>(fromStart, fromEnd); }
bool OmbLineGeometry::trimEnds3d(double fromStart, double fromEnd) { return trimEnds<true>(fromStart, fromEnd); }

namespace {

// A point where two lines meet: its place along the first line (segment
// index plus the fraction within it), the second line's segment, and the
// point itself.
struct Crossing {
    double along;
    std::size_t otherSegment;
    OmbPoint point;
};

// Where segment i (a to b) of one line meets segment j (c to d) of
// another: one point where they cross, the ends of a collinear overlap.
void addCrossings(std::size_t i, const OmbPoint& a, const OmbPoint& b, std::size_t j, const OmbPoint& c,
                  const OmbPoint& d, std::vector<Crossing>& out) {
    const OmbPoint r = b - a, s = d - c, ac = c - a;
    // Zero when the segments are parallel or either has zero length.
    const double denominator = r.x * s.y - r.y * s.x;
    if (denominator != 0) {
        const double t = (ac.x * s.y - ac.y * s.x) / denominator;
        const double u = (ac.x * r.y - ac.y * r.x) / denominator;
        // For a (0,0), b (2,0), c (1,-1) and d (1,1), t and u are both 0.5, giving (1,0) at along
        // 0.5.
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) out.push_back({double(i) + t, j, between(a, b, t)});
        return;
    }
    // Parallel: collinear overlaps give their two ends.
    if (ac.x * r.y - ac.y * r.x != 0 || r.dot2(r) == 0) return;
    for (const OmbPoint& end : {c, d}) {
        const double t = (end - a).dot2(r) / r.dot2(r);
        if (t >= 0 && t <= 1) out.push_back({double(i) + t, j, between(a, b, t)});
    }
    for (const OmbPoint& end : {a, b}) {
        // A zero-length second segment yields u = -1, so no end of a-b is added for it.
        const double u = s.dot2(s) > 0 ? (end - c).dot2(s) / s.dot2(s) : -1;
        if (u >= 0 && u <= 1) out.push_back({double(i) + (end == a ? 0.0 : 1.0), j, end});
    }
}

OmbBox<double> segmentBox(const OmbPoint& a, const OmbPoint& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

// Gathers every crossing between this line's segments and the other's, orders them by position
// along this line, then drops a point only when it equals the one just kept. Duplicates that are
// not neighbours after sorting remain.
OmbPointArray OmbLineGeometry::lineIntersections(const OmbLineGeometry& other) const {
    const auto segment = [](const OmbPointArray& points, std::size_t i) {
        return std::pair<const OmbPoint&, const OmbPoint&>(points[i], points[(i + 1) % points.size()]);
    };
    std::vector<Crossing> crossings;
    const auto test = [&](std::size_t i, std::size_t j) {
        const auto [a, b] = segment(points_, i);
        const auto [c, d] = segment(other.points_, j);
        addCrossings(i, a, b, j, c, d, crossings);
    };
    // Long lines meet their segments through an index of the other's
    // segment boxes instead of every pair.
    constexpr std::size_t pairsWorthAnIndex = 4096;
    // Below 4096 segment pairs, for example 50 by 50, every pair is tested directly.
    if (segmentCount() * other.segmentCount() < pairsWorthAnIndex) {
        for (std::size_t i = 0; i < segmentCount(); ++i)
            for (std::size_t j = 0; j < other.segmentCount(); ++j) test(i, j);
    } else {
        OmbRStarTree<double, std::uint32_t> index;
        for (std::size_t j = 0; j < other.segmentCount(); ++j) {
            const auto [c, d] = segment(other.points_, j);
            index.insert(segmentBox(c, d), std::uint32_t(j));
        }
        for (std::size_t i = 0; i < segmentCount(); ++i) {
            const auto [a, b] = segment(points_, i);
            // The box overlap is only a filter; addCrossings makes the exact test for each
            // candidate pair.
            index.windowQuery(segmentBox(a, b), [&](const OmbBox<double>&, std::uint32_t j) {
                test(i, j);
                return true;
            });
        }
    }
    // Sorting by position along this line, then by the other's segment, makes the output follow
    // this line's direction.
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) {
        return std::tie(l.along, l.otherSegment) < std::tie(r.along, r.otherSegment);
    });
    OmbPointArray points;
    for (const Crossing& crossing : crossings)
        if (points.empty() || !(points.back() == crossing.point)) points.push_back(crossing.point);
    return points;
}

OmbRef<OmbMultiPolygonGeometry> OmbLineGeometry::bufferZone2d(double distance, int segmentsPerCircle) const {
    return OmbClipperPolygonWrapper::buffer(*this, distance, segmentsPerCircle);
}

bool OmbLineGeometry::takeOwnership(int argument) {
    if (!OmbGeometry::takeOwnership(argument)) return false;
    // A nonzero argument marks the line as a polygon ring and forces it closed, so closed(false)
    // throws until release.
    if (argument != 0) closed_ = ring_ = true;
    return true;
}

void OmbLineGeometry::releaseOwnership() {
    // Clears the ring mark so the line may be reopened once no polygon holds it.
    ring_ = false;
    OmbGeometry::releaseOwnership();
}

void OmbLineGeometry::applyVisitor(OmbGeometryVisitor& visitor) const { visitor.visit(*this); }

OmbRect OmbLineGeometry::bounds(bool clip, const OmbRect& validArea) const {
    return boundsOf(points_, clip, validArea);
}

OmbPoint OmbLineGeometry::groundSamplePoint() const {
    OmbPoint middle;
    // The midpoint by 2D length. When that walk fails, the first point is used; an empty line
    // returns a default-constructed point.
    if (!pointAlongLine2d(0, length2d() / 2, middle) && !points_.empty()) middle = points_[0];
    return middle;
}

// Goes through wpoints, so moving a read-only line throws.
void OmbLineGeometry::move(const OmbPoint& by) { movePoints(wpoints(), by); }

OmbPointArrayFacade OmbLineGeometry::createPointArrayFacade() const {
    OmbPointArrayFacade facade;
    facade.addPart(points_);
    return facade;
}

void OmbLineGeometry::transform(const OmbTransform2& t) { t.apply(wpoints()); }
