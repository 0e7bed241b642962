/*
 * Attaches visualizers to each feature that passes through. It uses the selection list or the
 * normal list according to the layer, and only visualizers whose condition holds for the feature.
 * The mode decides placement: Append adds at the end, Replace first clears existing visualizers,
 * and Prepend inserts before existing ones in list order. Merge and ExtendedMerge fold each
 * visualizer into the first existing one that accepts it, and append it otherwise.
 */
#include <oecore/ops/renderop.h>

OMB_DEFINE_ENGINE_CLASS(OmbRenderOp, OmbUnaryOp, "VisualizationOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbRenderOp)

OMB_DESCRIBE_CLASS(OmbRenderOp) {
    using R = OmbRenderOp;
    d.property<OmbVisualizationMode>(
        "Mode", [](const R& r) { return r.mode; }, [](R& r, OmbVisualizationMode v) { r.mode = v; },
        OmbVisualizationMode::Append);
    d.collection<R::Visualizers>(
        "Visualizers", "VisualizerCollection", [](const R& r) { return r.visualizers(); },
        [](R& r, const OmbRef<R::Visualizers>& v) { r.visualizers(v); });
    d.collection<R::Visualizers>(
        "SelectionVisualizers", "VisualizerCollection", [](const R& r) { return r.selectionVisualizers(); },
        [](R& r, const OmbRef<R::Visualizers>& v) { r.selectionVisualizers(v); });
}

OmbRenderOp::OmbRenderOp(const OmbRenderOp& other)
    : OmbUnaryOp(other),
      mode(other.mode),
      visualizers_(other.visualizers_->shallowCopy()),
      selectionVisualizers_(other.selectionVisualizers_->shallowCopy()) {}

void OmbRenderOp::attach(OmbGeoHolder& holder, const OmbRef<OmbVisualizerBase>& v, std::size_t& at) const {
    switch (mode) {
        case OmbVisualizationMode::Append:
        case OmbVisualizationMode::Replace: holder.addVisualizer(v); return;
        // The running index keeps prepended visualizers in list order: the first goes to 0, the
        // next to 1.
        case OmbVisualizationMode::Prepend: holder.insertVisualizer(at++, v); return;
        case OmbVisualizationMode::Merge:
        case OmbVisualizationMode::ExtendedMerge: {
            const bool extended = mode == OmbVisualizationMode::ExtendedMerge;
            for (std::size_t i = 0; i < holder.nVisualizers(); ++i)
                if (OmbRef<OmbVisualizerBase> merged = holder.visualizer(i)->merge(v.get(), extended)) {
                    holder.removeVisualizer(i);
                    holder.insertVisualizer(i, merged);
                    return;
                }
            holder.addVisualizer(v);
            return;
        }
    }
}

bool OmbRenderOp::doGet(OmbGeoHolder& holder, const OmbEngineObject*) {
    if (!requiredInput().get(holder, this)) return false;
    const OmbLayerInfo& info = *layerInfo();
    const Visualizers& own = info.selectionVisualization ? *selectionVisualizers_ : *visualizers_;
    if (mode == OmbVisualizationMode::Replace) holder.clearVisualizers();
    const OmbAttributeSetList& context = info.getOrCreateUpdateContext();
    // The prepend index restarts at each feature, so every feature's own list goes in front.
    std::size_t at = 0;
    for (const OmbRef<OmbVisualizerBase>& v : own)
        if (v && v->conditionIsTrue(holder.geoReadOnly().get(), context)) attach(holder, v, at);
    return true;
}
