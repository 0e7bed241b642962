// A memory data set of 100,000 point features: window queries over a
// hundredth of its area, each hit copied into the result.
#include <oecore/core/runtime.h>
#include <oecore/data/memorydataset.h>
#include <oecore/geometry/pointgeometry.h>

#include <benchmark/benchmark.h>

#include <random>
#include <thread>

namespace {

constexpr int featureCount = 100'000;

OmbRef<OmbMemoryDataSet> harbour() {
    OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> place(0, 100);
    for (int i = 0; i < featureCount; ++i) {
        OmbRef<OmbFeature> f(new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(place(random), place(random))),
                                            OmbCrs::wgs84LongLat()));
        f->attributes()->set(OmbAtoms::atom(OmbString("depth")), double(i % 50));
        set->insert(f);
    }
    return set;
}

void MemoryDataSetQuery(benchmark::State& state) {
    const OmbRef<OmbMemoryDataSet> set = harbour();
    std::mt19937 random(2);
    std::uniform_real_distribution<double> place(0, 90);
    std::int64_t hits = 0;
    for (auto _ : state) {
        const double x = place(random), y = place(random);
        const OmbRef<OmbQueryResult> result = set->query(nullptr, OmbRect(x, y, x + 10, y + 10), OmbRef<OmbQuery>());
        while (result->getNext()) ++hits;
    }
    state.counters["hits/query"] = benchmark::Counter(double(hits) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * featureCount);
}

}  // namespace

BENCHMARK(MemoryDataSetQuery)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Shared pointers count atomically only once a second thread exists, as
    // in every process using the library.
    std::thread([] {}).join();
    OmbRuntime::init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OmbRuntime::shutdown();
    return 0;
}
