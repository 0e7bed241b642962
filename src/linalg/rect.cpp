/*
 * Axis-aligned rectangle arithmetic: growing a box by points or other boxes, intersecting,
 * rotating, finding shared edges and clipping a line segment. An invalid rectangle is the empty
 * starting value for include and bounds, so folding points or boxes into invalid() gives their
 * bounding box. clipByCopy returns invalid() when the rectangles do not overlap.
 */
#include <oecore/linalg/rect.h>

#include <algorithm>

void OmbRect::include(const OmbPoint& p) {
    // An invalid rectangle has no extent, so the first point becomes a zero-size box and is not
    // mixed with the invalid coordinates.
    if (isInvalid()) {
        *this = {p.x, p.y, p.x, p.y};
        return;
    }
    xmin = std::min(xmin, p.x), ymin = std::min(ymin, p.y);
    xmax = std::max(xmax, p.x), ymax = std::max(ymax, p.y);
}

void OmbRect::bounds(const OmbRect& r) {
    // An invalid argument adds nothing, and an invalid this simply takes r.
    if (r.isInvalid()) return;
    if (isInvalid()) {
        *this = r;
        return;
    }
    xmin = std::min(xmin, r.xmin), ymin = std::min(ymin, r.ymin);
    xmax = std::max(xmax, r.xmax), ymax = std::max(ymax, r.ymax);
}

bool OmbRect::clipBy(const OmbRect& r) {
    // Without overlap the max/min below would give xmin > xmax, so the rectangle is left unchanged
    // and false is returned.
    if (!overlap(r)) return false;
    xmin = std::max(xmin, r.xmin), ymin = std::max(ymin, r.ymin);
    xmax = std::min(xmax, r.xmax), ymax = std::min(ymax, r.ymax);
    return true;
}

OmbRect OmbRect::clipByCopy(const OmbRect& r) const {
    OmbRect copy = *this;
    return copy.clipBy(r) ? copy : invalid();
}

// Turns the four corners about center (counter-clockwise when y points up) and takes their
// bounding box, so the result grows at angles that are not multiples of 90. For example, a 2 x 2
// square turned by 45 degrees becomes about 2.83 x 2.83.
void OmbRect::rotate(const OmbPoint& center, double degrees) {
    const double radians = degrees * 3.14159265358979323846 / 180;
    const double c = std::cos(radians), s = std::sin(radians);
    OmbRect turned = invalid();
    for (const OmbPoint& corner : {sw(), se(), ne(), nw()}) {
        const OmbPoint d = corner - center;
        turned.include({center.x + c * d.x - s * d.y, center.y + s * d.x + c * d.y});
    }
    *this = turned;
}

// True only for exactly equal x spans that touch top to bottom, or equal y spans that touch side
// to side, so the union of the two is again a rectangle.
bool OmbRect::commonEdge(const OmbRect& r) const {
    const bool sameColumn = xmin == r.xmin && xmax == r.xmax;
    const bool sameRow = ymin == r.ymin && ymax == r.ymax;
    return (sameColumn && (ymax == r.ymin || r.ymax == ymin)) || (sameRow && (xmax == r.xmin || r.xmax == xmin));
}

bool OmbRect::merge(const OmbRect& r) {
    if (!commonEdge(r)) return false;
    bounds(r);
    return true;
}

bool OmbRect::clipSegment(OmbPoint& a, OmbPoint& b) const {
    // Liang-Barsky: narrow the parameter range [t0, t1] of a + t (b - a)
    // against each of the four edges, remembering which edge set each end
    // so that a cut end lies exactly on it.
    const OmbPoint d = b - a;
    double t0 = 0, t1 = 1;
    // Each of these holds the edge (0 xmin, 1 xmax, 2 ymin, 3 ymax) that last raised t0 or lowered
    // t1; -1 means that end was not cut.
    int edge0 = -1, edge1 = -1;
    const double edges[4] = {xmin, xmax, ymin, ymax};
    const auto narrow = [&](int edge, double p, double q) {
        if (p == 0) return q >= 0;  // parallel to the edge: inside or out
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t, edge0 = edge;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t, edge1 = edge;
        }
        return true;
    };
    // Any edge that rules the segment out returns false and leaves a and b untouched.
    if (!(narrow(0, -d.x, a.x - xmin) && narrow(1, d.x, xmax - a.x) && narrow(2, -d.y, a.y - ymin) &&
          narrow(3, d.y, ymax - a.y)))
        return false;
    // Sets the cut coordinate exactly to the edge and clamps the other one, so rounding in start +
    // d * t cannot leave the point just outside.
    const auto onEdge = [&](OmbPoint p, int edge) {
        (edge < 2 ? p.x : p.y) = edges[edge];
        p.x = std::clamp(p.x, xmin, xmax);
        p.y = std::clamp(p.y, ymin, ymax);
        return p;
    };
    // b is computed from the original a, so a is copied before it can be overwritten.
    const OmbPoint start = a;
    if (edge1 >= 0) b = onEdge(start + d * t1, edge1);
    if (edge0 >= 0) a = onEdge(start + d * t0, edge0);
    return true;
}
