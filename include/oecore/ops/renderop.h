// OmbRenderOp: attaches visualizers to the features that pass
// ("VisualizationOperator"): every visualizer of its list whose condition
// holds for the feature's attributes stacked on the update context, in
// order; in a selection pass the "SelectionVisualizers" instead. "Mode"
// says how they join the visualizers the feature has already: after them,
// before them, in their place, or merged with them where a visualizer
// merges ("ExtendedMerge" asks for the looser merge).
#pragma once

#include <oecore/config/classdescription.h>
#include <oecore/core/refvec.h>
#include <oecore/ops/operatorinputs.h>

enum class OmbVisualizationMode : int { Append = 0, Prepend = 1, Replace = 2, Merge = 3, ExtendedMerge = 4 };
OMB_DESCRIBE_ENUM(OmbVisualizationMode, "VisualizationMode",
                  {{"Append", 0}, {"Prepend", 1}, {"Replace", 2}, {"Merge", 3}, {"ExtendedMerge", 4}})

class OmbRenderOp : public OmbUnaryOp {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    using Visualizers = OmbRefVec<OmbVisualizerBase>;

    OmbRenderOp() = default;
    explicit OmbRenderOp(const OmbRef<OmbOperator>& input) : OmbUnaryOp(input) {}
    OmbRenderOp* clone() const override { return new OmbRenderOp(*this); }

    const OmbRef<Visualizers>& visualizers() const noexcept { return visualizers_; }
    void visualizers(const OmbRef<Visualizers>& list) {
        visualizers_ = list ? list : OmbRef<Visualizers>(new Visualizers);
    }
    const OmbRef<Visualizers>& selectionVisualizers() const noexcept { return selectionVisualizers_; }
    void selectionVisualizers(const OmbRef<Visualizers>& list) {
        selectionVisualizers_ = list ? list : OmbRef<Visualizers>(new Visualizers);
    }
    OmbVisualizationMode mode = OmbVisualizationMode::Append;

protected:
    OmbRenderOp(const OmbRenderOp& other);

    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;

private:
    // Joins v to the holder's visualizers as the mode says; at is where the
    // next prepended one goes.
    void attach(OmbGeoHolder& holder, const OmbRef<OmbVisualizerBase>& v, std::size_t& at) const;

    OmbRef<Visualizers> visualizers_{new Visualizers};
    OmbRef<Visualizers> selectionVisualizers_{new Visualizers};
};
