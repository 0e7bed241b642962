/*
 * Lays a layer out in screen pixels rather than map units. adjust replaces the layer info with one
 * whose area, bounds and update rect are the drawable's pixel rectangle, with one unit per pixel,
 * an identity transform and a screen CRS. It also stores the inverse of the real view transform.
 * toView wraps each node in a transform by that inverse, so adjust must run before toView.
 */
#include <oecore/view/screenlayer.h>

OMB_DEFINE_ENGINE_CLASS(OmbScreenLayer, OmbOrdinaryLayer, "ScreenLayer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbScreenLayer)

OMB_DESCRIBE_CLASS(OmbScreenLayer) {}

void OmbScreenLayer::adjust(UpdateInfo& info) const {
    pixelsToWorld_ = info.layerInfo->viewTransform.inverse();
    OmbRef<OmbLayerInfo> screen(info.layerInfo->clone());
    // Without a drawable the pixel size comes from the layer info.
    const double width = info.drawable ? info.drawable->width() : screen->pixelWidth;
    const double height = info.drawable ? info.drawable->height() : screen->pixelHeight;
    screen->area = screen->bounds = screen->updateRect = OmbRect(0, 0, width, height);
    screen->unitsPerPixelX = screen->unitsPerPixelY = 1;
    screen->is3D = false;
    screen->crs = OmbCrs::screenCoordinateSystem();
    screen->viewTransform = OmbTransform2::identity();
    info.layerInfo = screen;
}

OmbRef<OmbSGNode2> OmbScreenLayer::toView(const OmbRef<OmbSGNode2>& node, const UpdateInfo&) const {
    OmbRef<OmbSGTransformNode2> onScreen(new OmbSGTransformNode2(pixelsToWorld_));
    onScreen->addChild(node);
    return onScreen;
}
