/*
 * A layer set that renders its child layers into an offscreen software bitmap and copies it onto
 * the target. The picture is reused across updates while the view has only moved by whole pixels
 * within the margin. When Scrollable is on, the picture is padded by half the view size on each
 * side. stale_, set by a cache flush or by a prepare that reports a change, forces a redraw.
 * Selection passes, id-only updates and updates without a drawable go to the plain layer set.
 */
#include <oecore/draw/drawablehandler.h>
#include <oecore/view/bitmaplayer.h>

#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbBitmapLayer, OmbLayerSet, "BitmapLayer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbBitmapLayer)

OMB_DESCRIBE_CLASS(OmbBitmapLayer) {
    using B = OmbBitmapLayer;
    // Defaults are Blend, with Scrollable and Transparent off.
    d.property<OmbBlendOperation>(
        "BlendOperation", [](const B& b) { return b.blendOperation; },
        [](B& b, OmbBlendOperation op) { b.blendOperation = op; }, OmbBlendOperation::Blend);
    d.property<bool>(
        "Scrollable", [](const B& b) { return b.scrollable; }, [](B& b, bool on) { b.scrollable = on; }, false);
    d.property<bool>(
        "Transparent", [](const B& b) { return b.transparent; }, [](B& b, bool on) { b.transparent = on; }, false);
}

// Copies only the configuration; the picture and redraw state are not taken from the other layer.
OmbBitmapLayer::OmbBitmapLayer(const OmbBitmapLayer& other)
    : OmbLayerSet(other),
      scrollable(other.scrollable),
      transparent(other.transparent),
      blendOperation(other.blendOperation) {}

void OmbBitmapLayer::doFlushCache(bool deep) {
    stale_ = true;
    OmbLayerSet::doFlushCache(deep);
}

OmbLayer::PrepareResult OmbBitmapLayer::doPrepare(const UpdateInfo& info) {
    const PrepareResult result = OmbLayerSet::doPrepare(info);
    if (result.changed) stale_ = true;
    return result;
}

bool OmbBitmapLayer::keptFits(const UpdateInfo& info, int& x, int& y) const {
    // Reuse needs a picture that is not stale and a view of the same size.
    if (stale_ || !picture_ || info.drawable->width() != width_ || info.drawable->height() != height_) return false;
    const OmbTransform2& now = info.layerInfo->viewTransform;
    const OmbTransform2& then = drawnFor_;
    // The linear part of the transform must match exactly; only the translation may differ.
    if (now.a != then.a || now.b != then.b || now.c != then.c || now.d != then.d) return false;
    // Moved by whole pixels, within the picture's reach.
    const double dx = now.e - then.e, dy = now.f - then.f;
    // Only whole-pixel moves can be served by shifting the copy.
    if (dx != std::round(dx) || dy != std::round(dy)) return false;
    const int margin = scrollable ? width_ / 2 : 0, marginY = scrollable ? height_ / 2 : 0;
    // With width 800 and Scrollable on, the margin is 400, so a move of dx 150 gives x = 150 - 400
    // = -250. Without Scrollable the margin is 0 and only a move of zero passes.
    if (std::abs(dx) > margin || std::abs(dy) > marginY) return false;
    x = int(dx) - margin;
    y = int(dy) - marginY;
    return true;
}

void OmbBitmapLayer::redraw(const UpdateInfo& info) {
    width_ = info.drawable->width();
    height_ = info.drawable->height();
    // These margins must match the ones in keptFits.
    const int marginX = scrollable ? width_ / 2 : 0, marginY = scrollable ? height_ / 2 : 0;
    const int width = width_ + 2 * marginX, height = height_ + 2 * marginY;
    // The bitmap is created again only when the size it needs changes.
    if (!picture_ || picture_->width() != width || picture_->height() != height)
        picture_ = OmbDrawableHandler::createBitmapDrawable(width, height, OmbRenderer::Software);
    drawnFor_ = info.layerInfo->viewTransform;
    // The view transform followed by a shift of the margins puts the view's origin at (marginX,
    // marginY) in the picture.
    const OmbTransform2 toPicture = drawnFor_.then(OmbTransform2::translation(marginX, marginY));
    picture_->transform2(toPicture);
    picture_->background(transparent ? OmbColor(0, 0, 0, 0) : info.drawable->background());
    picture_->clear();

    // The layers see the picture as the view, reaching its margins.
    UpdateInfo inPicture = info;
    OmbRef<OmbLayerInfo> request(info.layerInfo->clone());
    // The whole picture is mapped back through the inverse transform, so the layers fetch data for
    // the margins too.
    const OmbRect reach = toPicture.inverse().apply(OmbRect(0, 0, width, height));
    request->area = request->bounds = request->updateRect = reach;
    request->pixelWidth = width;
    request->pixelHeight = height;
    request->viewTransform = toPicture;
    request->drawable = picture_.get();
    inPicture.layerInfo = request;
    inPicture.drawable = picture_;
    {
        // The visitor's scope ends after the deferred passes are drawn, so its destructor restores
        // the picture's transform only after all drawing.
        OmbDrawVisitor2 visitor(*picture_);
        inPicture.visitor = &visitor;
        for (const OmbRef<OmbLayer>& layer : *layers()) layer->update(inPicture);
        visitor.renderRemainingPasses();
    }
    stale_ = false;
    ++redraws_;
}

void OmbBitmapLayer::doUpdate(const UpdateInfo& info) {
    // A layer that is not selectable adds nothing to selection passes.
    if (info.selectionPass && !selectable()) return;
    if (!info.drawable || info.selectionPass || info.onlyIds) {
        OmbLayerSet::doUpdate(info);
        return;
    }
    int x = 0, y = 0;
    if (!keptFits(info, x, y)) {
        redraw(info);
        // Called again after the redraw to compute the offsets; the move is now zero, so x and y
        // are minus the margins.
        keptFits(info, x, y);
    }
    info.drawable->copyDrawable(*picture_, blendOperation, x, y);
}
