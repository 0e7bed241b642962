// OmbLeadLineSettings ("LeadLineSettings"): the line a point visualizer
// with LeadLine draws from a label's own position (its insert position) to
// the label where it ended up: moved by its offsets, or by label organizing
// to a free spot. AttachTo chooses the end on the label: its hotspot, the
// nearest point of its box, the middle of the box's nearest side or the
// box's nearest corner. The margins (pixels) keep the line off the
// position and the label; Visualizer (a line visualizer) strokes it, a thin
// black line without one. Nothing is drawn when the position lies within
// the label or the margins leave no line.
#pragma once

#include <oecore/vis/linevis.h>

enum class OmbLeadLineAttachment : int { Hotspot = 0, Nearest = 1, NearestSide = 2, NearestCorner = 3 };
OMB_DESCRIBE_ENUM(OmbLeadLineAttachment, "LeadLineAttachment",
                  {{"Hotspot", 0}, {"Nearest", 1}, {"NearestSide", 2}, {"NearestCorner", 3}})

class OmbLeadLineSettings : public OmbEngineObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbLeadLineSettings* clone() const override { return new OmbLeadLineSettings(*this); }

    // The lead line of a label of the feature from the position (world) to
    // the label (pixels: its box and hotspot), in world coordinates; null
    // when there is nothing to draw. The drawable's transform maps world to
    // pixels.
    OmbRef<OmbSGNode2> createPresentation2(const OmbFeature& feature, const OmbPoint& position, const OmbRect& label,
                                           const OmbPoint& hotSpot, const OmbCreatePresParams& params) const;
    // The line's ends in pixels; false when there is no line.
    bool ends(const OmbPoint& from, const OmbRect& label, const OmbPoint& hotSpot, OmbPoint& start,
              OmbPoint& end) const;

    OmbLeadLineAttachment attachTo = OmbLeadLineAttachment::Hotspot;
    double startMargin = 0;
    double endMargin = 0;
    OmbRef<OmbLineVis> visualizer;
};
