// Features per second through the read chain: read -> project -> clip ->
// split over a memory data set of 100,000 lines, into Web Mercator.
#include <oecore/oecore.h>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int featureCount = 100'000;

// Each road has three vertices spanning 0.2 degrees and lies within longitude -170 to 170 and
// latitude -60 to 60, so every feature projects into Web Mercator. The class attribute cycles from
// 0 to 4.
OmbRef<OmbMemoryDataSet> roads() {
    OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> lon(-170, 170), lat(-60, 60);
    for (int i = 0; i < featureCount; ++i) {
        const double x = lon(random), y = lat(random);
        OmbRef<OmbFeature> f(new OmbFeature(
            OmbRef<OmbGeometry>(new OmbLineGeometry(OmbPointArray{{x, y}, {x + 0.1, y + 0.05}, {x + 0.2, y}})),
            set->crs()));
        f->attributes()->set(OmbAtoms::atom(OmbString("class")), i % 5);
        set->insert(f);
    }
    return set;
}

// The whole world, or a tenth of it across, where the clip cuts.
void ReadProjectClipSplit(benchmark::State& state) {
    // BENCHMARK_MAIN does no runtime setup, so this function initialises the runtime itself. The
    // inner scope releases every reference before shutdown.
    OmbRuntime::init();
    {
        const OmbRef<OmbMemoryDataSet> set = roads();
        // The chain is built inside out, so pulling from split pulls through clip, project and
        // read in turn.
        OmbRef<OmbSplitOp> split(new OmbSplitOp(OmbRef<OmbOperator>(
            new OmbRectClipOp(OmbRef<OmbOperator>(new OmbProjectOp(OmbRef<OmbOperator>(new OmbReadOp(set))))))));
        OmbRef<OmbLayerInfo> info(new OmbLayerInfo);
        info->crs = OmbCrs::wgs84MercatorWeb();
        // Argument 0 gives a half-width of 180, an area of ±180 by ±72 degrees. Argument 1 gives
        // 18, an area of ±18 by ±7.2 degrees, which the clip has to cut.
        const double half = state.range(0) == 0 ? 180 : 18;
        OmbCrs::wgs84LongLat()->projectTo(*info->crs, OmbRect(-half, -half / 2.5, half, half / 2.5), info->area);
        info->bounds = info->area;
        std::int64_t features = 0;
        for (auto _ : state) {
            // Each iteration prepares the chain, drains it and completes the layer, so every pass
            // reads the whole set again.
            split->prepare(info, {}, nullptr);
            for (OmbGeoHolder holder; split->get(holder, nullptr);) ++features;
            split->layerCompleted();
        }
        // The items rate counts features produced by split, which can differ from the 100,000
        // read.
        state.SetItemsProcessed(features);
        state.counters["features/read"] = benchmark::Counter(double(features) / double(state.iterations()));
    }
    OmbRuntime::shutdown();
}
BENCHMARK(ReadProjectClipSplit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
