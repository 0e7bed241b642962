#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/geometry/clipperpolygonwrapper.h>
#include <oecore/geometry/geometryvisitor.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

// A number for a message: 1e+300, not three hundred digits.
OmbString shortest(double value) {
    OmbStringBuilder text;
    text << OmbFormat::real(value);
    return text.str();
}

bool finite(const OmbPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool ordinary(const OmbPoint& p) {
    return std::fabs(p.x) <= OmbClipperPolygonWrapper::largestCoordinate &&
           std::fabs(p.y) <= OmbClipperPolygonWrapper::largestCoordinate;
}

// Where the operands' coordinates lie: the bounds of their ordinary points,
// and whether some reach beyond (huge or infinite, as the corners of an
// infinite rectangle).
struct Extent {
    OmbRect bounds = OmbRect::invalid();
    bool reachesBeyond = false;

    void add(const OmbGeometry& geometry) {
        const OmbPointArrayFacade points = geometry.createPointArrayFacade();
        for (const OmbPointArrayFacade::Part& part : points.parts())
            for (std::size_t i = 0; i < part.size; ++i) {
                const OmbPoint& p = part.points[i];
                if (ordinary(p))
                    bounds.include(p);
                else if (!std::isnan(p.x) && !std::isnan(p.y))
                    reachesBeyond = true;
            }
    }
    // The range the computation works in: the ordinary bounds with room
    // around them (their own size and the margin on every side), so that
    // what reaches beyond is cut off well outside anything that matters.
    OmbRect workingRange(double margin) const {
        if (bounds.isInvalid()) {
            const double l = OmbClipperPolygonWrapper::largestCoordinate;
            return {-l, -l, l, l};
        }
        const double room = std::max({bounds.width(), bounds.height(), 1.0}) + std::fabs(margin);
        return {bounds.xmin - room, bounds.ymin - room, bounds.xmax + room, bounds.ymax + room};
    }
};

// One side of a ring clipped against a half plane (Sutherland-Hodgman), in
// long double so that the intersections of edges between the largest
// doubles still come out right.
template <class Inside, class Cut>
std::vector<OmbPoint> clipSide(const std::vector<OmbPoint>& ring, Inside inside, Cut cut) {
    std::vector<OmbPoint> out;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const OmbPoint& a = ring[i];
        const OmbPoint& b = ring[(i + 1) % ring.size()];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) out.push_back(cut(a, b));
    }
    return out;
}

// The ring cut to the rectangle; infinities count as the largest doubles.
OmbPointArray clipRing(const OmbPointArray& points, const OmbRect& r) {
    std::vector<OmbPoint> ring;
    constexpr double largest = std::numeric_limits<double>::max();
    for (const OmbPoint& p : points)
        if (!std::isnan(p.x) && !std::isnan(p.y))
            ring.emplace_back(std::clamp(p.x, -largest, largest), std::clamp(p.y, -largest, largest));
    const auto atX = [](double x) {
        return [x](const OmbPoint& a, const OmbPoint& b) {
            const long double t = ((long double)x - a.x) / ((long double)b.x - a.x);
            return OmbPoint(x, static_cast<double>(a.y + t * ((long double)b.y - a.y)));
        };
    };
    const auto atY = [](double y) {
        return [y](const OmbPoint& a, const OmbPoint& b) {
            const long double t = ((long double)y - a.y) / ((long double)b.y - a.y);
            return OmbPoint(static_cast<double>(a.x + t * ((long double)b.x - a.x)), y);
        };
    };
    ring = clipSide(
        ring, [&](const OmbPoint& p) { return p.x >= r.xmin; }, atX(r.xmin));
    ring = clipSide(
        ring, [&](const OmbPoint& p) { return p.x <= r.xmax; }, atX(r.xmax));
    ring = clipSide(
        ring, [&](const OmbPoint& p) { return p.y >= r.ymin; }, atY(r.ymin));
    ring = clipSide(
        ring, [&](const OmbPoint& p) { return p.y <= r.ymax; }, atY(r.ymax));
    OmbPointArray out;
    out.reserve(ring.size());
    for (const OmbPoint& p : ring) out.push_back(p);
    return out;
}

