/*
 * Clips geometries to a rectangle as a geometry visitor. Each visit adds to pieces_ either the
 * visited geometry itself, when the rectangle covers its bounds, or newly built cut pieces.
 * clipped_ is set whenever something was not wholly inside. Lines are cut segment by segment into
 * open pieces, and polygon rings are cut against the four edges in turn. Points, meshes and
 * rasters are never cut: they are kept whole or dropped. reset clears both members so the visitor
 * can be reused.
 */
#include <oecore/geometry/clipbyrect.h>
#include <oecore/geometry/meshgeometry.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/rastergeometry.h>

#include <cmath>

namespace {

// One edge of the rectangle as a half-plane: the coordinate (x or y) kept
// on the side given by sign, sign * (coordinate - value) >= 0.
struct Edge {
    bool alongX;
    double value;
    // +1 keeps coordinates at or above value (xmin, ymin). -1 keeps those at or below (xmax,
    // ymax).
    double sign;

    double of(const OmbPoint& p) const { return alongX ? p.x : p.y; }
    bool keeps(const OmbPoint& p) const { return sign * (of(p) - value) >= 0; }
    // Where a-b crosses the edge, exactly on it.
    OmbPoint crossing(const OmbPoint& a, const OmbPoint& b) const {
        // Called only when a and b lie on opposite sides, so the denominator is never zero.
        const double t = (value - of(a)) / (of(b) - of(a));
        // The interpolated point then has its edge coordinate set to value, so rounding cannot
        // leave it just outside.
        OmbPoint p = a + (b - a) * t;
        (alongX ? p.x : p.y) = value;
        return p;
    }
};

// One clipping pass over every edge a to b, including the closing edge: inside vertices are kept,
// and a crossing is added where an edge crosses. A square with one corner outside comes out with 5
// points.
OmbPointArray clipRingAt(const OmbPointArray& ring, const Edge& edge) {
    OmbPointArray out;
    const std::size_t n = ring.size();
    out.reserve(n + 4);
    for (std::size_t i = 0; i < n; ++i) {
        const OmbPoint& a = ring[i];
        const OmbPoint& b = ring[(i + 1) % n];
        const bool aIn = edge.keeps(a), bIn = edge.keeps(b);
        if (aIn) out.push_back(a);
        if (aIn != bIn) out.push_back(edge.crossing(a, b));
    }
    return out;
}

// Shoelace formula for twice the signed area. j trails i and starts at the last point, so the
// closing edge counts. clipRing calls it only on rings with at least 3 points.
double twiceArea(const OmbPointArray& ring) {
    double twice = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        twice += (ring[j].x + ring[i].x) * (ring[j].y - ring[i].y);
    return twice;
}

template <class T>
OmbRef<OmbGeometry> shared(const T& geometry) {
    // Wraps the visited geometry itself without copying. OmbFeature::clipByRect recognises it by
    // pointer equality.
    return OmbRef<OmbGeometry>(const_cast<T*>(&geometry));
}

}  // namespace

void OmbClipByRect::reset() {
    pieces_.clear();
    clipped_ = false;
}

bool OmbClipByRect::keptOrDropped(const OmbGeometry& geometry) {
    const OmbRect bounds = geometry.bounds();
    // Invalid bounds, as on an empty geometry, drop it without adding a piece and without setting
    // clipped_.
    if (bounds.isInvalid()) return true;
    if (rect_.covers(bounds)) {
        pieces_.push_back(shared(geometry));
        return true;
    }
    clipped_ = true;
    // true means the geometry is dropped with no overlap. false tells the caller it overlaps
    // partly and must be cut.
    return !rect_.overlap(bounds);
}

// A point cannot be partly inside, so it is only ever kept or dropped.
void OmbClipByRect::visit(const OmbPointGeometry& point) { keptOrDropped(point); }

void OmbClipByRect::visit(const OmbLineGeometry& line) {
    if (keptOrDropped(line)) return;
    for (const OmbPointArray& piece : clipLine(line.points(), line.closed(), rect_))
        pieces_.emplace_back(new OmbLineGeometry(piece));
}

void OmbClipByRect::visit(const OmbPolygonGeometry& polygon) {
    if (keptOrDropped(polygon)) return;
    OmbPolygonGeometry::Rings rings;
    for (const OmbRef<OmbLineGeometry>& ring : polygon.rings()) {
        const OmbPointArray cut = clipRing(ring->points(), rect_);
        if (cut.empty()) {
            // Without its outline, nothing of the polygon is left.
            if (rings.empty()) return;
            continue;
        }
        rings.emplace_back(new OmbLineGeometry(cut));
    }
    const OmbRef<OmbPolygonGeometry> piece(new OmbPolygonGeometry(rings));
    // Its new edges along the rectangle may be long.
    piece->mayHaveLongEdges(true);
    // A rectangle wholly inside a hole leaves an outline the hole cancels.
    if (piece->area() > 0) pieces_.push_back(piece);
}

void OmbClipByRect::visit(const OmbMeshGeometry& mesh) {
    // Partly overlapping meshes and rasters are kept whole, not cut.
    if (!keptOrDropped(mesh)) pieces_.push_back(shared(mesh));
}

void OmbClipByRect::visit(const OmbRasterGeometry& raster) {
    if (!keptOrDropped(raster)) pieces_.push_back(shared(raster));
}

std::vector<OmbPointArray> OmbClipByRect::clipLine(const OmbPointArray& line, bool closed, const OmbRect& rect) {
    std::vector<OmbPointArray> pieces;
    const std::size_t n = line.size();
    // A closed line also has the segment from its last point back to its first. Fewer than 2
    // points give no segments.
    const std::size_t segments = n < 2 ? 0 : closed ? n : n - 1;
    bool open = false;  // the last piece goes on with the next segment
    for (std::size_t i = 0; i < segments; ++i) {
        OmbPoint a = line[i], b = line[(i + 1) % n];
        const OmbPoint end = b;
        // clipSegment moves a and b onto the rectangle. false means the segment misses it.
        if (!rect.clipSegment(a, b)) {
            open = false;
            continue;
        }
        // A new piece starts when the previous segment was cut at its end or did not end where
        // this one starts.
        if (!open || !(a == pieces.back().back())) {
            pieces.emplace_back();
            pieces.back().push_back(a);
        }
        pieces.back().push_back(b);
        // The piece stays open only if b was not moved, meaning the segment ended inside.
        open = b == end;
    }
    // A closed line cut open: its last piece runs on into its first.
    if (closed && pieces.size() > 1 && open && pieces.front().front() == pieces.back().back()) {
        OmbPointArray& last = pieces.back();
        const OmbPointArray& first = pieces.front();
        // Starts at 1 because the first point of the first piece equals the last point already
        // there.
        for (std::size_t i = 1; i < first.size(); ++i) last.push_back(first[i]);
        pieces.erase(pieces.begin());
    }
    return pieces;
}

OmbPointArray OmbClipByRect::clipRing(const OmbPointArray& ring, const OmbRect& rect) {
    OmbPointArray cut = ring;
    for (const Edge& edge :
         {Edge{true, rect.xmin, 1}, Edge{true, rect.xmax, -1}, Edge{false, rect.ymin, 1}, Edge{false, rect.ymax, -1}}) {
        // Once nothing is left, further edges cannot add anything.
        if (cut.empty()) break;
        cut = clipRingAt(cut, edge);
    }
    // Fewer than 3 points, or zero or NaN area (a ring flattened onto the border), counts as cut
    // away.
    if (cut.size() < 3 || !(std::fabs(twiceArea(cut)) > 0)) return {};
    return cut;
}
