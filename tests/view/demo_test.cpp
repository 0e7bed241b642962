// The bundled demo map drawn end to end from its configuration file: read
// from GeoPackages, projected, styled, drawn, compared with reference
// pictures; and drawn a hundred times without the heap growing.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include "../draw/referenceimage.h"
#include "../runtimescope.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count (its header does not come with g++).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds on the heap now.
std::size_t liveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

class DemoMap : public RuntimeScope {
protected:
    void SetUp() override {
        RuntimeScope::SetUp();
        configuration = OmbRef<OmbConfiguration>(
            new OmbConfiguration(OmbString(OECORE_DEMO_DIR "/world.px"), OmbDataSetInitialization::Immediate));
        view = omb_dynamic_cast<OmbView>(configuration->getPublicObject(OmbString("World.Map")));
        ASSERT_TRUE(view);
        picture = OmbDrawableHandler::createBitmapDrawable(640, 480, OmbRenderer::Software);
        picture->background(view->drawable()->background());
        view->drawable(picture);
    }

    OmbRef<OmbConfiguration> configuration;
    OmbRef<OmbView> view;
    OmbRef<OmbBitmapDrawable> picture;
};

}  // namespace

TEST_F(DemoMap, WorldInWebMercatorAndEuropeInEqualArea) {
    view->update(true);
    EXPECT_TRUE(looksLikeReference(*picture, "demo-world"));

    view->crs(OmbCrs::fromUrn(OmbString("epsg:3035"), OmbDatumShiftChoice::Conservative));
    view->area(OmbRect(2400000, 1200000, 7600000, 5600000));
    view->update(true);
    EXPECT_TRUE(looksLikeReference(*picture, "demo-europe-laea"));
}

TEST_F(DemoMap, DrawingAgainDoesNotGrowTheHeap) {
    // Europe: a third of the world's features, every layer, quicker under
    // the sanitizers. The first frames fill the caches (fonts, symbols, open
    // files).
    view->area(OmbRect(-1500000, 4000000, 4500000, 11000000));
    for (int i = 0; i < 5; ++i) view->update(true);
    const std::size_t settled = liveHeapBytes();
    for (int i = 0; i < 95; ++i) view->update(true);
    const std::size_t after = liveHeapBytes();
    EXPECT_LT(after, settled + 256 * 1024) << "from " << settled << " to " << after << " bytes";
}
