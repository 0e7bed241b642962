// Candidate placements of a label, offered one at a time to the label
// organizer, which takes the first that overlaps no placed label.
//
//   OmbCandidateGenerator          the interface: own() is the label where
//                                  its visualizer put it; reset() starts
//                                  over; next() yields the candidates
//   OmbLazyCandidateGenerator      builds and measures each candidate only
//                                  when asked
//   OmbPointCandidateGenerator     the own position, then rings of eight
//                                  positions around it
//   OmbLineCandidateGenerator      text following a line: the centred
//                                  placement, then placements moved along
//                                  the line either way
//   OmbSelectedCandidateGenerator  the fixed position of a selected label
//
// Candidate nodes are in world coordinates like the label's own; bounds,
// outlines and hotspots are in pixels of the drawable given to reset().
#pragma once

#include <oecore/draw/drawable.h>
#include <oecore/sg/node2.h>
#include <oecore/vis/insertpos.h>
#include <oecore/vis/labelorgsettings.h>

struct OmbCandidateInfo {
    OmbRect bounds = OmbRect::invalid();
    // What the candidate covers exactly (rotated or curved text).
    std::vector<OmbPointArray> outlines;
    OmbRef<OmbSGNode2> node;
    OmbInsertPos position;
    OmbPoint hotSpot;
    bool removesConflicts = true;
    // The value of the duplicate attribute; empty for no duplicate test.
    OmbString duplicateKey;
};

class OmbCandidateGenerator : public OmbRefCnt {
public:
    virtual OmbRef<OmbSGNode2> own() const = 0;
    virtual void reset(OmbDrawable& drawable) = 0;
    // False when no candidate is left.
    virtual bool next(OmbCandidateInfo& out) = 0;
};

class OmbLazyCandidateGenerator : public OmbCandidateGenerator {
public:
    void reset(OmbDrawable& drawable) override;
    bool next(OmbCandidateInfo& out) override;
    // The pixel bounds and outlines of everything the node draws with the
    // drawable's transform.
    static void measure(OmbSGNode2& node, OmbDrawable& drawable, OmbCandidateInfo& out);

protected:
    // removesConflicts and duplicateKey of every candidate.
    explicit OmbLazyCandidateGenerator(OmbCandidateInfo common) : common_(std::move(common)) {}
    virtual std::size_t count() const = 0;
    // Candidate number index: node, position and hotspot, and bounds and
    // outlines when it knows them (the node is measured otherwise); false
    // skips it.
    virtual bool make(std::size_t index, OmbCandidateInfo& out) = 0;
    // Valid between reset() and the end of the candidates.
    OmbDrawable& drawable() const { return *drawable_; }

private:
    OmbCandidateInfo common_;
    OmbDrawable* drawable_ = nullptr;
    std::size_t index_ = 0;
};

class OmbPointCandidateGenerator : public OmbLazyCandidateGenerator {
public:
    // The label node as placed at position (world) with its hotspot offset
    // pixels from it; count alternatives within dx, dy pixels.
    OmbPointCandidateGenerator(OmbRef<OmbSGNode2> own, const OmbInsertPos& position, const OmbPoint& offset,
                               const OmbLabelOrganizeParams& params, OmbCandidateInfo common);
    OmbRef<OmbSGNode2> own() const override { return own_; }

    // The pixel displacement of alternative number n (1 upwards).
    static OmbPoint shift(std::size_t n, std::size_t count, double dx, double dy);

protected:
    std::size_t count() const override { return std::size_t(count_) + 1; }
    bool make(std::size_t index, OmbCandidateInfo& out) override;

private:
    OmbRef<OmbSGNode2> own_;
    OmbInsertPos position_;
    OmbPoint offset_;
    std::uint16_t count_;
    double dx_, dy_;
    // The own place as measured, moved for the others.
    OmbRect ownBounds_ = OmbRect::invalid();
    std::vector<OmbPointArray> ownOutlines_;
};

class OmbLineCandidateGenerator : public OmbLazyCandidateGenerator {
public:
    // Text drawn with state along line (world), starting offset pixels
    // along it; count alternatives moved by up to dx pixels. Placements
    // where the line turns more than the maximum curvature of the params
    // under the text are passed over.
    OmbLineCandidateGenerator(const OmbString& text, const OmbSGRenderState2& state, const OmbPointArray& line,
                              double offset, const OmbLabelOrganizeParams& params, OmbCandidateInfo common);
    OmbRef<OmbSGNode2> own() const override { return own_; }
    // Measures the line and the text on the drawable.
    void reset(OmbDrawable& drawable) override;

    // Where text width pixels wide starts to sit centred on a line
    // length pixels long.
    static double centredOffset(double length, double width) { return std::max(0.0, (length - width) / 2); }
    // The text laid along line from offset pixels on.
    static OmbRef<OmbSGNode2> textAlong(const OmbString& text, const OmbSGRenderState2& state,
                                        const OmbPointArray& line, double offset);
    // The turn, degrees, of a pixel line between two distances along it.
    static double turnBetween(const OmbPointArray& pixels, double from, double to);

protected:
    std::size_t count() const override { return std::size_t(count_) + 1; }
    bool make(std::size_t index, OmbCandidateInfo& out) override;

private:
    OmbString text_;
    OmbSGRenderState2 state_;
    OmbPointArray line_;
    double offset_;
    OmbRef<OmbSGNode2> own_;
    std::uint16_t count_;
    double dx_;
    double maximumCurvature_;
    // As measured by reset.
    OmbPointArray pixels_;
    double pixelLength_ = 0;
    double textWidth_ = 0;
};

// The own position only.
class OmbSelectedCandidateGenerator : public OmbPointCandidateGenerator {
public:
    OmbSelectedCandidateGenerator(OmbRef<OmbSGNode2> own, const OmbInsertPos& position, const OmbPoint& offset,
                                  OmbCandidateInfo common);
};
