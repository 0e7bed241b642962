// OmbLabelOrganizingLayer ("LabelOrganizingLayer"): a layer set whose
// children's labels and symbols (those of point visualizers with
// LabelOrganizingSettings) are not drawn where their visualizers put them
// but placed without overlap by OmbLabelPlacer, by priority; everything
// else the children present is drawn as it comes, in layer order.
//
// Organizing reads the children for the whole view (not only the part an
// update redraws), so labels do not depend on how the screen was updated.
// The organized result is kept and drawn again, without reading the
// children, while the drawable keeps its size, the scale stays within
// 0.05 %, the rotation within 0.001 degrees and the area within the kept
// one (a partial redraw, a hit test); a child reporting a change, a zoom
// or a pan beyond it organizes anew. A Buffered layer organizes half a
// screen around the view as well, so that the map pans that far with its
// labels where they are; a layer that is neither Buffered nor selectable
// forgets its result after drawing.
//
// MinimumDuplicateDistance: pixels between the hotspots of two labels with
// the same duplicate key below which the later one is passed over.
// Organize false makes the layer a plain layer set; in 3D it is one too.
// Obstacles: polygons in the view's system that no label may cover (an
// inset map, a legend box); a polygon that is not convex keeps labels out
// of its convex hull. In .px: "x,y,x,y,x,y;x,y,..." (OmbXIllegalArgument
// for other text).
//
// The layer's opacity and colour transform apply to all it draws; those of
// its children do not reach the labels it draws for them.
//
// Selection passes draw the selected features' labels at their own places
// on top, without organizing; hit tests find labels where they were placed.
#pragma once

#include <oecore/label/labelplacer.h>
#include <oecore/view/layerset.h>

#include <memory>

class OmbLabelOrganizingLayer : public OmbLayerSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbLabelOrganizingLayer() = default;
    OmbLabelOrganizingLayer(const OmbLabelOrganizingLayer& other);
    OmbLabelOrganizingLayer* clone() const override { return new OmbLabelOrganizingLayer(*this); }

    bool buffered = false;
    int minimumDuplicateDistance = 0;
    bool organize = true;
    std::vector<OmbPointArray> obstacles;

    bool placesChildrenTogether() const override { return organize; }

    // How many times the children were read and their labels placed; for
    // tests and statistics.
    std::uint64_t organizations() const noexcept { return organizations_; }
    // Labels placed (drawn) and dropped in the last organization.
    std::size_t placedLabels() const noexcept { return placed_; }
    std::size_t droppedLabels() const noexcept { return dropped_; }

protected:
    void doFlushCache(bool deep) override;
    PrepareResult doPrepare(const UpdateInfo& info) override;
    void doUpdate(const UpdateInfo& info) override;

private:
    struct Organized {
        Frame frame;
        OmbRef<OmbSGBranchNode2> root;
    };
    // The update as the children see it when organizing: the whole view,
    // and half a screen around it when buffered.
    UpdateInfo organizing(const UpdateInfo& info) const;
    // Reads the children for the whole view and places their labels.
    void organizeFor(const UpdateInfo& info);
    void placeLabels(const UpdateInfo& info, OmbSGBranchNode2& root);
    void drawSelectedOnTop(const UpdateInfo& info);

    std::unique_ptr<Organized> kept_;
    // Where sticky (mode A) labels stood.
    OmbLabelPlacer::Places places_;
    std::uint64_t organizations_ = 0;
    std::size_t placed_ = 0;
    std::size_t dropped_ = 0;
};
