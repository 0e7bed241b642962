// OmbRasterVis ("RasterVisualizer"): draws raster features (8-bit cells of
// one, three or four bands) over their placement. One-band cells are
// coloured through a keyed Color variable: each cell value is looked up in
// its table (a value takes the nearest key below it, the lowest key below
// them all, so keys start classes of values); without such a variable they
// are grey levels.
#pragma once

#include <oecore/vis/visualizer.h>

class OmbRasterVis : public OmbVisualizer {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbRasterVis() = default;
    OmbRasterVis(const OmbRasterVis& other) = default;
    OmbRasterVis* clone() const override { return new OmbRasterVis(*this); }

    OmbRef<OmbSGNode2> createPresentation2(const OmbFeature* feature, const OmbCreatePresParams& params) const override;
    OmbPresType presentationObjectType() const override { return OmbPresType::Raster; }
    OmbColor defaultColor() const override { return {0, 0, 0, 0}; }

    OmbRasterFilter filter = OmbRasterFilter::Nearest;

    // The 256 colours of one-band cell values, or none without a keyed
    // Color variable.
    std::vector<OmbColor> colorTable() const;
};
