// Work that must not run inside a view update:
//
//   OmbWorkerThread    a background thread running queued work items in
//                      order (tile reading, compression), each under the
//                      configuration lock's reader side, so that a change of
//                      the object graph never overlaps a running item
//   OmbDelayedInvoker  work collected from any thread and run later, all at
//                      once, on the thread that calls execute()
//
// Thread safety: addWork, abortWork, die, stop, invokeLater and execute may
// be called from any thread; work items run outside the queues' mutexes.
#pragma once

#include <oecore/core/ref.h>
#include <oecore/core/refcnt.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class OmbWorkerThread {
public:
    // One piece of work. Long work calls Omb_checkAbort() now and then, so
    // that abortWork can end it.
    class Work : public OmbRefCnt {
    public:
        virtual void execute() = 0;
    };

    // Starts the thread.
    OmbWorkerThread();
    // Stops the thread (see stop).
    ~OmbWorkerThread();
    OmbWorkerThread(const OmbWorkerThread&) = delete;
    OmbWorkerThread& operator=(const OmbWorkerThread&) = delete;

    // Queued at the end; run after everything queued before it.
    void addWork(const OmbRef<Work>& work);
    // A queued item is taken out without running; the running one is asked
    // to abort, which it sees at its next abort check.
    void abortWork(const OmbRef<Work>& work);
    // Tells the thread to end before its next item; returns at once.
    void die();
    // Tells the thread to end and waits until it has: the running item
    // finishes, queued items are not run.
    void stop();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<OmbRef<Work>> queue_;
    OmbRef<Work> current_;
    bool dying_ = false;
    std::uint32_t threadId_ = 0;
    std::thread thread_;
};

class OmbDelayedInvoker {
public:
    void invokeLater(const OmbRef<OmbWorkerThread::Work>& work);
    // Runs, in order, every item collected until now.
    void execute();

private:
    std::mutex mutex_;
    std::vector<OmbRef<OmbWorkerThread::Work>> pending_;
};
