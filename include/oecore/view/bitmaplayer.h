// OmbBitmapLayer ("BitmapLayer"): a layer set drawn into a picture of its
// own, which is then put onto the view's drawable by BlendOperation
// (OmbBlendOperation). The picture is kept and put again as it is while the
// view shows the same thing (same size and transform) and no layer of the
// set reports a change or is flushed.
//
// Transparent: the picture starts transparent, so that what lies below
// shows through; otherwise it starts with the view's background.
// Scrollable: the picture reaches half the view's size beyond each edge,
// and a pan by whole pixels within that reach moves it instead of drawing
// it again.
//
// Selection passes and passes restricted to ids draw the layers directly.
#pragma once

#include <oecore/view/layerset.h>

class OmbBitmapLayer : public OmbLayerSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbBitmapLayer() = default;
    OmbBitmapLayer(const OmbBitmapLayer& other);
    OmbBitmapLayer* clone() const override { return new OmbBitmapLayer(*this); }

    bool scrollable = false;
    bool transparent = false;
    OmbBlendOperation blendOperation = OmbBlendOperation::Blend;

    // How many times the picture was drawn; for tests and statistics.
    std::uint64_t redraws() const noexcept { return redraws_; }

protected:
    void doFlushCache(bool deep) override;
    PrepareResult doPrepare(const UpdateInfo& info) override;
    void doUpdate(const UpdateInfo& info) override;

private:
    // Where the kept picture's pixel (0, 0) lands on the view's drawable,
    // or false when it cannot serve the update.
    bool keptFits(const UpdateInfo& info, int& x, int& y) const;
    void redraw(const UpdateInfo& info);

    OmbRef<OmbBitmapDrawable> picture_;
    // The view's transform and size the picture was drawn for.
    OmbTransform2 drawnFor_;
    int width_ = 0;
    int height_ = 0;
    bool stale_ = true;
    std::uint64_t redraws_ = 0;
};
