// OmbProjectParams: how features are carried into another coordinate
// reference system. Edges longer than the maximum edge length (metres, on
// the source system's nominal scale) are split into equal pieces first, so
// that their image follows the curve a straight edge becomes; which edges
// that applies to is set by edgesToSegmentize.
#pragma once

#include <oecore/attr/visenums.h>
#include <oecore/core/engineobject.h>

class OmbProjectParams : public OmbEngineObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbProjectParams* clone() const override { return new OmbProjectParams(*this); }

    double maxEdgeLength = 500000.0;
    // How far, in pixels, a raster may be moved instead of resampled.
    double maxRasterDisplacement = 1.0;
    OmbEdgesToSegmentize edgesToSegmentize = OmbEdgesToSegmentize::ClippedPolygons;
};
