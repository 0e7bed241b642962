// Geometries from well-known binary (OGC WKB, with the Z and M variants of
// ISO WKB and of EWKB, and EWKB's SRID), as databases and GDAL/OGR hand
// them out: a point, line or polygon gives one geometry (a polygon's
// closing points dropped), multi kinds and collections one per part; empty
// points and lines give none.
#pragma once

#include <oecore/geometry/geometry.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// OmbXIOException naming the byte offset for bytes that are not WKB:
// truncated, an unknown type, a count the bytes cannot hold, nesting past
// 32 levels.
std::vector<OmbRef<OmbGeometry>> Omb_geometriesFromWkb(const std::uint8_t* data, std::size_t size);
