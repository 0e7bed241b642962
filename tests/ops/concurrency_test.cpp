// A split operator read from several threads at once: each thread with
// consumers of its own, alike and different requests.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../runtimescope.h"
#include "chains.h"

namespace {

class SplitThreads : public RuntimeScope {};

TEST_F(SplitThreads, EachThreadIsServedItsOwnRequestsFromOnePullEach) {
    std::vector<OmbPoint> points;
    for (int i = 0; i < 200; ++i) points.emplace_back(i % 20, i / 20);
    OmbRef<OmbSplitOp> split(new OmbSplitOp(readOf(pointSet(points))));
    constexpr int threadCount = 4, rounds = 20;
    // Consumers are made before the threads start: they claim the split.
    std::vector<OmbRef<OmbOperator>> consumers;
    for (int i = 0; i < 2 * threadCount; ++i) consumers.emplace_back(new OmbRectClipOp(split));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            const OmbRef<OmbOperator>& a = consumers[2 * t];
            const OmbRef<OmbOperator>& b = consumers[2 * t + 1];
            for (int round = 0; round < rounds; ++round) {
                // Alike requests of both consumers, then another of one.
                const auto whole = request(OmbRect(0, 0, 19, 9));
                const auto part = request(OmbRect(0, 0, 4.5, 9));
                a->prepare(whole, {}, nullptr);
                b->prepare(request(OmbRect(0, 0, 19, 9)), {}, nullptr);
                if (drain(a).size() != 200 || drain(b).size() != 200) ++wrong;
                b->prepare(part, {}, nullptr);
                if (drain(b).size() != 50) ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Two distinct requests on each thread, each pulled once for the update.
    EXPECT_EQ(split->pulls(), std::uint64_t(2 * threadCount));
    // After the update the next one pulls again.
    split->updateCompleted();
    consumers[0]->prepare(request(OmbRect(0, 0, 19, 9)), {}, nullptr);
    EXPECT_EQ(drain(consumers[0]).size(), 200u);
    EXPECT_EQ(split->pulls(), std::uint64_t(2 * threadCount + 1));
}

}  // namespace
