// The binary feature archive: one feature to a stream and back, for caches
// and files of features. All numbers little-endian:
//
//   feature    = "OMBF" | version u8 (1) | flags u8 | goid u64 | geometry
//                [| attributes]
//     flags: bit 0 the attributes follow, bit 1 the feature was read-only
//   geometry   = type u8 (OmbGeometry::GeometryType) | body
//     Point    = x f64 | y f64 | z f64
//     Line     = closed u8 | points
//     Polygon  = mayHaveLongEdges u8 | rings u32 | points for each ring
//     Mesh     = points | indices u32 | u32 for each index
//   points     = count u32 | x f64 | y f64 | z f64 for each point
//   attributes = count u32 | key text | type u8 (OmbAttributeSetType) | value
//     for each attribute; values: int64 i64, atom text, double f64,
//     String text, bool u8
//   text       = length u32 | UTF-8 bytes
//
// The data set id and the coordinate reference system are not stored: the
// reader supplies them. Raster geometries, and the multi kinds a feature
// never carries, are not archived.
#pragma once

#include <oecore/geometry/feature.h>

#include <iosfwd>

enum class OmbFeatureSaveMode { WithAttributes = 0, GeometryOnly = 1 };

// Writes the feature; OmbXFeatureArchiveWriteError for a geometry the
// archive does not hold or a stream that fails.
void Omb_saveFeature(const OmbFeature& feature, std::ostream& out, OmbFeatureSaveMode mode);
// Reads one feature in crs with data set id dsid, read-only when it was
// saved so; OmbXStreamError, naming what is wrong, for anything that is not
// a whole archived feature.
OmbRef<OmbFeature> Omb_featureFromStream(std::istream& in, const OmbRef<OmbCrs>& crs, std::uint64_t dsid);
