// OmbLayerSet ("LayerSet"): layers drawn in order as one. Its opacity,
// attributes and condition apply to all of them; a set that is not
// selectable keeps its layers out of selection and hit-testing passes.
// The set owns its layers: a layer belongs to one set (or view) at a time.
#pragma once

#include <oecore/core/refvec.h>
#include <oecore/view/layer.h>

class OmbLayerSet : public OmbLayer {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    using Layers = OmbRefVec<OmbLayer, 0, OmbRefVecNotifierDummy, OmbRefVecSharing<OmbLayer>>;

    OmbLayerSet();
    explicit OmbLayerSet(const std::vector<OmbRef<OmbLayer>>& layers);
    // Copies of the layers, their operators through the current map.
    OmbLayerSet(const OmbLayerSet& other);
    ~OmbLayerSet() override;
    OmbLayerSet* clone() const override { return new OmbLayerSet(*this); }

    const OmbRef<Layers>& layers() const noexcept { return layers_; }
    // Takes the layers over; OmbXSharingViolation ("Layer") when one
    // belongs elsewhere.
    void layers(const OmbRef<Layers>& layers);
    // Moves a layer of the set to index; false when index is past the end,
    // the layer is not in the set or already there.
    bool moveLayer(const OmbRef<OmbLayer>& layer, unsigned index);

    virtual bool hasVirtualChildLayers() const { return false; }
    // Whether what one child shows depends on what the others show (labels
    // placed together): an edit of a child's data may change the picture
    // anywhere, so partial redraws of it redraw the whole view.
    virtual bool placesChildrenTogether() const { return false; }
    virtual bool dontSaveLayers() const { return false; }
    virtual void onLayerMoved() {}

    OmbRect getBoundsOfDataSets(const OmbRef<OmbCrs>& crs) override;

protected:
    void doFlushCache(bool deep) override;
    PrepareResult doPrepare(const UpdateInfo& info) override;
    void doUpdate(const UpdateInfo& info) override;
    void doCreatePresentation2(const UpdateInfo& info, std::vector<OmbRef<OmbSGNode2>>& nodes) override;
    void doUpdateCompleted() override;

private:
    OmbRef<Layers> layers_;
};
