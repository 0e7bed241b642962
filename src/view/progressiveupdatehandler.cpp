/*
 * Tracks which engine objects are busy for a view and on which thread, with one mutex guarding
 * both. busyEventArgs hands out a copy of the list, so callers can use it while new objects are
 * added. reset swaps in a new empty list, and sendDataReady reaches the view only while
 * view_.strong() still gives it.
 */
#include <oecore/view/progressiveupdatehandler.h>
#include <oecore/view/view.h>

// The view is stored without const so that sendDataReady can call it later.
OmbProgressiveUpdateHandler::OmbProgressiveUpdateHandler(const OmbView& view)
    : view_(const_cast<OmbView*>(&view)), busy_(new OmbEngineObjectVec) {}

void OmbProgressiveUpdateHandler::addBusyObject(const OmbRef<OmbEngineObject>& object, OmbBusyThread thread) {
    const std::lock_guard<std::mutex> guard(mutex_);
    busy_->add(object);
    // Only the thread of the most recently added object is kept.
    thread_ = thread;
}

bool OmbProgressiveUpdateHandler::hasBusyObjects() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return busy_->size() > 0;
}

OmbBusyEventArgs OmbProgressiveUpdateHandler::busyEventArgs() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    OmbRef<OmbEngineObjectVec> copy(new OmbEngineObjectVec);
    for (const OmbRef<OmbEngineObject>& object : *busy_) copy->add(object);
    return OmbBusyEventArgs(thread_, copy);
}

void OmbProgressiveUpdateHandler::reset() {
    const std::lock_guard<std::mutex> guard(mutex_);
    busy_ = OmbRef<OmbEngineObjectVec>(new OmbEngineObjectVec);
    thread_ = OmbBusyThread::None;
}

void OmbProgressiveUpdateHandler::sendDataReady() const {
    if (const OmbRef<OmbView> view = view_.strong()) view->sendDataReady();
}
