// OmbPolygonVis ("PolygonVisualizer"): fills polygon features, holes under
// the even-odd rule, with its colour or with a Pattern symbol repeated
// across the surface. It draws no outline; a line visualizer on the same
// feature does.
#pragma once

#include <oecore/vis/symbol.h>
#include <oecore/vis/visualizer.h>

class OmbPolygonVis : public OmbVisualizer {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbPolygonVis() = default;
    OmbPolygonVis(const OmbPolygonVis& other) = default;
    OmbPolygonVis(const OmbPolygonVis& a, const OmbPolygonVis& b);
    OmbPolygonVis* clone() const override { return new OmbPolygonVis(*this); }

    OmbRef<OmbSGNode2> createPresentation2(const OmbFeature* feature, const OmbCreatePresParams& params) const override;
    OmbRef<OmbVisualizerBase> merge(const OmbVisualizerBase* other, bool extended) const override;
    OmbPresType presentationObjectType() const override { return OmbPresType::Polygon; }
    OmbColor defaultColor() const override { return {0, 255, 0, 255}; }

    // Anti-aliased unless given otherwise.
    OmbRef<OmbAttributeVariable<bool>> antiAlias;
    OmbRef<OmbAttributeVariable<OmbRef<OmbSymbol>>> pattern;
};
