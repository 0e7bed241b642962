/*
 * Turns each vector feature from the input into buffer-zone polygons. doPrepare empties the piece
 * queue and prepares the input. doGet first serves queued pieces; otherwise it reads input
 * features, buffers each by the distance from distanceFor, and starts the queue with one feature
 * per polygon of the zone.
 */
#include "bufferzoneop.h"

#include <oecore/geometry/polygongeometry.h>

OMB_DEFINE_ENGINE_CLASS(OmbBufferZoneOp, OmbUnaryOp, "BufferZoneOperator", 2)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbBufferZoneOp)

OMB_DESCRIBE_CLASS(OmbBufferZoneOp) {
    using B = OmbBufferZoneOp;
    d.property<double>(
        "Distance", [](const B& b) { return b.distance; }, [](B& b, double v) { b.distance = v; }, 0.0);
    d.property<OmbBufferDistanceUnit>(
        "DistanceUnit", [](const B& b) { return b.distanceUnit; },
        [](B& b, OmbBufferDistanceUnit v) { b.distanceUnit = v; }, OmbBufferDistanceUnit::Meters);
    d.property<OmbBufferEnd>(
        "Ends", [](const B& b) { return b.ends; }, [](B& b, OmbBufferEnd v) { b.ends = v; }, OmbBufferEnd::Round);
    d.property<int>(
        "SegmentsPerCircle", [](const B& b) { return b.segmentsPerCircle; },
        [](B& b, int v) { b.segmentsPerCircle = v; }, 32);
}

void OmbBufferZoneOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                                const OmbEngineObject*) {
    // Without this, pieces left from an earlier request would be returned first.
    pieces_.clear();
    requiredInput().prepare(layerInfo, ids, this);
}

double OmbBufferZoneOp::distanceFor(const OmbFeature& feature) const {
    // Pixel distances scale by the request's horizontal units per pixel.
    if (distanceUnit == OmbBufferDistanceUnit::Pixels) return distance * layerInfo()->unitsPerPixelX;
    const OmbRef<OmbCrs>& crs = feature.crs();
    if (!crs) return distance;
    double mx = 0, my = 0;
    // The negated comparisons also catch NaN; in that case, or when metersXY fails, the system's
    // nominal metres per unit are used.
    if (!crs->metersXY(feature.bounds().center(), mx, my) || !(mx > 0) || !(my > 0)) crs->nominalMetersXY(mx, my);
    // Divides by the mean of the two scales: 100 m at 50 m per unit in both x and y gives 100 * 2
    // / 100 = 2 units.
    return distance * 2 / (mx + my);
}

bool OmbBufferZoneOp::doGet(OmbGeoHolder& holder, const OmbEngineObject*) {
    if (pieces_.next(holder)) return true;
    while (requiredInput().get(holder, this)) {
        const OmbRef<OmbFeature> feature = holder.geoReadOnly();
        // Missing, raster and mesh features are skipped without output.
        if (!feature || feature->isRaster() || feature->isMesh()) continue;
        const OmbRef<OmbMultiPolygonGeometry> zone =
            OmbClipperPolygonWrapper::buffer(*feature->geometry(), distanceFor(*feature), segmentsPerCircle, ends);
        std::vector<OmbRef<OmbFeature>> parts;
        // Each polygon of the zone becomes its own feature with a cloned geometry, a clone of the
        // source's attributes and the source's id; when start returns false the loop reads the
        // next input feature.
        for (std::size_t i = 0; i < zone->size(); ++i)
            parts.emplace_back(new OmbFeature(OmbRef<OmbGeometry>(zone->get(i)->clone()), feature->crs(),
                                              OmbRef<OmbAttributeSet>(feature->attributes()->clone()), feature->id()));
        if (pieces_.start(holder, parts)) return true;
    }
    return false;
}
