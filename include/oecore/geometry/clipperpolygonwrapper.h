// Polygon booleans and buffer zones, computed by the Clipper library on
// integer coordinates: each call scales its input about the centre of its
// bounds onto 50 bits, which keeps about 15 significant digits of the
// extent. Heights are not carried (results have z = 0); points that are not
// finite are left out.
#pragma once

#include <oecore/geometry/multigeometry.h>

enum class OmbPolygonOperation { Intersection, Union, Difference, Xor };

class OmbClipperPolygonWrapper {
public:
    OmbClipperPolygonWrapper() = delete;

    // The polygons of subject combined with those of clip (polygon and
    // multi-polygon geometries; other kinds contribute nothing), as polygons
    // with holes.
    static OmbRef<OmbMultiPolygonGeometry> combine(OmbPolygonOperation operation, const OmbGeometry& subject,
                                                   const OmbGeometry& clip);
    // Everything within distance of the geometry: round caps and joins, arcs
    // of segmentsPerCircle segments to the full circle. A negative distance
    // shrinks polygons.
    static OmbRef<OmbMultiPolygonGeometry> buffer(const OmbGeometry& geometry, double distance, int segmentsPerCircle);
};
