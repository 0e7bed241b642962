/*
 * Computes insert positions, each a point, a direction, a segment index and a fraction along that
 * segment, where symbols or labels go on a geometry. Omb_insertPositions either takes the bounds'
 * centre or calls collect. collect sends points, lines and a polygon's ring 0 onward and recurses
 * into multi-geometries. Lines and rings reach onLine, which picks positions by the OmbRepeat
 * mode: every node, one node by index, fixed intervals, evenly spread, or else the midpoint. All
 * results are appended to one vector.
 */
#include <oecore/geometry/linegeometry.h>
#include <oecore/geometry/multigeometry.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/polygongeometry.h>
#include <oecore/vis/insertpos.h>

#include <algorithm>
#include <cmath>

namespace {

// The segment's angle less a quarter turn: (0,0) to (1,0) gives -π/2, and (0,0) to (0,1) gives 0.
double directionOf(const OmbPoint& a, const OmbPoint& b) { return std::atan2(b.y - a.y, b.x - a.x) - M_PI / 2; }

// The line's nodes, the first repeated at the end when it is closed.
std::vector<OmbPoint> nodesOf(const OmbPointArray& points, bool closed) {
    std::vector<OmbPoint> nodes(points.begin(), points.end());
    // Only closed lines of three or more points get the closing node, so a closed two-point line
    // is walked once.
    if (closed && nodes.size() > 2) nodes.push_back(nodes.front());
    return nodes;
}

// The position a distance along the line.
OmbInsertPos along(const std::vector<OmbPoint>& nodes, double distance) {
    // Returns on the first segment where the walked length reaches distance, or on the last one.
    // For nodes (0,0),(3,0),(3,4) and distance 5, the first segment ends at 3, then t = (5-3)/4 =
    // 0.5 gives (3,2) on segment 1. Clamping puts distances past either end onto the end nodes.
    double walked = 0;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const double length = std::hypot(nodes[i].x - nodes[i - 1].x, nodes[i].y - nodes[i - 1].y);
        if (walked + length >= distance || i + 1 == nodes.size()) {
            // A zero-length segment yields its start node rather than dividing by zero.
            const double t = length > 0 ? std::clamp((distance - walked) / length, 0.0, 1.0) : 0;
            return {{nodes[i - 1].x + t * (nodes[i].x - nodes[i - 1].x),
                     nodes[i - 1].y + t * (nodes[i].y - nodes[i - 1].y)},
                    directionOf(nodes[i - 1], nodes[i]),
                    i - 1,
                    t};
        }
        walked += length;
    }
    // Reached only with fewer than two nodes, which leave the loop without a segment.
    return {nodes.empty() ? OmbPoint() : nodes.front(), OmbInsertPos::noDirection, 0, 0};
}

double lengthOf(const std::vector<OmbPoint>& nodes) {
    double length = 0;
    for (std::size_t i = 1; i < nodes.size(); ++i)
        length += std::hypot(nodes[i].x - nodes[i - 1].x, nodes[i].y - nodes[i - 1].y);
    return length;
}

