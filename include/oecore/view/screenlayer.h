// OmbScreenLayer ("ScreenLayer"): an ordinary layer whose features are in
// pixels of the drawable (a scale bar, a frame, a logo): its chain sees an
// area of (0, 0, width, height) in the screen system, a pixel a unit, and
// whatever the view shows, its presentation stays where it is on the
// screen.
#pragma once

#include <oecore/view/ordinarylayer.h>

class OmbScreenLayer : public OmbOrdinaryLayer {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbScreenLayer() = default;
    OmbScreenLayer(const OmbScreenLayer& other) = default;
    OmbScreenLayer* clone() const override { return new OmbScreenLayer(*this); }

protected:
    void adjust(UpdateInfo& info) const override;
    OmbRef<OmbSGNode2> toView(const OmbRef<OmbSGNode2>& node, const UpdateInfo& info) const override;

private:
    // From pixels to the view's world for the update under way.
    mutable OmbTransform2 pixelsToWorld_;
};
