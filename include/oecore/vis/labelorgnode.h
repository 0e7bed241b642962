// OmbSGLabelOrgNode2: a label that a label organizing layer places. Its
// children are what is drawn: the label at its own position until the
// organizer resets it, then the candidate it selects, or nothing when no
// candidate was free. postProcess() adds the lead line to the selected
// placement. Outside an organizing layer the node draws the label where its
// visualizer put it, as any branch would.
//
// OmbSGSelectedLabelOrgNode2: the label of a selected feature, fixed at its
// own position (OmbSelectedCandidateGenerator) and placed before the
// others of its priority.
#pragma once

#include <oecore/vis/candidate.h>

#include <functional>

class OmbSGLabelOrgNode2 : public OmbSGBranchNode2 {
public:
    // The lead line to a placement, or null.
    using LeadLine = std::function<OmbRef<OmbSGNode2>(const OmbCandidateInfo& placed, OmbDrawable& drawable)>;

    OmbSGLabelOrgNode2(OmbRef<const OmbLabelOrganizeParams> params, std::uint64_t featureId,
                       OmbRef<OmbCandidateGenerator> generator, LeadLine leadLine = {});

    const OmbLabelOrganizeParams& loParams() const noexcept { return *params_; }
    std::uint64_t featureId() const noexcept { return featureId_; }
    OmbCandidateGenerator& generator() const noexcept { return *generator_; }
    double priority() const noexcept { return params_->priority; }
    bool removeConflicts() const noexcept { return params_->removeConflicts; }
    // A selected feature's label (its generator offers the fixed position).
    bool isSelectedLabel() const noexcept { return selectedLabel_; }

    bool isCandidateSelected() const noexcept { return selected_.has_value(); }
    // Valid while isCandidateSelected().
    const OmbCandidateInfo& selectedCandidate() const { return *selected_; }
    // Shows the candidate; overlapping tells that it was taken although it
    // overlaps placed labels.
    void selectCandidate(const OmbCandidateInfo& candidate, bool overlapping);
    bool overlapping() const noexcept { return overlapping_; }
    // The same label of the same feature (in another update, say).
    bool matches(const OmbSGLabelOrgNode2& other) const;
    // Before placement: nothing shown, the candidates from the first.
    void reset(OmbDrawable& drawable);
    // After placement: the lead line to the selected candidate.
    void postProcess();
    // Shows nothing, so the organizer may drop it.
    bool canRemoveEmpty() const noexcept { return !selected_ && children().empty(); }

private:
    void show(const OmbRef<OmbSGNode2>& node);

    OmbRef<const OmbLabelOrganizeParams> params_;
    std::uint64_t featureId_;
    OmbRef<OmbCandidateGenerator> generator_;
    LeadLine leadLine_;
    bool selectedLabel_;
    std::optional<OmbCandidateInfo> selected_;
    bool overlapping_ = false;
    OmbDrawable* drawable_ = nullptr;
};

class OmbSGSelectedLabelOrgNode2 : public OmbSGLabelOrgNode2 {
public:
    OmbSGSelectedLabelOrgNode2(OmbRef<const OmbLabelOrganizeParams> params, std::uint64_t featureId,
                               OmbRef<OmbSelectedCandidateGenerator> generator, LeadLine leadLine = {})
        : OmbSGLabelOrgNode2(std::move(params), featureId, std::move(generator), std::move(leadLine)) {}
};
