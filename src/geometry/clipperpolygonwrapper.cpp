#include <oecore/geometry/clipperpolygonwrapper.h>
#include <oecore/geometry/geometryvisitor.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Doubles onto Clipper's integers and back: about the centre of everything
// involved, scaled so that the largest distance from it takes 50 bits.
class Scale {
public:
    Scale(OmbRect bounds, double margin) {
        if (bounds.isInvalid()) bounds = OmbRect();
        centre_ = bounds.center();
        const double half = std::max(bounds.width(), bounds.height()) / 2 + std::fabs(margin);
        factor_ = half > 0 && std::isfinite(half) ? std::ldexp(1.0, 50) / half : 1.0;
    }
    IntPoint toClipper(const OmbPoint& p) const {
        return {static_cast<cInt>(std::llround((p.x - centre_.x) * factor_)),
                static_cast<cInt>(std::llround((p.y - centre_.y) * factor_))};
    }
    OmbPoint fromClipper(const IntPoint& p) const {
        return {static_cast<double>(p.X) / factor_ + centre_.x, static_cast<double>(p.Y) / factor_ + centre_.y};
    }
    double length(double d) const { return d * factor_; }

private:
    OmbPoint centre_;
    double factor_;
};

bool finite(const OmbPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

OmbRect finiteBounds(const OmbGeometry& geometry) {
    OmbRect r = OmbRect::invalid();
    const OmbPointArrayFacade points = geometry.createPointArrayFacade();
    for (const OmbPointArrayFacade::Part& part : points.parts())
        for (std::size_t i = 0; i < part.size; ++i)
            if (finite(part.points[i])) r.include(part.points[i]);
    return r;
}

Path pathOf(const OmbPointArray& points, const Scale& scale) {
    Path path;
    path.reserve(points.size());
    for (const OmbPoint& p : points)
        if (finite(p)) path.push_back(scale.toClipper(p));
    return path;
}

// The rings of every polygon in the geometry: outlines turning one way,
// holes the other, as Clipper's offsetting expects.
void addPolygonRings(const OmbGeometry& geometry, const Scale& scale, Paths& rings) {
    struct Collector : OmbGeometryVisitor {
        const Scale& scale;
        Paths& rings;
        Collector(const Scale& s, Paths& r) : scale(s), rings(r) {}
        void visit(const OmbPolygonGeometry& polygon) override {
            for (std::size_t i = 0; i < polygon.ringCount(); ++i) {
                Path ring = pathOf(polygon.points(i), scale);
                if (ring.size() < 3) continue;
                if (ClipperLib::Orientation(ring) != (i == 0)) ClipperLib::ReversePath(ring);
                rings.push_back(std::move(ring));
            }
        }
        using OmbGeometryVisitor::visit;
    } collector(scale, rings);
    geometry.applyVisitor(collector);
}

// Outer contours with their holes become polygons; islands inside holes
// become polygons of their own.
void addPolygons(const ClipperLib::PolyNode& node, const Scale& scale, OmbMultiPolygonGeometry& out) {
    const auto ringOf = [&scale](const Path& path) {
        OmbPointArray ring;
        ring.reserve(path.size());
        for (const IntPoint& p : path) ring.push_back(scale.fromClipper(p));
        return ring;
    };
    for (const ClipperLib::PolyNode* outer : node.Childs) {
        std::vector<OmbPointArray> rings{ringOf(outer->Contour)};
        for (const ClipperLib::PolyNode* hole : outer->Childs) {
            rings.push_back(ringOf(hole->Contour));
            addPolygons(*hole, scale, out);
        }
        out.add(OmbRef<OmbPolygonGeometry>(new OmbPolygonGeometry(rings)));
    }
}

OmbRef<OmbMultiPolygonGeometry> polygonsOf(const ClipperLib::PolyTree& tree, const Scale& scale) {
    OmbRef<OmbMultiPolygonGeometry> out(new OmbMultiPolygonGeometry);
    addPolygons(tree, scale, *out);
    return out;
}

ClipperLib::ClipType clipTypeOf(OmbPolygonOperation operation) {
    switch (operation) {
        case OmbPolygonOperation::Intersection: return ClipperLib::ctIntersection;
        case OmbPolygonOperation::Union: return ClipperLib::ctUnion;
        case OmbPolygonOperation::Difference: return ClipperLib::ctDifference;
        case OmbPolygonOperation::Xor: return ClipperLib::ctXor;
    }
    return ClipperLib::ctIntersection;
}

}  // namespace

OmbRef<OmbMultiPolygonGeometry> OmbClipperPolygonWrapper::combine(OmbPolygonOperation operation,
                                                                  const OmbGeometry& subject, const OmbGeometry& clip) {
    OmbRect bounds = finiteBounds(subject);
    bounds.bounds(finiteBounds(clip));
    const Scale scale(bounds, 0);
    Paths subjectRings, clipRings;
    addPolygonRings(subject, scale, subjectRings);
    addPolygonRings(clip, scale, clipRings);
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subjectRings, ClipperLib::ptSubject, true);
    clipper.AddPaths(clipRings, ClipperLib::ptClip, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(clipTypeOf(operation), tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return polygonsOf(tree, scale);
}

OmbRef<OmbMultiPolygonGeometry> OmbClipperPolygonWrapper::buffer(const OmbGeometry& geometry, double distance,
                                                                 int segmentsPerCircle) {
    const Scale scale(finiteBounds(geometry), distance);
    const double delta = scale.length(distance);
    const int segments = std::max(segmentsPerCircle, 4);
    ClipperLib::ClipperOffset offset(2.0, std::fabs(delta) * (1 - std::cos(M_PI / segments)));
    Paths rings;
    addPolygonRings(geometry, scale, rings);
    offset.AddPaths(rings, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    // Lines and points: round ends, closed lines as loops.
    struct Collector : OmbGeometryVisitor {
        const Scale& scale;
        ClipperLib::ClipperOffset& offset;
        Collector(const Scale& s, ClipperLib::ClipperOffset& o) : scale(s), offset(o) {}
        void visit(const OmbLineGeometry& line) override {
            offset.AddPath(pathOf(line.points(), scale), ClipperLib::jtRound,
                           line.closed() ? ClipperLib::etClosedLine : ClipperLib::etOpenRound);
        }
        void visit(const OmbPointGeometry& point) override {
            if (finite(point.point()))
                offset.AddPath(Path{scale.toClipper(point.point())}, ClipperLib::jtRound, ClipperLib::etOpenRound);
        }
        using OmbGeometryVisitor::visit;
    } collector(scale, offset);
    geometry.applyVisitor(collector);
    ClipperLib::PolyTree tree;
    if (std::isfinite(delta)) offset.Execute(tree, delta);
    return polygonsOf(tree, scale);
}
