// OmbVisSet ("VisualizerSet"): several visualizers for one feature, drawn
// in their order; each member's own condition decides for it.
#pragma once

#include <oecore/core/refvec.h>
#include <oecore/vis/visualizer.h>

class OmbVisSet : public OmbVisualizer {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    // As the visualization operator's: members that are not visualizers
    // draw nothing.
    using Visualizers = OmbRefVec<OmbVisualizerBase>;

    OmbVisSet();
    OmbVisSet(const OmbVisSet& other);
    OmbVisSet* clone() const override { return new OmbVisSet(*this); }

    // A branch marked as a set's, holding each member's presentation.
    OmbRef<OmbSGNode2> createPresentation2(const OmbFeature* feature, const OmbCreatePresParams& params) const override;
    OmbPresType presentationObjectType() const override { return OmbPresType::Set; }
    OmbColor defaultColor() const override { return {0, 0, 0, 255}; }
    double maxSizeOfEdgeEffects() const override;

    const OmbRef<Visualizers>& visualizers() const noexcept { return visualizers_; }
    void visualizers(const OmbRef<Visualizers>& visualizers);

private:
    OmbRef<Visualizers> visualizers_;
};
