// Switching layers on and off, fading and flushing them from another
// thread while updates run: each call takes effect at a following update.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../runtimescope.h"

namespace {

// Adds nothing to RuntimeScope; it only groups the layer threading test under its own name.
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
    // Static cache mode means updates also draw from and rebuild the layer's kept buffer while the
    // other thread flushes it.
    layer->cacheMode(OmbOrdinaryLayerCacheMode::Static);

    // 20 × 20 pixels over the 10 × 10 area gives two pixels a unit, so pixel (10, 10) lies at unit
    // 5, inside the square from 2 to 8.
    const OmbRef<OmbBitmapDrawable> drawable = OmbDrawableHandler::createBitmapDrawable(20, 20, OmbRenderer::Software);
    // A fully transparent background, so the final alpha at a pixel comes only from what the layer
    // draws at its opacity.
    drawable->background(OmbColor(0, 0, 0, 0));
    // Runs on the test thread only and builds a fresh layer info and visitor each time, as a
    // view's update would.
    const auto update = [&] {
        OmbLayer::UpdateInfo info;
        info.layerInfo = OmbRef<OmbLayerInfo>(new OmbLayerInfo);
        info.layerInfo->crs = OmbCrs::wgs84LongLat();
        info.layerInfo->area = info.layerInfo->bounds = OmbRect(0, 0, 10, 10);
        info.layerInfo->viewTransform = OmbTransform2::screenTransform(OmbRect(0, 0, 10, 10), 20, 20);
        info.drawable = drawable;
        drawable->transform2(info.layerInfo->viewTransform);
        // Cleared before every update so the picture read at the end holds only the last update's
        // drawing.
        drawable->clear();
        OmbDrawVisitor2 visitor(*drawable);
        info.visitor = &visitor;
        layer->initialPrepare(info);
        layer->update(info);
        layer->updateCompleted();
    };

    // Atomic so the loop on the test thread sees the other thread's final write.
    std::atomic<bool> done{false};
    std::thread other([&] {
        // Toggles enabled each step, cycles opacity through 0, 0.5 and 1, and passes true to
        // flushCache every fifth step; for i = 4 that is enabled, opacity 0.5, flushCache(false).
        for (int i = 0; i < 20000; ++i) {
            layer->enabled(i % 2 == 0);
            layer->opacity(i % 3 / 2.0);
            layer->flushCache(i % 5 == 0);
        }
        // Set after the loop so they are the last values written, whatever the loop left behind.
        layer->enabled(true);
        layer->opacity(0.5);
        layer->flushCache(true);
        done = true;
    });
    while (!done) update();
    other.join();
    // Starts after the join, so every call of the other thread came before it and must take effect
    // here.
    update();
    EXPECT_TRUE(layer->enabled());
    EXPECT_FALSE(layer->hasPendingFlush()) << "flushed by the update";
    // Half opacity over a clear picture gives an alpha of 255 × 0.5 = 127.5; the tolerance of 1
    // accepts rounding either way.
    EXPECT_NEAR(drawable->getRaster().pixel(10, 10).a, 128, 1) << "green at half opacity over a clear picture";
}

namespace {

// Adds nothing to RuntimeScope; it only groups the view threading test.
class ViewThreads : public RuntimeScope {};

// The demo map's view in a picture of its own.
OmbRef<OmbBitmapDrawable> pictureFor(OmbView& view) {
    // Always 320 × 240, whatever the view's own drawable is; it takes over that drawable's
    // background.
    OmbRef<OmbBitmapDrawable> picture = OmbDrawableHandler::createBitmapDrawable(320, 240, OmbRenderer::Software);
    picture->background(view.drawable()->background());
    // Each view gets a picture of its own, so two views drawing at once never share a target.
    view.drawable(picture);
    return picture;
}

}  // namespace

TEST_F(ViewThreads, TwoViewsOfOneConfigurationDrawAtOnce) {
    OmbRef<OmbConfiguration> configuration(
        new OmbConfiguration(OmbString(OECORE_DEMO_DIR "/world.px"), OmbDataSetInitialization::Immediate));
    // Yields null if the name is absent or the object is not a view, which the ASSERT stops on.
    const OmbRef<OmbView> world = omb_dynamic_cast<OmbView>(configuration->getPublicObject(OmbString("World.Map")));
    ASSERT_TRUE(world);
    // A second view of the same configuration: copies of the layers and
    // their chains over the same data sets and visualizers.
    const OmbRef<OmbView> europe(world->clone());
    // Only the clone's area changes, so the two views draw different pictures from the same data
    // sets.
    europe->area(OmbRect(-1500000, 4000000, 4500000, 11000000));
    const OmbRef<OmbBitmapDrawable> worldPicture = pictureFor(*world), europePicture = pictureFor(*europe);

    // Drawn one after the other first, to give the pixels each picture must match when drawn at
    // the same time.
    world->update(true);
    europe->update(true);
    const OmbImage worldAlone = worldPicture->getRaster(), europeAlone = europePicture->getRaster();

    // Both pictures are cleared each round, so a picture left over from an earlier draw cannot
    // pass the comparison.
    for (int round = 0; round < 2; ++round) {
        worldPicture->clear();
        europePicture->clear();
        // Europe draws on another thread while the world draws on this one; the join comes before
        // the comparison so both are finished.
        std::thread other([&] { europe->update(true); });
        world->update(true);
        other.join();
        // Exact equality: any interference between the views through their shared data sets or
        // visualizers would show as a different pixel.
        EXPECT_TRUE(worldPicture->getRaster().pixels == worldAlone.pixels) << "round " << round;
        EXPECT_TRUE(europePicture->getRaster().pixels == europeAlone.pixels) << "round " << round;
    }
}