// Doubles to Clipper's integers within the working range: rings that
// reach beyond it are cut to it first.
class Converter {
public:
    // Without coordinates beyond, the scale spans just the input (and the
    // margin), as fine as it can be; with them, the working range.
    Converter(const Extent& extent, double margin)
        : range_(extent.workingRange(margin)),
          cut_(extent.reachesBeyond),
          scale_(cut_ ? range_ : extent.bounds, cut_ ? 0 : margin) {}
    Path ring(const OmbPointArray& points) const { return pathOf(cut_ ? clipRing(points, range_) : points); }
    // Lines and points are buffered whole: a part of them cut off would
    // change the answer, so one reaching beyond is refused.
    Path line(const OmbPointArray& points) const {
        for (const OmbPoint& p : points)
            if (finite(p) && !ordinary(p))
                OMB_THROW(RangeError, shortest(std::max(std::fabs(p.x), std::fabs(p.y))),
                          "a coordinate of a line or point to buffer", "at most 1e15 in size");
        return pathOf(points);
    }
    const Scale& scale() const noexcept { return scale_; }

private:
    Path pathOf(const OmbPointArray& points) const {
        Path path;
        path.reserve(points.size());
        for (const OmbPoint& p : points)
            if (finite(p)) path.push_back(scale_.toClipper(p));
        return path;
    }

    OmbRect range_;
    bool cut_;
    Scale scale_;
};

// The rings of every polygon in the geometry: outlines turning one way,
// holes the other, as Clipper's offsetting expects.
void addPolygonRings(const OmbGeometry& geometry, const Converter& converter, Paths& rings) {
    struct Collector : OmbGeometryVisitor {
        const Converter& converter;
        Paths& rings;
        Collector(const Converter& c, Paths& r) : converter(c), rings(r) {}
        void visit(const OmbPolygonGeometry& polygon) override {
            for (std::size_t i = 0; i < polygon.ringCount(); ++i) {
                Path ring = converter.ring(polygon.points(i));
                if (ring.size() < 3) continue;
                if (ClipperLib::Orientation(ring) != (i == 0)) ClipperLib::ReversePath(ring);
                rings.push_back(std::move(ring));
            }
        }
        using OmbGeometryVisitor::visit;
    } collector(converter, rings);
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
    Extent extent;
    extent.add(subject);
    extent.add(clip);
    const Converter converter(extent, 0);
    Paths subjectRings, clipRings;
    addPolygonRings(subject, converter, subjectRings);
    addPolygonRings(clip, converter, clipRings);
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subjectRings, ClipperLib::ptSubject, true);
    clipper.AddPaths(clipRings, ClipperLib::ptClip, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(clipTypeOf(operation), tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return polygonsOf(tree, converter.scale());
}

OmbRef<OmbMultiPolygonGeometry> OmbClipperPolygonWrapper::buffer(const OmbGeometry& geometry, double distance,
                                                                 int segmentsPerCircle, OmbBufferEnd ends) {
    if (!std::isfinite(distance) || std::fabs(distance) > largestCoordinate)
        OMB_THROW(RangeError, shortest(distance), "the distance of a buffer zone", "a finite number of at most 1e15");
    Extent extent;
    extent.add(geometry);
    const Converter converter(extent, distance);
    const double delta = converter.scale().length(distance);
    const int segments = std::clamp(segmentsPerCircle, 4, maximumSegmentsPerCircle);
    ClipperLib::ClipperOffset offset(2.0, std::fabs(delta) * (1 - std::cos(M_PI / segments)));
    Paths rings;
    addPolygonRings(geometry, converter, rings);
    offset.AddPaths(rings, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    // Lines and points with the ends asked for, closed lines as loops.
    const ClipperLib::EndType lineEnd = ends == OmbBufferEnd::Flat     ? ClipperLib::etOpenButt
                                        : ends == OmbBufferEnd::Square ? ClipperLib::etOpenSquare
                                                                       : ClipperLib::etOpenRound;
    const ClipperLib::EndType pointEnd =
        ends == OmbBufferEnd::Square ? ClipperLib::etOpenSquare : ClipperLib::etOpenRound;
    struct Collector : OmbGeometryVisitor {
        const Converter& converter;
        ClipperLib::ClipperOffset& offset;
        ClipperLib::EndType lineEnd, pointEnd;
        Collector(const Converter& c, ClipperLib::ClipperOffset& o, ClipperLib::EndType l, ClipperLib::EndType p)
            : converter(c), offset(o), lineEnd(l), pointEnd(p) {}
        void visit(const OmbLineGeometry& line) override {
            offset.AddPath(converter.line(line.points()), ClipperLib::jtRound,
                           line.closed() ? ClipperLib::etClosedLine : lineEnd);
        }
        void visit(const OmbPointGeometry& point) override {
            offset.AddPath(converter.line(OmbPointArray{point.point()}), ClipperLib::jtRound, pointEnd);
        }
        using OmbGeometryVisitor::visit;
    } collector(converter, offset, lineEnd, pointEnd);
    geometry.applyVisitor(collector);
    ClipperLib::PolyTree tree;
    offset.Execute(tree, delta);
    return polygonsOf(tree, converter.scale());
}
