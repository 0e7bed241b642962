// OmbTextVis ("TextVisualizer"): a text per feature (usually read from an
// attribute), at the insert positions of OmbPointVis, aligned on the
// position by AlignX and AlignY, over an optional halo and background box;
// with FollowLine the text is laid along the line itself, centred on it
// (and moved along it by label organizing, within MaximumTextCurvature).
// CharacterIndex, when not -1, shows only that character of the text.
#pragma once

#include <oecore/vis/font.h>
#include <oecore/vis/pointvis.h>

class OmbTextVis : public OmbPointVis {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbTextVis() = default;
    OmbTextVis(const OmbTextVis& other) = default;
    OmbTextVis(const OmbTextVis& a, const OmbTextVis& b);
    OmbTextVis* clone() const override { return new OmbTextVis(*this); }

    OmbRef<OmbSGNode2> presentAt(const OmbFeature& feature, const OmbInsertPos& position,
                                 const OmbReadOnlyAttributes& attributes,
                                 const OmbCreatePresParams& params) const override;
    OmbRef<OmbVisualizerBase> merge(const OmbVisualizerBase* other, bool extended) const override;
    OmbPresType presentationObjectType() const override { return OmbPresType::Text; }
    OmbColor defaultColor() const override { return {0, 0, 0, 255}; }

    OmbRef<OmbAttributeVariable<OmbAlignX>> alignX;
    OmbRef<OmbAttributeVariable<OmbAlignY>> alignY;
    OmbRef<OmbAttributeVariable<OmbColor>> backgroundColor;
    OmbRef<OmbAttributeVariable<OmbColor>> backgroundOutlineColor;
    OmbRef<OmbAttributeVariable<double>> backgroundOutlineWidth;
    OmbRef<OmbAttributeVariable<double>> backgroundPadding;
    OmbRef<OmbAttributeVariable<std::int64_t>> characterIndex;
    OmbRef<OmbAttributeVariable<bool>> followLine;
    // Null while not given: "Fonts.defaultFont". A font string ("DejaVu
    // Sans 13 bold"), a Font object, or an attribute naming one.
    OmbRef<OmbAttributeVariable<OmbRef<OmbFont>>> font;
    OmbRef<OmbAttributeVariable<OmbColor>> haloColor;
    OmbRef<OmbAttributeVariable<double>> haloWidth;
    OmbRef<OmbAttributeVariable<OmbString>> text;

private:
    struct Label {
        OmbString text;
        OmbSGRenderState2 state;
        OmbAlignX alignX = OmbAlignX::Left;
        OmbAlignY alignY = OmbAlignY::Baseline;
        OmbColor background{0, 0, 0, 0};
        OmbColor outline{0, 0, 0, 0};
        double outlineWidth = 1;
        double padding = 0;
        bool followLine = false;
    };
    bool resolveLabel(const OmbReadOnlyAttributes& attributes, double scale, bool smooth, Label& out) const;
    OmbRef<OmbSGNode2> labelAt(const OmbInsertPos& position, const Label& label, const Placement& placement,
                               const OmbCreatePresParams& params) const;
    // With FollowLine on a line or polygon: the text along it.
    OmbRef<OmbSGNode2> presentAlong(const OmbFeature& feature, const OmbReadOnlyAttributes& attributes,
                                    const OmbCreatePresParams& params) const override;
};
