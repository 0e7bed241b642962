// OmbPointVis: what symbol and text visualizers share: where on the
// geometry they place their content (Repeat, At, AtCenter; see
// OmbInsertPos), how it turns (Rotation in degrees, counter-clockwise, and
// RotationMode: Fixed to the screen, Rotated with the line, Up as Rotated
// but never upside down, FlipUp likewise, FixedToView against the view's
// own rotation; with AzimuthRotation the Rotation turns clockwise, as a
// bearing does), its offset (OffsetX right, OffsetY up) and scale.
// ClipToViewArea drops positions outside the view.
//
// Labels: with LabelOrganizingSettings that apply to the feature each
// placement becomes an OmbSGLabelOrgNode2 that a label organizing layer
// moves to a free spot; with LeadLine a line (LeadLineSettings) joins the
// position to the label, moved by its offsets or by organizing.
#pragma once

#include <oecore/vis/insertpos.h>
#include <oecore/vis/labelorgnode.h>
#include <oecore/vis/labelorgsettings.h>
#include <oecore/vis/leadline.h>
#include <oecore/vis/visualizer.h>

class OmbPointVis : public OmbVisualizer {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    // The content at each insert position (or laid along the feature, as
    // presentAlong offers), one node for the feature.
    OmbRef<OmbSGNode2> createPresentation2(const OmbFeature* feature, const OmbCreatePresParams& params) const override;
    // The content at one position; null when the attributes do not resolve.
    virtual OmbRef<OmbSGNode2> presentAt(const OmbFeature& feature, const OmbInsertPos& position,
                                         const OmbReadOnlyAttributes& attributes,
                                         const OmbCreatePresParams& params) const = 0;

    OmbRef<OmbAttributeVariable<bool>> antiAlias;
    double at = 0;
    OmbRef<OmbAttributeVariable<bool>> atCenter;
    bool azimuthRotation = false;
    OmbRef<OmbAttributeVariable<bool>> clipToViewArea;
    OmbRef<OmbLabelOrganizingSettings> labelOrganizingSettings;
    bool leadLine = false;
    // Null while not given: a thin black line from the position itself.
    OmbRef<OmbLeadLineSettings> leadLineSettings;
    OmbRef<OmbAttributeVariable<OmbVisualizerLengthUnit>> lengthUnit;
    OmbRef<OmbAttributeVariable<double>> offsetX;
    OmbRef<OmbAttributeVariable<double>> offsetY;
    OmbRepeat repeat = OmbRepeat::No;
    OmbRef<OmbAttributeVariable<double>> rotation;
    OmbRotationMode rotationMode = OmbRotationMode::Fixed;
    OmbRef<OmbAttributeVariable<double>> scale;

protected:
    OmbPointVis() = default;
    OmbPointVis(const OmbPointVis& other) = default;
    // The given properties of a, then b's.
    void mergeFrom(const OmbPointVis& a, const OmbPointVis& b);

    // What every placement of one feature shares.
    struct Placement {
        bool antiAlias = false;
        OmbPoint offset;  // pixels, y down
        double rotation = 0;
        double scale = 1;
    };
    bool resolvePlacement(const OmbReadOnlyAttributes& attributes, const OmbCreatePresParams& params,
                          Placement& out) const;
    std::vector<OmbInsertPos> positions(const OmbFeature& feature, const OmbReadOnlyAttributes& attributes,
                                        const OmbCreatePresParams& params) const;
    // Content laid along the whole feature instead of at positions (text
    // following a line); null by default.
    virtual OmbRef<OmbSGNode2> presentAlong(const OmbFeature&, const OmbReadOnlyAttributes&,
                                            const OmbCreatePresParams&) const {
        return {};
    }
    // The content's angle on the screen at a position, degrees
    // counter-clockwise.
    double angleAt(const OmbInsertPos& position, const Placement& placement, const OmbCreatePresParams& params) const;

    // The organize parameters of the feature's labels and what their
    // candidates share; false when the labels are not organized.
    bool organizeParams(const OmbReadOnlyAttributes& attributes, OmbRef<OmbLabelOrganizeParams>& out,
                        OmbCandidateInfo& common) const;
    // The label node for one placement of content, its hotspot offset
    // pixels from the position: organized when the settings apply, else
    // with its lead line.
    OmbRef<OmbSGNode2> finishLabel(const OmbRef<OmbSGNode2>& content, const OmbFeature& feature,
                                   const OmbInsertPos& position, const OmbPoint& offset,
                                   const OmbReadOnlyAttributes& attributes, const OmbCreatePresParams& params) const;

private:
    OmbSGLabelOrgNode2::LeadLine leadLineMaker(const OmbFeature& feature, const OmbInsertPos& position,
                                               const OmbCreatePresParams& params) const;
};
