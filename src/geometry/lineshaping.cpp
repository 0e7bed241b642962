// New lines shaped from a line: parallels with their joins, and smooth
// curves through or along its points.
#include <oecore/geometry/linegeometry.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double roundStep = M_PI / 18;  // 10 degrees
constexpr int maxSegmentsPerSpan = 10000;

double cross(const OmbPoint& a, const OmbPoint& b) { return a.x * b.y - a.y * b.x; }

// The points without repeats (in the plane), the closing repeat of a
// closed line included: offsets need a direction on every segment.
std::vector<OmbPoint> distinctPoints(const OmbPointArray& points, bool closed) {
    std::vector<OmbPoint> out;
    for (const OmbPoint& p : points)
        if (out.empty() || out.back().distanceTo(p) > 0) out.push_back(p);
    if (closed && out.size() > 1 && out.front().distanceTo(out.back()) == 0) out.pop_back();
    return out;
}

// Where the line through p with direction u meets the one through q with
// direction v; false when they are parallel.
bool meet(const OmbPoint& p, const OmbPoint& u, const OmbPoint& q, const OmbPoint& v, OmbPoint& at) {
    const double denominator = cross(u, v);
    if (std::fabs(denominator) < 1e-12) return false;
    at = p + u * (cross(q - p, v) / denominator);
    return true;
}

struct Offsetter {
    double distance, miterLimit;
    OmbLineJoin join;
    std::vector<OmbPoint>& out;

    // The corner at v from direction u (unit) to direction w (unit), whose
    // offset ends are p (of the segment before) and q (after).
    void corner(const OmbPoint& v, const OmbPoint& u, const OmbPoint& w, const OmbPoint& p, const OmbPoint& q) {
        const double turn = cross(u, w);
        if (std::fabs(turn) < 1e-12 && u.dot2(w) > 0) {
            out.push_back(p);
            return;
        }
        OmbPoint at;
        // Inside the corner the two offsets cross.
        const bool outside = (turn > 0) == (distance < 0) || std::fabs(turn) < 1e-12;
        if (!outside && meet(p, u, q, w, at)) {
            at.z = v.z;
            out.push_back(at);
            return;
        }
        if (join == OmbLineJoin::Miter && meet(p, u, q, w, at) &&
            at.distanceTo(v) <= miterLimit * std::fabs(distance)) {
            at.z = v.z;
            out.push_back(at);
            return;
        }
        out.push_back(p);
        if (join == OmbLineJoin::Round) arc(v, p, q, turn);
        out.push_back(q);
    }

    // The arc about v from p to q, round the outside of the corner.
    void arc(const OmbPoint& v, const OmbPoint& p, const OmbPoint& q, double turn) {
        const double from = (p - v).angle();
        double sweep = std::remainder((q - v).angle() - from, 2 * M_PI);
        // Round the outside of a left turn counter-clockwise, of a right
        // turn clockwise; a U-turn goes round its far end.
        const bool clockwise = turn < 0 || (std::fabs(turn) < 1e-12 && distance > 0);
        if (clockwise && sweep > 0) sweep -= 2 * M_PI;
        if (!clockwise && sweep < 0) sweep += 2 * M_PI;
        const int steps = static_cast<int>(std::ceil(std::fabs(sweep) / roundStep));
        for (int k = 1; k < steps; ++k) {
            OmbPoint a = v.addAngle(from + sweep * k / steps, std::fabs(distance));
            a.z = v.z;
            out.push_back(a);
        }
    }
};

int spanSegments(int segmentsPerSpan) { return std::clamp(segmentsPerSpan, 1, maxSegmentsPerSpan); }

OmbRef<OmbLineGeometry> lineOf(std::vector<OmbPoint>&& points, bool closed) {
    OmbPointArray array;
    array.reserve(points.size());
    for (const OmbPoint& p : points) array.push_back(p);
    return OmbRef<OmbLineGeometry>(new OmbLineGeometry(array, closed));
}

// The points of a closed line as an open chain back to its start.
std::vector<OmbPoint> chainOf(const OmbPointArray& points, bool closed) {
    std::vector<OmbPoint> chain(points.begin(), points.end());
    if (closed && chain.size() > 1 && !(chain.front() == chain.back())) chain.push_back(chain.front());
    return chain;
}

OmbPoint catmullRom(const OmbPoint& p0, const OmbPoint& p1, const OmbPoint& p2, const OmbPoint& p3, double t) {
    const double t2 = t * t, t3 = t2 * t;
    return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5;
}

OmbPoint bezier(const OmbPoint& a, const OmbPoint& b, const OmbPoint& c, const OmbPoint& d, double t) {
    const double s = 1 - t;
    return a * (s * s * s) + b * (3 * s * s * t) + c * (3 * s * t * t) + d * (t * t * t);
}

// De Boor's algorithm at parameter t in span k of the knots.
OmbPoint deBoor(const std::vector<OmbPoint>& control, const std::vector<double>& knots, int degree, int k, double t) {
    std::vector<OmbPoint> d(control.begin() + (k - degree), control.begin() + (k + 1));
    for (int r = 1; r <= degree; ++r)
        for (int j = degree; j >= r; --j) {
            const int i = j + k - degree;
            const double span = knots[i + degree - r + 1] - knots[i];
            const double alpha = span > 0 ? (t - knots[i]) / span : 0;
            d[j] = d[j - 1] * (1 - alpha) + d[j] * alpha;
        }
    return d[degree];
}

}  // namespace

