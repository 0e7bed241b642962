/*
 * A scene-graph node stands for one feature's label. It shows the candidate generator's own node
 * when built, shows nothing after reset, then shows the candidate picked by selectCandidate.
 * postProcess can then put a lead line under it. matches tells whether another node has the same
 * feature and organize settings.
 */
#include <oecore/vis/labelorgnode.h>

// selectedLabel_ records whether the generator is an OmbSelectedCandidateGenerator.
OmbSGLabelOrgNode2::OmbSGLabelOrgNode2(OmbRef<const OmbLabelOrganizeParams> params, std::uint64_t featureId,
                                       OmbRef<OmbCandidateGenerator> generator, LeadLine leadLine)
    : params_(std::move(params)),
      featureId_(featureId),
      generator_(std::move(generator)),
      leadLine_(std::move(leadLine)),
      selectedLabel_(dynamic_cast<const OmbSelectedCandidateGenerator*>(generator_.get()) != nullptr) {
    show(generator_->own());
}

void OmbSGLabelOrgNode2::show(const OmbRef<OmbSGNode2>& node) {
    // Each show replaces every child, so the node holds one label at a time.
    removeChildren();
    addChild(node);
}

void OmbSGLabelOrgNode2::selectCandidate(const OmbCandidateInfo& candidate, bool overlapping) {
    selected_ = candidate;
    overlapping_ = overlapping;
    show(candidate.node);
}

bool OmbSGLabelOrgNode2::matches(const OmbSGLabelOrgNode2& other) const {
    const OmbLabelOrganizeParams &a = *params_, &b = *other.params_;
    // Compares the feature id and the priority, count, displacement, duplicate and removal
    // settings; the other fields of the params are not compared.
    return featureId_ == other.featureId_ && a.priority == b.priority && a.count == b.count && a.dx == b.dx &&
           a.dy == b.dy && a.duplicateAttribute == b.duplicateAttribute && a.removeConflicts == b.removeConflicts &&
           a.removeDuplicates == b.removeDuplicates;
}

void OmbSGLabelOrgNode2::reset(OmbDrawable& drawable) {
    // Only the drawable's address is kept, so the drawable must stay alive until postProcess has
    // run.
    drawable_ = &drawable;
    selected_.reset();
    overlapping_ = false;
    removeChildren();
    generator_->reset(drawable);
}

void OmbSGLabelOrgNode2::postProcess() {
    // Does nothing before reset, with no selected candidate, or when no lead-line callable was
    // given or it returns no node.
    if (!selected_ || !leadLine_ || !drawable_) return;
    if (OmbRef<OmbSGNode2> line = leadLine_(*selected_, *drawable_)) {
        // Under the label.
        removeChildren();
        addChild(line);
        addChild(selected_->node);
    }
}
