/*
 * A visualizer made of other visualizers: it presents a feature with every member whose condition
 * holds for that feature. createPresentation2 collects the members' nodes under one branch flagged
 * as a visualizer-set node. maxSizeOfEdgeEffects reports the largest member value. The
 * constructors and the setter never leave visualizers_ null.
 */
#include <oecore/vis/visset.h>

#include <algorithm>

OMB_DEFINE_ENGINE_CLASS(OmbVisSet, OmbVisualizer, "VisualizerSet", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbVisSet)

OMB_DESCRIBE_CLASS(OmbVisSet) {
    d.collection<OmbVisSet::Visualizers>(
        "Visualizers", "VisualizerCollection", [](const OmbVisSet& s) { return s.visualizers(); },
        [](OmbVisSet& s, const OmbRef<OmbVisSet::Visualizers>& v) { s.visualizers(v); });
}

OmbVisSet::OmbVisSet() : visualizers_(new Visualizers) {}

// The copy gets a shallow copy of the collection, so it holds the same member visualizers as the
// original.
OmbVisSet::OmbVisSet(const OmbVisSet& other) : OmbVisualizer(other), visualizers_(other.visualizers_->shallowCopy()) {}

void OmbVisSet::visualizers(const OmbRef<Visualizers>& visualizers) {
    // A null collection is replaced by an empty one, which keeps the loops below free of null
    // checks.
    visualizers_ = visualizers ? visualizers : OmbRef<Visualizers>(new Visualizers);
}

OmbRef<OmbSGNode2> OmbVisSet::createPresentation2(const OmbFeature* feature, const OmbCreatePresParams& params) const {
    OmbRef<OmbSGBranchNode2> branch(new OmbSGBranchNode2);
    branch->visSetNode = true;
    // Members that are not OmbVisualizer are skipped. Conditions are tested against
    // params.context, and children are added in collection order.
    for (const OmbRef<OmbVisualizerBase>& item : *visualizers_) {
        const auto* member = dynamic_cast<const OmbVisualizer*>(item.get());
        if (member && member->conditionIsTrue(feature, *params.context))
            branch->addChild(member->createPresentation2(feature, params));
    }
    return branch;
}

double OmbVisSet::maxSizeOfEdgeEffects() const {
    // Starting at 0 means an empty set, or members reporting only negative values, yields 0.
    double size = 0;
    for (const OmbRef<OmbVisualizerBase>& item : *visualizers_)
        if (const auto* member = dynamic_cast<const OmbVisualizer*>(item.get()))
            size = std::max(size, member->maxSizeOfEdgeEffects());
    return size;
}
