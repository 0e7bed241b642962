/*
 * Runs work items one at a time, in queue order, on a single background thread. The constructor
 * blocks until the thread reports its id, so threadId_ is set before any abort uses it. addWork
 * queues an item and wakes the thread. abortWork either requests an abort of the running item
 * through that id or drops the item from the queue. stop marks the thread dying, which makes it
 * exit before its next item, and joins it. OmbDelayedInvoker instead holds items until execute
 * runs them on the calling thread.
 */
#include <oecore/core/abort.h>
#include <oecore/core/exception.h>
#include <oecore/core/readerwriterlock.h>
#include <oecore/core/runtime.h>
#include <oecore/core/threadid.h>
#include <oecore/view/workerthread.h>

#include <algorithm>
#include <future>

OmbWorkerThread::OmbWorkerThread() {
    std::promise<std::uint32_t> started;
    std::future<std::uint32_t> id = started.get_future();
    thread_ = std::thread([this, &started] {
        started.set_value(Omb_currentThreadId());
        run();
    });
    threadId_ = id.get();
}

OmbWorkerThread::~OmbWorkerThread() { stop(); }

void OmbWorkerThread::addWork(const OmbRef<Work>& work) {
    if (!work) return;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        queue_.push_back(work);
    }
    wake_.notify_one();
}

void OmbWorkerThread::abortWork(const OmbRef<Work>& work) {
    const std::lock_guard<std::mutex> guard(mutex_);
    if (work && work == current_) {
        Omb_requestAbort(threadId_);
        return;
    }
    queue_.erase(std::remove(queue_.begin(), queue_.end(), work), queue_.end());
}

void OmbWorkerThread::die() {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        dying_ = true;
    }
    wake_.notify_one();
}

void OmbWorkerThread::stop() {
    die();
    // The join is skipped on the worker itself, where joining would throw.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void OmbWorkerThread::run() {
    for (;;) {
        OmbRef<Work> work;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return dying_ || !queue_.empty(); });
            // The flag is seen before each item: a stopped thread runs no
            // item still queued.
            if (dying_) return;
            work = queue_.front();
            queue_.pop_front();
            current_ = work;
        }
        {
            const OmbAcquireReaderLock reading(OmbRuntime::configurationLock());
            try {
                work->execute();
            } catch (const OmbException&) {
                // An aborted or failed item ends; the queue goes on.
            }
        }
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            current_.reset();
            // The abort request is reset under the mutex once current_ is cleared, so an abort
            // meant for a finished item cannot reach the next one.
            Omb_resetAbort(threadId_);
        }
        std::this_thread::yield();
    }
}

void OmbDelayedInvoker::invokeLater(const OmbRef<OmbWorkerThread::Work>& work) {
    if (!work) return;
    const std::lock_guard<std::mutex> guard(mutex_);
    pending_.push_back(work);
}

void OmbDelayedInvoker::execute() {
    std::vector<OmbRef<OmbWorkerThread::Work>> now;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        // Swapped out under the lock so items run without holding it; items added meanwhile wait
        // for the next execute.
        now.swap(pending_);
    }
    for (const OmbRef<OmbWorkerThread::Work>& work : now) work->execute();
}
