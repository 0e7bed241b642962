// Clipping polylines and polygons of a million vertices in all (a thousand
// of each, a thousand vertices apiece) to a rectangle, against Clipper's
// intersection of the same shapes. Clipper gets its input already on its
// integer grid, so only the clipping is timed; items per second are
// vertices per second.
#include <oecore/geometry/clipbyrect.h>

#include <clipper.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "ratioreporter.h"

namespace {

constexpr int shapeCount = 1000;
constexpr int verticesPerShape = 1000;
constexpr std::int64_t vertexCount = std::int64_t(shapeCount) * verticesPerShape;
constexpr double grid = 1e6;
const OmbRect window(-50, -50, 50, 50);

using Shapes = std::vector<OmbPointArray>;

// Waves running left to right at random heights, in and out over the
// window's edges, none crossing itself.
const Shapes& waves() {
    static const Shapes shapes = [] {
        std::mt19937 random(1);
        std::uniform_real_distribution<double> place(-100, 100);
        Shapes s(shapeCount);
        for (OmbPointArray& wave : s) {
            const double height = place(random), phase = place(random);
            wave.reserve(verticesPerShape);
            for (int i = 0; i < verticesPerShape; ++i) {
                const double x = -100 + 200.0 * i / verticesPerShape;
                wave.push_back({x, height + 30 * std::sin(x / 3 + phase)});
            }
        }
        return s;
    }();
    return shapes;
}

// Star-shaped rings scattered over and around the window.
const Shapes& stars() {
    static const Shapes shapes = [] {
        std::mt19937 random(2);
        std::uniform_real_distribution<double> place(-100, 100), radius(10, 30);
        Shapes s(shapeCount);
        for (OmbPointArray& star : s) {
            const OmbPoint centre(place(random), place(random));
            star.reserve(verticesPerShape);
            for (int i = 0; i < verticesPerShape; ++i)
                star.push_back(centre.addAngle(2 * M_PI * i / verticesPerShape, radius(random)));
        }
        return s;
    }();
    return shapes;
}

ClipperLib::Paths onGrid(const Shapes& shapes) {
    ClipperLib::Paths paths;
    for (const OmbPointArray& shape : shapes) {
        ClipperLib::Path& path = paths.emplace_back();
        for (const OmbPoint& p : shape) path.push_back({std::llround(p.x * grid), std::llround(p.y * grid)});
    }
    return paths;
}

// Each shape clipped on its own, as a renderer or the clipping operator
// does with the features of a layer.
void clipper(benchmark::State& state, const Shapes& shapes, bool closed) {
    const ClipperLib::Paths subjects = onGrid(shapes);
    const ClipperLib::Paths rect = onGrid({{window.sw(), window.se(), window.ne(), window.nw()}});
    for (auto _ : state) {
        for (const ClipperLib::Path& subject : subjects) {
            ClipperLib::Clipper c;
            c.AddPath(subject, ClipperLib::ptSubject, closed);
            c.AddPaths(rect, ClipperLib::ptClip, true);
            ClipperLib::PolyTree tree;
            c.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
            benchmark::DoNotOptimize(tree.Total());
        }
    }
    state.SetItemsProcessed(state.iterations() * vertexCount);
}

void OECoreClipLines(benchmark::State& state) {
    for (auto _ : state)
        for (const OmbPointArray& wave : waves())
            benchmark::DoNotOptimize(OmbClipByRect::clipLine(wave, false, window).size());
    state.SetItemsProcessed(state.iterations() * vertexCount);
}

void OECoreClipPolygons(benchmark::State& state) {
    for (auto _ : state)
        for (const OmbPointArray& star : stars())
            benchmark::DoNotOptimize(OmbClipByRect::clipRing(star, window).size());
    state.SetItemsProcessed(state.iterations() * vertexCount);
}

void ClipperClipLines(benchmark::State& state) { clipper(state, waves(), false); }
void ClipperClipPolygons(benchmark::State& state) { clipper(state, stars(), true); }

}  // namespace

BENCHMARK(OECoreClipLines)->Unit(benchmark::kMillisecond);
BENCHMARK(ClipperClipLines)->Unit(benchmark::kMillisecond);
BENCHMARK(OECoreClipPolygons)->Unit(benchmark::kMillisecond);
BENCHMARK(ClipperClipPolygons)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runWithRatios(argc, argv,
                         {{"OECoreClipLines", "ClipperClipLines"}, {"OECoreClipPolygons", "ClipperClipPolygons"}});
}
