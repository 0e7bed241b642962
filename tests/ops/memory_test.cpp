// A chain streams: reading an area through read, project, clip and split
// takes the same memory at its peak whether the area holds 10 000 features
// or 100 000. The program counts the bytes allocated through operator new.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "../runtimescope.h"
#include "chains.h"

namespace {

std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void* allocate(std::size_t size) {
    // The size travels in front of the block, so that delete knows it.
    void* block = std::malloc(size + 16);
    if (!block) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::int64_t now = liveBytes += std::int64_t(size);
    std::int64_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + 16;
}

void release(void* pointer) {
    if (!pointer) return;
    void* block = static_cast<char*>(pointer) - 16;
    liveBytes -= std::int64_t(*static_cast<std::size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace {

class Streaming : public RuntimeScope {};

// The most memory in use while the chain is read, above what was in use
// before it was prepared; and the number of features read.
std::pair<std::int64_t, std::size_t> peakWhileReading(std::size_t featureCount) {
    OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    for (std::size_t i = 0; i < featureCount; ++i) {
        const double x = -170 + 340.0 * double(i % 1000) / 1000, y = -60 + 120.0 * double(i / 1000) / 100;
        OmbRef<OmbAttributeSet> attributes(new OmbAttributeSet);
        attributes->set(OmbAtoms::atom(OmbString("name")), OmbString("a feature of the test"));
        set->insert(OmbRef<OmbFeature>(new OmbFeature(
            OmbRef<OmbGeometry>(new OmbLineGeometry(OmbPointArray{{x, y}, {x + 0.2, y + 0.1}, {x + 0.3, y}})),
            set->crs(), attributes)));
    }
    OmbRef<OmbSplitOp> split(
        new OmbSplitOp(OmbRef<OmbOperator>(new OmbRectClipOp(OmbRef<OmbOperator>(new OmbProjectOp(readOf(set)))))));
    OmbRef<OmbLayerInfo> info(new OmbLayerInfo);
    info->crs = OmbCrs::wgs84MercatorWeb();
    OmbCrs::wgs84LongLat()->projectTo(*info->crs, OmbRect(-180, -70, 180, 70), info->area);
    info->bounds = info->area;
    const std::int64_t before = liveBytes.load();
    peakBytes = before;
    std::size_t read = 0;
    split->prepare(info, {}, nullptr);
    for (OmbGeoHolder holder; split->get(holder, nullptr);) ++read;
    split->layerCompleted();
    return {peakBytes.load() - before, read};
}

TEST_F(Streaming, PeakMemoryDoesNotGrowWithTheFeaturesDelivered) {
    const auto [small, smallCount] = peakWhileReading(10000);
    const auto [large, largeCount] = peakWhileReading(100000);
    ASSERT_EQ(smallCount, 10000u);
    ASSERT_EQ(largeCount, 100000u);
    // Ten times the features; the peak may differ by little more than the
    // size of a few features.
    EXPECT_LT(large, small + 64 * 1024) << "peak above the start: " << small << " bytes for 10 000 features, " << large
                                        << " for 100 000";
}

}  // namespace
