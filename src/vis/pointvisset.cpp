/*
 * Stacks member point visualizers at each position. Every member that is a point visualizer and
 * whose condition holds for the feature adds its own presentAt content to one branch, which is
 * marked as a vis-set node.
 */
#include <oecore/vis/pointvisset.h>

OMB_DEFINE_ENGINE_CLASS(OmbPointVisSet, OmbPointVis, "PointVisualizerSet", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbPointVisSet)

OMB_DESCRIBE_CLASS(OmbPointVisSet) {
    d.collection<OmbPointVisSet::Visualizers>(
        "Visualizers", "VisualizerCollection", [](const OmbPointVisSet& s) { return s.visualizers(); },
        [](OmbPointVisSet& s, const OmbRef<OmbPointVisSet::Visualizers>& v) { s.visualizers(v); });
}

// The collection is never null: both construction and the setter substitute an empty one.
OmbPointVisSet::OmbPointVisSet() : visualizers_(new Visualizers) {}

OmbPointVisSet::OmbPointVisSet(const OmbPointVisSet& other)
    : OmbPointVis(other), visualizers_(other.visualizers_->shallowCopy()) {}

void OmbPointVisSet::visualizers(const OmbRef<Visualizers>& visualizers) {
    visualizers_ = visualizers ? visualizers : OmbRef<Visualizers>(new Visualizers);
}

OmbRef<OmbSGNode2> OmbPointVisSet::presentAt(const OmbFeature& feature, const OmbInsertPos& position,
                                             const OmbReadOnlyAttributes& attributes,
                                             const OmbCreatePresParams& params) const {
    OmbRef<OmbSGBranchNode2> branch(new OmbSGBranchNode2);
    branch->visSetNode = true;
    for (const OmbRef<OmbVisualizerBase>& item : *visualizers_) {
        const auto* member = dynamic_cast<const OmbPointVis*>(item.get());
        if (member && member->conditionIsTrue(&feature, *params.context))
            branch->addChild(member->presentAt(feature, position, attributes, params));
    }
    // The branch is returned even with no children, so the null check in createPresentation2 never
    // filters it out.
    return branch;
}
