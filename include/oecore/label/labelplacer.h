// OmbLabelPlacer: places labels one by one, in priority order, at the first
// of their candidates that overlaps no label placed before and repeats no
// nearby label with the same duplicate key; the label organizing layer runs
// one over the labels of its children, and it serves alone where labels
// come from elsewhere.
//
// Order: higher priority first; then labels with fewer alternative
// positions (the harder to place); then labels of selected features; then
// the order given.
//
// Overlap: placed candidates live in an R*-tree of their pixel boxes. Two
// candidates that are each one upright box conflict when the boxes share
// area; otherwise their outlines (rotated or curved text, several pieces)
// are tested exactly, piece by piece, and conflict when they share area
// (one inside the other or crossing edges). Touching is no conflict.
//
// Duplicates: a candidate whose duplicate key was placed less than
// MinimumDuplicateDistance pixels away (between the labels' hotspots) is
// passed over.
//
// A label none of whose candidates is free is dropped, unless it keeps its
// conflicts (RemoveConflicts false, or organize parameters not enabled):
// then its first candidate is drawn over the others, unless a label with
// its duplicate key was placed. Mode B labels are not placed: all their
// candidates are shown (for tuning settings). Mode A labels are sticky:
// the candidate a label took in the previous organization is tried first,
// so that labels do not jump about while the map is panned and zoomed.
// RemoveOffScreen passes over candidates that do not lie wholly on the
// drawable.
//
// Thread safety: one thread at a time.
#pragma once

#include <oecore/rstartree/rstartree.h>
#include <oecore/vis/labelorgnode.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class OmbLabelPlacer {
public:
    // Where mode A labels stood: candidate number by feature id.
    using Places = std::unordered_map<std::uint64_t, std::size_t>;

    // Labels are measured on the drawable with its current transform.
    OmbLabelPlacer(OmbDrawable& drawable, double minimumDuplicateDistance);

    // A pixel area no label may overlap (a legend, an inset).
    void addObstacle(const OmbPointArray& pixels);
    // Places the labels (resetting each first); previous holds where mode A
    // labels stood before, and is refilled.
    void place(const std::vector<OmbSGLabelOrgNode2*>& labels, Places* previous = nullptr);

    // The shapes placed so far, obstacles included.
    std::size_t placedCount() const noexcept { return shapes_.size(); }
    // Whether two candidates' shapes share area.
    static bool overlap(const OmbCandidateInfo& a, const OmbCandidateInfo& b);

private:
    struct Shape {
        OmbRect bounds;
        std::vector<OmbPointArray> outlines;
        bool upright;
    };
    static Shape shapeOf(const OmbCandidateInfo& candidate);
    static bool overlap(const Shape& a, const Shape& b);

    // Places the label at its first usable candidate, trying candidate
    // number preferred first; the number taken, or none. first is the
    // label's first candidate.
    std::optional<std::size_t> placeAtFree(OmbSGLabelOrgNode2& label, std::size_t preferred,
                                           std::optional<OmbCandidateInfo>& first);
    bool usable(const OmbSGLabelOrgNode2& label, const OmbCandidateInfo& candidate) const;
    bool free(const OmbCandidateInfo& candidate) const;
    bool onScreen(const OmbCandidateInfo& candidate) const;
    bool duplicateNear(const OmbCandidateInfo& candidate) const;
    bool duplicatePlaced(const OmbCandidateInfo& candidate) const;
    void take(OmbSGLabelOrgNode2& label, const OmbCandidateInfo& candidate, bool overlapping);
    static void showAll(OmbSGLabelOrgNode2& label);

    OmbDrawable& drawable_;
    double minimumDuplicateDistance_;
    OmbRStarTree<float, std::uint32_t> tree_;
    std::vector<Shape> shapes_;
    std::unordered_map<OmbString, std::vector<OmbPoint>> duplicates_;
};
