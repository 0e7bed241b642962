#include <oecore/data/memorydataset.h>
#include <oecore/geometry/pointgeometry.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../runtimescope.h"

class MemoryDataSetThreads : public RuntimeScope {};

// Readers query while a writer inserts and removes; every result is a
// consistent set of copies.
TEST_F(MemoryDataSetThreads, ReadersQueryWhileAWriterEdits) {
    const OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    std::atomic<long> seen{0};
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done.load()) {
                const OmbRef<OmbQueryResult> result = set->query(nullptr, OmbRect(0, 0, 50, 50), OmbRef<OmbQuery>());
                while (OmbRef<OmbFeature> f = result->getNext()) {
                    EXPECT_FALSE(f->isOwned());
                    ++seen;
                }
            }
        });
    std::vector<OmbId> ids;
    for (int i = 0; i < 2000; ++i) {
        ids.push_back(set->insert(OmbRef<OmbFeature>(
            new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(i % 100, i % 100)), OmbCrs::wgs84LongLat()))));
        if (i % 3 == 0) set->remove(ids[static_cast<std::size_t>(i / 2)]);
    }
    // On a loaded machine the readers may start late: let them read once.
    while (seen.load() == 0) std::this_thread::yield();
    done = true;
    for (std::thread& t : readers) t.join();
}
