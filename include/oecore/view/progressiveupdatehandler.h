// OmbProgressiveUpdateHandler: how layers that read in the background tell
// their view about it. During an update a layer adds the objects still
// loading (addBusyObject); the view reports them by its busy event when the
// update ends, or raises its idle event when there are none. When the data
// arrives, the background thread calls sendDataReady, which raises the
// view's data-ready event if the view still exists; the application then
// updates again.
//
// Thread safety: every operation may be called from any thread.
#pragma once

#include <oecore/core/engineobject.h>
#include <oecore/core/ref.h>
#include <oecore/core/refvec.h>

#include <mutex>

class OmbView;

// Which kind of thread is still working for the view.
enum class OmbBusyThread : int { None = 0, Reader = 1, Worker = 2 };

struct OmbBusyEventArgs {
    OmbBusyEventArgs() : objects_(new OmbEngineObjectVec) {}
    OmbBusyEventArgs(OmbBusyThread thread, const OmbRef<OmbEngineObjectVec>& objects)
        : thread_(thread), objects_(objects) {}
    OmbBusyThread busyThread() const noexcept { return thread_; }
    const OmbRef<OmbEngineObjectVec>& busyObjects() const noexcept { return objects_; }

private:
    OmbBusyThread thread_ = OmbBusyThread::None;
    OmbRef<OmbEngineObjectVec> objects_;
};

class OmbProgressiveUpdateHandler {
public:
    explicit OmbProgressiveUpdateHandler(const OmbView& view);

    void addBusyObject(const OmbRef<OmbEngineObject>& object, OmbBusyThread thread = OmbBusyThread::Reader);
    bool hasBusyObjects() const;
    // A shallow copy of the busy objects and the thread of the last one.
    OmbBusyEventArgs busyEventArgs() const;
    // Forgets the busy objects (at the end of every update).
    void reset();
    // From a background thread: the view raises dataReadyEvent.
    void sendDataReady() const;

private:
    OmbWRef<OmbView> view_;
    mutable std::mutex mutex_;
    OmbRef<OmbEngineObjectVec> busy_;
    OmbBusyThread thread_ = OmbBusyThread::None;
};
