// OmbClipByRect: the parts of geometries inside a rectangle.
//
// Lines become the pieces inside (each cut end exactly on the edge that cut
// it, so the pieces keep exactly the length that was inside); polygons are
// cut ring by ring against the four edges (Sutherland-Hodgman), holes and
// all, so corners of the rectangle inside a polygon become its corners and
// the area is that of the intersection. A polygon that leaves and re-enters
// the rectangle stays one polygon whose outline runs along the edge between.
// Points are kept or dropped; mesh and raster geometries are kept whole
// when they reach the rectangle. Geometries wholly inside are passed on
// unchanged, not copied.
#pragma once

#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/polygongeometry.h>

class OmbClipByRect : public OmbGeometryVisitor {
public:
    explicit OmbClipByRect(const OmbRect& rect) : rect_(rect) {}

    // The pieces of every geometry visited so far, and whether anything was
    // cut off.
    const std::vector<OmbRef<OmbGeometry>>& pieces() const noexcept { return pieces_; }
    bool clipped() const noexcept { return clipped_; }
    // Clears pieces and the clipped mark for the next geometry.
    void reset();

    void visit(const OmbPointGeometry& point) override;
    void visit(const OmbLineGeometry& line) override;
    void visit(const OmbPolygonGeometry& polygon) override;
    void visit(const OmbMeshGeometry& mesh) override;
    void visit(const OmbRasterGeometry& raster) override;
    using OmbGeometryVisitor::visit;

    // The building blocks, for callers with bare coordinates: the pieces of
    // a line inside the rectangle, and a ring cut to it (empty when nothing
    // of it is left).
    static std::vector<OmbPointArray> clipLine(const OmbPointArray& line, bool closed, const OmbRect& rect);
    static OmbPointArray clipRing(const OmbPointArray& ring, const OmbRect& rect);

private:
    // Whole, nothing, or neither (false: the caller cuts).
    bool keptOrDropped(const OmbGeometry& geometry);

    OmbRect rect_;
    std::vector<OmbRef<OmbGeometry>> pieces_;
    bool clipped_ = false;
};
