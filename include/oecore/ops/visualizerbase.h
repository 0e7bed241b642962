// OmbVisualizerBase: what an operator chain knows of a visualizer. The
// chain attaches visualizers to features by their condition and merges
// them; the visualizers themselves build on this class.
#pragma once

#include <oecore/attr/attributesetlist.h>
#include <oecore/attr/condition.h>
#include <oecore/config/classdescription.h>
#include <oecore/core/resourceobject.h>

class OmbFeature;

class OmbVisualizerBase : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    ~OmbVisualizerBase() override;

    const OmbRef<OmbCondition>& condition() const noexcept { return condition_; }
    void condition(const OmbRef<OmbCondition>& condition) { condition_ = condition; }

    // A new visualizer that does the work of both, or null when other is of
    // another kind (as in the base). extended asks for the looser merge of
    // the "ExtendedMerge" mode.
    virtual OmbRef<OmbVisualizerBase> merge(const OmbVisualizerBase* other, bool extended) const;
    // True without a condition; otherwise the condition on the feature's
    // attributes stacked on the context (the feature's win).
    virtual bool conditionIsTrue(const OmbFeature* feature, const OmbAttributeSetList& context) const;

protected:
    OmbVisualizerBase() = default;
    OmbVisualizerBase(const OmbVisualizerBase& other) = default;

private:
    OmbRef<OmbCondition> condition_;
};
