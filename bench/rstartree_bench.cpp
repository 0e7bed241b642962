// A million small rectangles, inserted one by one, then 100,000 tiny window
// queries: OECore's R*-tree (on doubles, and on the 16-bit boxes the spatial
// index stores), Boost.Geometry's rtree with rstar<16>, and libspatialindex's
// R*-tree (capacity 16), on the same data in one run. Heap growth during the
// build is printed as each index's memory. Queries run five times each; the
// ratios compare the best runs.
#include <oecore/rstartree/boxquantizer.h>
#include <oecore/rstartree/rstartree.h>

#include <spatialindex/SpatialIndex.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "ratioreporter.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BoostBox = bg::model::box<bg::model::point<double, 2, bg::cs::cartesian>>;
using BoostTree = bgi::rtree<std::pair<BoostBox, std::uint32_t>, bgi::rstar<16>>;
using DoubleTree = OmbRStarTree<double, std::uint32_t>;
using QuantisedTree = OmbRStarTree<std::uint16_t, std::uint32_t>;

constexpr std::size_t rectangleCount = 1'000'000;
constexpr std::size_t windowCount = 100'000;
constexpr double world = 1000;
// Data rectangles reach up to world + 1 (an origin below 1000 plus a size below 1), and the
// quantizer's extent is chosen to cover them.
const OmbBoxQuantizer quantizer(0, 0, world + 1, world + 1);

struct Rect {
    double x0, y0, x1, y1;
};

// Origins are uniform in [0, world), and width and height are each uniform in [0, largest).
std::vector<Rect> randomRects(unsigned seed, std::size_t count, double largest) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(0, world), size(0, largest);
    std::vector<Rect> rects(count);
    for (Rect& r : rects) {
        r.x0 = place(random), r.y0 = place(random);
        r.x1 = r.x0 + size(random), r.y1 = r.y0 + size(random);
    }
    return rects;
}

const std::vector<Rect>& data() {
    // Both data sets are generated once with fixed seeds, so every index gets identical rectangles
    // and windows.
    static const std::vector<Rect> rects = randomRects(1, rectangleCount, 1);
    return rects;
}
const std::vector<Rect>& windows() {
    static const std::vector<Rect> rects = randomRects(2, windowCount, 0.05);
    return rects;
}

