// Polygon booleans and buffer zones, computed by the Clipper library on
// integer coordinates: each call scales its input about the centre of its
// bounds onto 50 bits, which keeps about 15 significant digits of the
// extent. Heights are not carried (results have z = 0); points that are not
// numbers are left out.
//
// Coordinates beyond largestCoordinate in size (huge or infinite, such as the
// corners of OmbRect::infinite()) reach out of the working range: polygons
// are cut to the bounds of the ordinary coordinates enlarged by their own
// size (and a buffer's distance) on every side, so an intersection with an
// infinite rectangle is exact and a union is bounded there.
#pragma once

#include <oecore/geometry/multigeometry.h>

enum class OmbPolygonOperation { Intersection, Union, Difference, Xor };
// How a buffer zone ends at the open ends of lines: a half circle, cut off
// square at the end, or a square reaching distance past it.
enum class OmbBufferEnd { Round, Flat, Square };

class OmbClipperPolygonWrapper {
public:
    OmbClipperPolygonWrapper() = delete;

    static constexpr double largestCoordinate = 1e15;
    // Finer arcs add nothing visible and cost time and memory without end.
    static constexpr int maximumSegmentsPerCircle = 3600;

    // The polygons of subject combined with those of clip (polygon and
    // multi-polygon geometries; other kinds contribute nothing), as polygons
    // with holes.
    static OmbRef<OmbMultiPolygonGeometry> combine(OmbPolygonOperation operation, const OmbGeometry& subject,
                                                   const OmbGeometry& clip);
    // Everything within distance of the geometry: round joins, ends as asked
    // (points are round unless Square), arcs
    // of segmentsPerCircle segments to the full circle (4 to
    // maximumSegmentsPerCircle; others are brought into that range). A
    // negative distance shrinks polygons; a distance that is not finite or
    // beyond largestCoordinate raises OmbXRangeError, and so do points and
    // lines reaching beyond it (polygons are cut as above).
    static OmbRef<OmbMultiPolygonGeometry> buffer(const OmbGeometry& geometry, double distance, int segmentsPerCircle,
                                                  OmbBufferEnd ends = OmbBufferEnd::Round);
};
