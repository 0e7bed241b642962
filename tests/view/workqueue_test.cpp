// The worker thread and the delayed invoker under many producers: order,
// aborts of queued and running items, stopping, and the configuration
// lock held while an item runs.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "../runtimescope.h"

namespace {

// Each test runs inside its own runtime.
class WorkQueues : public RuntimeScope {};

// Work that runs a function.
class Call : public OmbWorkerThread::Work {
public:
    explicit Call(std::function<void()> body) : body_(std::move(body)) {}
    void execute() override { body_(); }

private:
    std::function<void()> body_;
};

// Wraps a function as a reference-counted work item for addWork, abortWork and invokeLater.
OmbRef<OmbWorkerThread::Work> call(std::function<void()> body) {
    return OmbRef<OmbWorkerThread::Work>(new Call(std::move(body)));
}

// An item that holds the worker until released.
struct Gate {
    std::promise<void> entered, release;
    OmbRef<OmbWorkerThread::Work> work() {
        return call([this] {
            entered.set_value();
            release.get_future().wait();
        });
    }
};

}  // namespace

TEST_F(WorkQueues, ItemsRunInOrderFromManyProducers) {
    OmbWorkerThread worker;
    constexpr int producers = 4, items = 200;
    std::mutex seenMutex;
    std::vector<std::vector<int>> seen(producers);
    std::vector<std::thread> threads;
    // Four threads queue 200 items each at the same time. Only the order within one producer is
    // checked, as producers interleave freely.
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < items; ++i)
                worker.addWork(call([&, p, i] {
                    // seen is filled on the worker thread and read on the test thread.
                    const std::lock_guard<std::mutex> guard(seenMutex);
                    seen[p].push_back(i);
                }));
        });
    for (std::thread& t : threads) t.join();
    std::promise<void> done;
    // Queued after every producer has joined, so when it runs all 800 earlier items have run.
    worker.addWork(call([&] { done.set_value(); }));
    done.get_future().wait();
    for (int p = 0; p < producers; ++p) {
        ASSERT_EQ(seen[p].size(), std::size_t(items));
        for (int i = 0; i < items; ++i) EXPECT_EQ(seen[p][i], i);
    }
}

TEST_F(WorkQueues, AbortingQueuedAndRunningItems) {
    OmbWorkerThread worker;
    Gate gate;
    // The gate keeps the worker busy, so the next item is certain to be still queued when it is
    // aborted.
    worker.addWork(gate.work());
    gate.entered.get_future().wait();
    std::atomic<bool> queuedRan{false};
    const OmbRef<OmbWorkerThread::Work> queued = call([&] { queuedRan = true; });
    worker.addWork(queued);
    // Aborted while queued: it never runs.
    worker.abortWork(queued);
    gate.release.set_value();

    // The running item sees the request at its next check.
    std::promise<void> started;
    std::atomic<bool> aborted{false};
    // Checks for an abort every millisecond and rethrows it, so the worker sees the item end by
    // abort.
    const OmbRef<OmbWorkerThread::Work> running = call([&] {
        started.set_value();
        try {
            for (;;) {
                Omb_checkAbort();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const OmbXAbort&) {
            aborted = true;
            throw;
        }
    });
    worker.addWork(running);
    started.get_future().wait();
    // The item is already running when the abort is asked for.
    worker.abortWork(running);
    // The request ends with the item: the next one runs to its end.
    std::promise<bool> next;
    worker.addWork(call([&] {
        // One check is enough: an abort request left over from the item before would throw here at
        // once.
        bool clean = true;
        try {
            Omb_checkAbort();
        } catch (const OmbXAbort&) {
            clean = false;
        }
        next.set_value(clean);
    }));
    EXPECT_TRUE(next.get_future().get());
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(queuedRan);
}

TEST_F(WorkQueues, StopWaitsForTheRunningItemAndRunsNoQueuedOne) {
    // Held by pointer so it can be destroyed only after stop has returned.
    auto worker = std::make_unique<OmbWorkerThread>();
    Gate gate;
    std::atomic<bool> finished{false}, queuedRan{false};
    worker->addWork(call([&] {
        gate.entered.set_value();
        gate.release.get_future().wait();
        finished = true;
    }));
    // Queued behind the gated item; stop must drop it.
    worker->addWork(call([&] { queuedRan = true; }));
    gate.entered.get_future().wait();
    // The flag is up before the running item ends, whichever thread runs
    // first from here.
    worker->die();
    // stop runs on its own thread because it blocks until the gated item ends, and only this
    // thread can release it.
    std::thread stopper([&] { worker->stop(); });
    gate.release.set_value();
    stopper.join();
    EXPECT_TRUE(finished) << "stop returned before the running item ended";
    EXPECT_FALSE(queuedRan);
    worker.reset();
}

TEST_F(WorkQueues, ItemsHoldTheConfigurationLockForReading) {
    OmbWorkerThread worker;
    Gate gate;
    worker.addWork(gate.work());
    gate.entered.get_future().wait();
    std::atomic<bool> written{false};
    // The writer lock cannot be taken while a running item holds the configuration lock for
    // reading.
    std::thread writer([&] {
        const OmbAcquireWriterLock writing(OmbRuntime::configurationLock());
        written = true;
    });
    // Gives the writer time to get the lock if it could.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written) << "a configuration change overlapped a running item";
    gate.release.set_value();
    writer.join();
    EXPECT_TRUE(written);
}

TEST_F(WorkQueues, DelayedInvokerRunsWhatWasCollectedOnTheCallingThread) {
    OmbDelayedInvoker invoker;
    std::atomic<int> count{0};
    std::thread::id ranOn;
    std::vector<std::thread> producers;
    // Four threads queue 100 items each; none of them runs anything.
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                invoker.invokeLater(call([&] {
                    ++count;
                    // Each item records its thread; all must be the thread that called execute.
                    ranOn = std::this_thread::get_id();
                }));
        });
    for (std::thread& t : producers) t.join();
    EXPECT_EQ(count, 0) << "nothing runs before execute";
    invoker.execute();
    EXPECT_EQ(count, 400);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // execute empties the collection, so a second call finds nothing.
    invoker.execute();
    EXPECT_EQ(count, 400) << "each item runs once";
}

TEST_F(WorkQueues, ChangeCollectorTakesReportsFromManyEditingThreads) {
    OmbRef<OmbMemoryDataSet> data(new OmbMemoryDataSet);
    OmbRef<OmbChangeCollector> changes(new OmbChangeCollector);
    changes->watch(data);
    constexpr int producers = 4, perProducer = 200;
    std::atomic<int> running{producers};
    std::vector<std::thread> editors;
    for (int p = 0; p < producers; ++p)
        editors.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                // Each insertion reports one place; every odd i also removes the feature,
                // reporting a second.
                const OmbId id = data->insert(OmbRef<OmbFeature>(
                    new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(p, i * 0.1)), data->crs())));
                if (i % 2) data->remove(id);
            }
            --running;
        });
    std::size_t places = 0;
    const auto count = [&] {
        const OmbRef<OmbUpdateRegion> taken = changes->take();
        for (const auto& [dataSet, rects] : *taken) places += rects.size();
    };
    while (running > 0) count();
    for (std::thread& t : editors) t.join();
    // Collects whatever was reported after the last take in the loop.
    count();
    // 200 insertions and 100 removals per producer: 300 places each, 1200 in all.
    EXPECT_EQ(places, producers * perProducer * 3u / 2) << "every insertion, and the removal of every second";
}