OmbRef<OmbLineGeometry> OmbLineGeometry::parallelLine(double distance, double miterLimit, OmbLineJoin join) const {
    const std::vector<OmbPoint> pts = distinctPoints(points_, closed_);
    const std::size_t n = pts.size();
    if (n < 2) return OmbRef<OmbLineGeometry>(clone());
    const std::size_t segments = closed_ ? n : n - 1;
    std::vector<OmbPoint> directions(segments), normals(segments);
    for (std::size_t i = 0; i < segments; ++i) {
        directions[i] = (pts[(i + 1) % n] - pts[i]).norm2();
        normals[i] = OmbPoint(-directions[i].y, directions[i].x) * distance;
    }
    std::vector<OmbPoint> out;
    Offsetter offsetter{distance, miterLimit, join, out};
    const auto offsetAt = [&](std::size_t point, std::size_t segment) {
        return OmbPoint(pts[point].x + normals[segment].x, pts[point].y + normals[segment].y, pts[point].z);
    };
    if (!closed_) out.push_back(offsetAt(0, 0));
    for (std::size_t i = closed_ ? 0 : 1; i < (closed_ ? n : n - 1); ++i) {
        const std::size_t before = (i + segments - 1) % segments;
        offsetter.corner(pts[i], directions[before], directions[i], offsetAt(i, before), offsetAt(i, i));
    }
    if (!closed_) out.push_back(offsetAt(n - 1, segments - 1));
    return lineOf(std::move(out), closed_);
}

OmbRef<OmbLineGeometry> OmbLineGeometry::smoothCatmullRomSpline(int segmentsPerSpan) const {
    const std::vector<OmbPoint> chain = chainOf(points_, closed_);
    const std::size_t n = chain.size();
    if (n < 3) return OmbRef<OmbLineGeometry>(clone());
    const int steps = spanSegments(segmentsPerSpan);
    // Neighbours past the ends: the ends themselves, or round a closed line.
    const auto at = [&](long i) {
        if (closed_) return chain[static_cast<std::size_t>(((i % long(n - 1)) + long(n - 1)) % long(n - 1))];
        return chain[static_cast<std::size_t>(std::clamp(i, 0L, long(n - 1)))];
    };
    std::vector<OmbPoint> out;
    for (long i = 0; i + 1 < long(n); ++i)
        for (int k = 0; k < steps; ++k)
            out.push_back(catmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), double(k) / steps));
    if (!closed_) out.push_back(chain.back());
    return lineOf(std::move(out), closed_);
}

OmbRef<OmbLineGeometry> OmbLineGeometry::smoothCubicBezierSpline(int segmentsPerSpan) const {
    const std::vector<OmbPoint> chain = chainOf(points_, closed_);
    const std::size_t n = chain.size();
    if (n < 3) return OmbRef<OmbLineGeometry>(clone());
    const int steps = spanSegments(segmentsPerSpan);
    std::vector<OmbPoint> out;
    std::size_t i = 0;
    for (; i + 3 < n; i += 3)
        for (int k = 0; k < steps; ++k)
            out.push_back(bezier(chain[i], chain[i + 1], chain[i + 2], chain[i + 3], double(k) / steps));
    for (; i < n; ++i) out.push_back(chain[i]);
    if (closed_ && out.size() > 1 && out.front() == out.back()) out.pop_back();
    return lineOf(std::move(out), closed_);
}

OmbRef<OmbLineGeometry> OmbLineGeometry::smoothNurbSpline(int degree, int segmentsPerSpan) const {
    std::vector<OmbPoint> control(points_.begin(), points_.end());
    if (control.size() < 3) return OmbRef<OmbLineGeometry>(clone());
    const int p = std::clamp(degree, 1, static_cast<int>(control.size()) - 1);
    const int steps = spanSegments(segmentsPerSpan);
    const std::size_t spans = closed_ ? control.size() : control.size() - 1;
    std::vector<double> knots;
    double first, last;
    if (closed_) {
        // Periodic: the first p points again, uniform knots.
        for (int i = 0; i < p; ++i) control.push_back(control[static_cast<std::size_t>(i)]);
        for (std::size_t i = 0; i <= control.size() + p; ++i) knots.push_back(double(i));
        first = p, last = double(control.size());
    } else {
        // Clamped: through the first and last points.
        const int interior = static_cast<int>(control.size()) - p - 1;
        knots.assign(static_cast<std::size_t>(p + 1), 0.0);
        for (int i = 1; i <= interior; ++i) knots.push_back(double(i));
        knots.insert(knots.end(), static_cast<std::size_t>(p + 1), double(interior + 1));
        first = 0, last = interior + 1;
    }
    const std::size_t samples = spans * static_cast<std::size_t>(steps);
    std::vector<OmbPoint> out;
    out.reserve(samples + 1);
    for (std::size_t s = 0; s <= samples; ++s) {
        if (closed_ && s == samples) break;
        const double t = first + (last - first) * double(s) / double(samples);
        // The knot span holding t; the last value falls in the last span.
        int k = static_cast<int>(std::upper_bound(knots.begin(), knots.end(), t) - knots.begin()) - 1;
        k = std::clamp(k, p, static_cast<int>(control.size()) - 1);
        out.push_back(deBoor(control, knots, p, k, t));
    }
    return lineOf(std::move(out), closed_);
}
