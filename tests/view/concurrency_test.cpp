// Switching layers on and off, fading and flushing them from another
// thread while updates run: each call takes effect at a following update.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../runtimescope.h"

namespace {

class LayerThreads : public RuntimeScope {};

}  // namespace

TEST_F(LayerThreads, EnabledOpacityAndFlushFromAnotherThread) {
    OmbRef<OmbMemoryDataSet> data(new OmbMemoryDataSet);
    data->insert(OmbRef<OmbFeature>(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(2, 2, 8, 8))), data->crs())));
    OmbRef<OmbRenderOp> render(new OmbRenderOp(OmbRef<OmbOperator>(new OmbReadOp(data))));
    render->visualizers()->add(OmbRef<OmbVisualizerBase>(new OmbPolygonVis));
    OmbRef<OmbOrdinaryLayer> layer(new OmbOrdinaryLayer);
    layer->input(render);
    layer->cacheMode(OmbOrdinaryLayerCacheMode::Static);

    const OmbRef<OmbBitmapDrawable> drawable = OmbDrawableHandler::createBitmapDrawable(20, 20, OmbRenderer::Software);
    drawable->background(OmbColor(0, 0, 0, 0));
    const auto update = [&] {
        OmbLayer::UpdateInfo info;
        info.layerInfo = OmbRef<OmbLayerInfo>(new OmbLayerInfo);
        info.layerInfo->crs = OmbCrs::wgs84LongLat();
        info.layerInfo->area = info.layerInfo->bounds = OmbRect(0, 0, 10, 10);
        info.layerInfo->viewTransform = OmbTransform2::screenTransform(OmbRect(0, 0, 10, 10), 20, 20);
        info.drawable = drawable;
        drawable->transform2(info.layerInfo->viewTransform);
        drawable->clear();
        OmbDrawVisitor2 visitor(*drawable);
        info.visitor = &visitor;
        layer->initialPrepare(info);
        layer->update(info);
        layer->updateCompleted();
    };

    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int i = 0; i < 20000; ++i) {
            layer->enabled(i % 2 == 0);
            layer->opacity(i % 3 / 2.0);
            layer->flushCache(i % 5 == 0);
        }
        layer->enabled(true);
        layer->opacity(0.5);
        layer->flushCache(true);
        done = true;
    });
    while (!done) update();
    other.join();
    update();
    EXPECT_TRUE(layer->enabled());
    EXPECT_FALSE(layer->hasPendingFlush()) << "flushed by the update";
    EXPECT_NEAR(drawable->getRaster().pixel(10, 10).a, 128, 1) << "green at half opacity over a clear picture";
}
