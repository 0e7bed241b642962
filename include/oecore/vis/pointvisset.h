// OmbPointVisSet ("PointVisualizerSet"): several point visualizers drawn at
// one common position: the set's own Repeat, At and AtCenter choose the
// positions; each member whose condition holds draws there with its own
// offsets, rotation and scale (a buoy symbol with its name beside it).
#pragma once

#include <oecore/core/refvec.h>
#include <oecore/vis/pointvis.h>

class OmbPointVisSet : public OmbPointVis {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    // As the visualization operator's; members other than point
    // visualizers draw nothing.
    using Visualizers = OmbRefVec<OmbVisualizerBase>;

    OmbPointVisSet();
    OmbPointVisSet(const OmbPointVisSet& other);
    OmbPointVisSet* clone() const override { return new OmbPointVisSet(*this); }

    OmbRef<OmbSGNode2> presentAt(const OmbFeature& feature, const OmbInsertPos& position,
                                 const OmbReadOnlyAttributes& attributes,
                                 const OmbCreatePresParams& params) const override;
    OmbPresType presentationObjectType() const override { return OmbPresType::Set; }
    OmbColor defaultColor() const override { return {0, 0, 0, 255}; }

    const OmbRef<Visualizers>& visualizers() const noexcept { return visualizers_; }
    void visualizers(const OmbRef<Visualizers>& visualizers);

private:
    OmbRef<Visualizers> visualizers_;
};
