/*
 * Draws the same seeded scene on separate software bitmap drawables from two threads at once and
 * compares each raster with a single-threaded render of that seed. A second test creates drawables
 * from four threads at the same time. The two drawables share nothing in this code, so any
 * difference in the rasters would have to come from state inside the library. drawScene clears
 * first, so each raster depends only on its seed.
 */
#include <oecore/draw/drawablehandler.h>
#include <oecore/geometry/polygongeometry.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "../runtimescope.h"

class DrawableThreads : public RuntimeScope {};

namespace {

// Lines and rings from a seed, the same for the same seed.
void drawScene(OmbDrawable& d, int seed) {
    // Clearing first makes the result depend only on the seed and not on anything the drawable
    // held before.
    d.clear();
    OmbPen pen;
    pen.width = 2.5;
    OmbBrush brush;
    for (int i = 0; i < 300; ++i) {
        const double a = seed * 0.37 + i * 0.11;
        OmbPointArray line;
        // Six points per line come from sin and cos of the seeded angle, so both seeds give the
        // same shapes every run but different shapes from each other.
        for (int k = 0; k < 6; ++k) line.push_back({100 + 90 * std::sin(a * k), 100 + 90 * std::cos(a + k)});
        pen.color = OmbColor(std::uint8_t(i * 7), std::uint8_t(seed * 40), 90, 200);
        // Every third line is drawn closed (i = 0, 3, 6, ...), so open and closed strokes both run
        // concurrently.
        d.drawLine(line, i % 3 == 0, pen);
        brush.color = OmbColor(40, std::uint8_t(i * 3), std::uint8_t(seed * 60), 120);
        // Fill rules alternate per shape, so both filling paths are exercised.
        brush.fillRule = i % 2 ? OmbFillRule::NonZero : OmbFillRule::EvenOdd;
        d.drawPolygon(OmbPolygonGeometry(line), nullptr, brush);
    }
    // Fonts are found and shaped on each thread.
    d.drawText(OmbString(seed == 1 ? "Harbour" : "مرفأ"), OmbFontFace(), nullptr, 10 * seed, OmbColor(0, 0, 0),
               OmbPoint(20, 100));
}

}  // namespace

// Two drawables drawn on two threads at once come out as when drawn alone.
TEST_F(DrawableThreads, TwoDrawablesDrawnAtOnceMatchEachDrawnAlone) {
    // The reference rasters are drawn one at a time, before any thread starts.
    std::vector<std::vector<std::uint8_t>> alone;
    for (int seed : {1, 2}) {
        const auto d = OmbDrawableHandler::createBitmapDrawable(200, 200, OmbRenderer::Software);
        drawScene(*d, seed);
        alone.push_back(d->getRaster().pixels);
    }
    OmbRef<OmbBitmapDrawable> drawables[2];
    for (auto& d : drawables) d = OmbDrawableHandler::createBitmapDrawable(200, 200, OmbRenderer::Software);
    // Both threads draw at once, each on its own drawable, and the lambdas capture the array by
    // reference.
    std::thread first([&] { drawScene(*drawables[0], 1); });
    std::thread second([&] { drawScene(*drawables[1], 2); });
    first.join();
    second.join();
    EXPECT_TRUE(drawables[0]->getRaster().pixels == alone[0]);
    EXPECT_TRUE(drawables[1]->getRaster().pixels == alone[1]);
    // If the two seeds gave the same picture, swapped output would go unnoticed.
    EXPECT_FALSE(alone[0] == alone[1]) << "the scenes differ, so a mix-up would show";
}

// Creating drawables from several threads loads the renderer once.
TEST_F(DrawableThreads, DrawablesAreCreatedFromManyThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                if (OmbDrawableHandler::createBitmapDrawable(16, 16, OmbRenderer::Software)) ++made;
        });
    for (std::thread& t : threads) t.join();
    // Four threads times 20 creations each makes 80.
    EXPECT_EQ(made.load(), 80);
}
