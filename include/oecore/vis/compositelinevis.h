// OmbCompositeLineVis ("CompositeLineVisualizer"): a line drawn as several
// members in order: sublines (line visualizers, side by side through their
// OrthogonalOffset) and symbols or texts repeated along it (point
// visualizers with Repeat "Interval", say): a railway's sleepers, a
// boundary's crosses. Each member draws on every line the feature is
// stroked along, so that on a polygon cut by the view the symbols follow
// only its real rings, as a line visualizer's outline does. Members keep
// their own colours; the set's Color is not drawn.
#pragma once

#include <oecore/vis/visset.h>

class OmbCompositeLineVis : public OmbVisSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbCompositeLineVis() = default;
    OmbCompositeLineVis(const OmbCompositeLineVis& other) = default;
    OmbCompositeLineVis* clone() const override { return new OmbCompositeLineVis(*this); }

    // Null for features other than lines and polygons.
    OmbRef<OmbSGNode2> createPresentation2(const OmbFeature* feature, const OmbCreatePresParams& params) const override;
    OmbPresType presentationObjectType() const override { return OmbPresType::Line; }
    OmbColor defaultColor() const override { return {0, 0, 255, 255}; }
};
