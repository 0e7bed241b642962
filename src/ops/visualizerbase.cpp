/*
 * A base for visualizers that holds an optional condition, exposed as the "Condition" object
 * property; its merge always returns an empty reference.
 */
#include <oecore/geometry/feature.h>
#include <oecore/ops/visualizerbase.h>

OMB_DEFINE_ENGINE_CLASS(OmbVisualizerBase, OmbResourceObject, "VisualizerBase", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbVisualizerBase)

OMB_DESCRIBE_CLASS(OmbVisualizerBase) {
    d.object<OmbCondition>(
        "Condition", [](const OmbVisualizerBase& v) { return v.condition(); },
        [](OmbVisualizerBase& v, const OmbRef<OmbCondition>& c) { v.condition(c); });
}

OmbVisualizerBase::~OmbVisualizerBase() = default;

OmbRef<OmbVisualizerBase> OmbVisualizerBase::merge(const OmbVisualizerBase*, bool) const { return {}; }

bool OmbVisualizerBase::conditionIsTrue(const OmbFeature* feature, const OmbAttributeSetList& context) const {
    // A visualizer with no condition always passes.
    if (!condition_) return true;
    OmbAttributeSetList stacked;
    stacked.pushAll(context);
    // The context sets are copied first and the feature's own attributes are pushed after them; a
    // null feature or one without attributes adds nothing.
    if (feature && feature->attributes()) stacked.push(feature->attributes());
    return condition_->eval(OmbReadOnlyAttributes(stacked));
}