// Heap in use, blocks the allocator mapped on their own included.
std::size_t heapInUse() {
    // Heap use is glibc's bytes allocated from the arena plus the bytes in separately mapped
    // blocks.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The visitor counts hits and ignores nodes. The batch overload adds the whole batch size.
struct CountVisitor : SpatialIndex::IVisitor {
    std::size_t hits = 0;
    void visitNode(const SpatialIndex::INode&) override {}
    void visitData(const SpatialIndex::IData&) override { ++hits; }
    void visitData(std::vector<const SpatialIndex::IData*>& v) override { hits += v.size(); }
};

// One index kind: build it, answer a window with a count.
struct Index {
    virtual ~Index() = default;
    virtual void build() = 0;
    virtual std::size_t count(const Rect& w) const = 0;
};

struct OECoreDouble : Index {
    std::unique_ptr<DoubleTree> tree;
    void build() override {
        tree = std::make_unique<DoubleTree>();
        std::uint32_t i = 0;
        // Each id is the rectangle's position in data().
        for (const Rect& r : data()) tree->insert({r.x0, r.y0, r.x1, r.y1}, i++);
    }
    std::size_t count(const Rect& w) const override {
        std::size_t n = 0;
        tree->windowQuery({w.x0, w.y0, w.x1, w.y1}, [&n](const auto&, std::uint32_t) { return ++n, true; });
        return n;
    }
};

struct OECoreQuantised : Index {
    std::unique_ptr<QuantisedTree> tree;
    void build() override {
        tree = std::make_unique<QuantisedTree>();
        std::uint32_t i = 0;
        // Stored rectangles go through entry() and query windows through window(), which are
        // separate quantizer conversions.
        for (const Rect& r : data()) tree->insert(quantizer.entry(r.x0, r.y0, r.x1, r.y1), i++);
    }
    std::size_t count(const Rect& w) const override {
        std::size_t n = 0;
        tree->windowQuery(quantizer.window(w.x0, w.y0, w.x1, w.y1),
                          [&n](const auto&, std::uint32_t) { return ++n, true; });
        return n;
    }
};

struct Boost : Index {
    std::unique_ptr<BoostTree> tree;
    void build() override {
        tree = std::make_unique<BoostTree>();
        std::uint32_t i = 0;
        // Rectangles are inserted one at a time, not bulk-loaded, to match how the other indexes
        // are built.
        for (const Rect& r : data()) tree->insert({BoostBox({r.x0, r.y0}, {r.x1, r.y1}), i++});
    }
    std::size_t count(const Rect& w) const override {
        std::size_t n = 0;
        tree->query(bgi::intersects(BoostBox({w.x0, w.y0}, {w.x1, w.y1})),
                    boost::make_function_output_iterator([&n](const auto&) { ++n; }));
        return n;
    }
};

struct LibSpatialIndex : Index {
    std::unique_ptr<SpatialIndex::IStorageManager> storage;
    std::unique_ptr<SpatialIndex::ISpatialIndex> tree;
    void build() override {
        // The old tree is released before the storage it was created on is replaced. Member order
        // likewise destroys tree before storage.
        tree.reset();
        storage.reset(SpatialIndex::StorageManager::createNewMemoryStorageManager());
        SpatialIndex::id_type indexId;
        // The arguments are a fill factor of 0.7, index and leaf capacities of 16, two dimensions
        // and the R* variant. The index id is written back into indexId.
        tree.reset(
            SpatialIndex::RTree::createNewRTree(*storage, 0.7, 16, 16, 2, SpatialIndex::RTree::RV_RSTAR, indexId));
        SpatialIndex::id_type i = 0;
        for (const Rect& r : data()) {
            const double lo[2] = {r.x0, r.y0}, hi[2] = {r.x1, r.y1};
            // Each entry stores no payload, just an empty byte block.
            tree->insertData(0, nullptr, SpatialIndex::Region(lo, hi, 2), i++);
        }
    }
    std::size_t count(const Rect& w) const override {
        const double lo[2] = {w.x0, w.y0}, hi[2] = {w.x1, w.y1};
        CountVisitor visitor;
        tree->intersectsWithQuery(SpatialIndex::Region(lo, hi, 2), visitor);
        return visitor.hits;
    }
};

template <class I>
void buildBenchmark(benchmark::State& state) {
    // The index object is created outside the loop. build() replaces any previous tree, so each
    // iteration measures a fresh build.
    I index;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        index.build();
        // MB is the heap growth across build(), in units of 10^6 bytes. RatioReporter also prints
        // memory ratios from this counter.
        state.counters["MB"] = double(heapInUse() - before) / 1e6;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rectangleCount));
}

template <class I>
void queryBenchmark(benchmark::State& state) {
    // The index is built before timing starts, so only the 100,000 window counts are measured.
    I index;
    index.build();
    std::size_t hits = 0;
    for (auto _ : state)
        for (const Rect& w : windows()) hits += index.count(w);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(windowCount));
}

}  // namespace

// A build inserts a million rectangles, so each build benchmark runs a single iteration.
BENCHMARK(buildBenchmark<OECoreDouble>)->Name("OECoreBuild")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(buildBenchmark<OECoreQuantised>)->Name("OECoreQuantisedBuild")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(buildBenchmark<Boost>)->Name("BoostBuild")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(buildBenchmark<LibSpatialIndex>)->Name("LibSpatialIndexBuild")->Unit(benchmark::kMillisecond)->Iterations(1);
// Queries run five repetitions, and the reporter compares each side's best.
BENCHMARK(queryBenchmark<OECoreDouble>)->Name("OECoreQuery")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(queryBenchmark<OECoreQuantised>)->Name("OECoreQuantisedQuery")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(queryBenchmark<Boost>)->Name("BoostQuery")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(queryBenchmark<LibSpatialIndex>)->Name("LibSpatialIndexQuery")->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    // The quantised tree is compared with both peers, and the double tree with Boost only.
    return runWithRatios(argc, argv,
                         {{"OECoreBuild", "BoostBuild"},
                          {"OECoreQuantisedBuild", "BoostBuild"},
                          {"OECoreQuantisedBuild", "LibSpatialIndexBuild"},
                          {"OECoreQuery", "BoostQuery"},
                          {"OECoreQuantisedQuery", "BoostQuery"},
                          {"OECoreQuantisedQuery", "LibSpatialIndexQuery"}});
}