void onLine(const OmbPointArray& points, bool closed, OmbRepeat repeat, double at, std::vector<OmbInsertPos>& out) {
    const std::vector<OmbPoint> nodes = nodesOf(points, closed);
    // A single node yields a position with just its point.
    if (nodes.size() < 2) {
        if (!nodes.empty()) out.push_back({nodes.front()});
        return;
    }
    const double length = lengthOf(nodes);
    switch (repeat) {
        case OmbRepeat::Nodes: {
            // A closed ring leaves out its repeated closing node, so each corner appears once.
            const std::size_t count = closed && nodes.size() > 3 ? nodes.size() - 1 : nodes.size();
            for (std::size_t i = 0; i < count; ++i) {
                // The last node takes the segment before it, with fraction 1.
                const std::size_t s = i + 1 < nodes.size() ? i : i - 1;
                double direction = directionOf(nodes[s], nodes[s + 1]);
                if (i == 0 && closed && nodes.size() > 3) {
                    // Between the closing segment and the first.
                    const double before = directionOf(nodes[nodes.size() - 2], nodes[0]);
                    // The two directions are averaged as unit vectors to avoid the jump at ±π:
                    // before 0 and direction π/2 give atan2(1,1) = π/4.
                    direction =
                        std::atan2(std::sin(before) + std::sin(direction), std::cos(before) + std::cos(direction));
                }
                out.push_back({nodes[i], direction, s, i == s ? 0.0 : 1.0});
            }
            return;
        }
        case OmbRepeat::Node: {
            const double n = double(nodes.size());
            // A negative index counts from the end: with 5 nodes, -1 gives 4 and -10 gives 0. A
            // fraction lies between nodes, so 1.5 is halfway along segment 1.
            double index = at < 0 ? std::max(0.0, n + at) : at;
            index = std::min(index, n - 1);
            const auto whole = std::size_t(std::floor(index));
            const double fraction = index - double(whole);
            // Like the Nodes case, the last node borrows the segment before it, at t = 1.
            const std::size_t s = whole + 1 < nodes.size() ? whole : whole - 1;
            const OmbPoint& a = nodes[s];
            const OmbPoint& b = nodes[s + 1];
            const double t = whole == s ? fraction : 1.0;
            out.push_back({{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, directionOf(a, b), s, t});
            return;
        }
        case OmbRepeat::Interval:
            if (!(at > 0)) break;
            // Starts half an interval in, so for length 10 and interval 4 the positions fall at 2,
            // 6 and 10. An interval that is zero, negative or NaN falls through to the midpoint,
            // and the count is capped at 100000.
            for (double d = at / 2; d <= length && out.size() < 100000; d += at) out.push_back(along(nodes, d));
            return;
        case OmbRepeat::Distributed: {
            if (!(at > 0) || length < at) break;
            // The line is cut into floor(length / at) equal parts, each marked at its centre:
            // length 10 and at 3 give 10/6, 5 and 25/3. A line shorter than at gets only the
            // midpoint.
            const double count = std::min(std::floor(length / at), 100000.0);
            for (double i = 0; i < count; ++i) out.push_back(along(nodes, (i + 0.5) * length / count));
            return;
        }
        case OmbRepeat::No:
        case OmbRepeat::FarthestAtDirection: break;
    }
    // The midpoint serves the No and FarthestAtDirection modes and the rejected Interval and
    // Distributed cases.
    out.push_back(along(nodes, length / 2));
}

void collect(const OmbGeometry& geometry, OmbRepeat repeat, double at, std::vector<OmbInsertPos>& out);

// Each part of a multi-geometry of kind M; false for another kind.
template <class M>
bool collectParts(const OmbGeometry& geometry, OmbRepeat repeat, double at, std::vector<OmbInsertPos>& out) {
    const auto* multi = dynamic_cast<const M*>(&geometry);
    if (!multi) return false;
    for (std::size_t i = 0; i < multi->size(); ++i)
        if (multi->get(i)) collect(*multi->get(i), repeat, at, out);
    return true;
}

void collect(const OmbGeometry& geometry, OmbRepeat repeat, double at, std::vector<OmbInsertPos>& out) {
    if (const auto* point = dynamic_cast<const OmbPointGeometry*>(&geometry)) {
        out.push_back({point->point()});
    } else if (const auto* line = dynamic_cast<const OmbLineGeometry*>(&geometry)) {
        onLine(line->points(), line->closed(), repeat, at, out);
    } else if (const auto* polygon = dynamic_cast<const OmbPolygonGeometry*>(&geometry)) {
        // Only ring 0 is used, always as a closed line; a polygon with no rings adds nothing.
        if (polygon->ringCount() > 0) onLine(polygon->points(0), true, repeat, at, out);
    } else {
        // The multi kinds are tried in this order and the first match wins; any other geometry
        // adds no positions.
        collectParts<OmbMultiPointGeometry>(geometry, repeat, at, out) ||
            collectParts<OmbMultiLineGeometry>(geometry, repeat, at, out) ||
            collectParts<OmbMultiPolygonGeometry>(geometry, repeat, at, out) ||
            collectParts<OmbMultiGeometry>(geometry, repeat, at, out);
    }
}

}  // namespace

std::vector<OmbInsertPos> Omb_insertPositions(const OmbGeometry& geometry, OmbRepeat repeat, double at, bool atCenter) {
    std::vector<OmbInsertPos> positions;
    // In centre mode repeat and at are ignored, and invalid bounds give an empty result.
    if (atCenter) {
        const OmbRect box = geometry.bounds();
        if (!box.isInvalid()) positions.push_back({box.center()});
        return positions;
    }
    collect(geometry, repeat, at, positions);
    return positions;
}
