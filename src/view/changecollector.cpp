/*
 * Gathers, for each collector, the areas of watched memory data sets where features were inserted,
 * removed or changed, so a view can redraw only those areas. Each collector adds itself to a
 * shared registry guarded by a mutex. Every collector makes sure three static handlers sit in the
 * data set events; handlers already in place are reused. Each event walks the registry, clones the
 * feature at most once and adds its old and new bounds to the region of every collector watching
 * that data set. A caller watches data sets, then calls take from time to time, which hands over
 * the gathered region and starts an empty one.
 */
#include <oecore/core/exception.h>
#include <oecore/view/changecollector.h>

#include <algorithm>
#include <vector>

namespace {

using Event = OmbEventHandler<OmbMemoryDataSet, OmbMemoryDataSetEventArgs>;

// A function-local static is built on first use, so the lock exists whatever the order in which
// static objects are initialised.
std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

std::vector<OmbChangeCollector*>& registry() {
    static std::vector<OmbChangeCollector*> collectors;
    return collectors;
}

// The slot the handler has or may take; null when all three are taken.
Event::Handler* slotFor(Event& event, Event::Handler handler) {
    // The first pass finds a handler already installed, so a later collector reuses that slot
    // instead of taking a second one; only when none matches is an empty slot taken.
    for (Event::Handler& slot : event.slots)
        if (slot == handler) return &slot;
    for (Event::Handler& slot : event.slots)
        if (!slot) return &slot;
    return nullptr;
}

}  // namespace

OmbChangeCollector::OmbChangeCollector() {
    const std::lock_guard<std::mutex> guard(registryLock());
    const std::pair<Event*, Event::Handler> handlers[] = {{&OmbMemoryDataSet::featureInsertedEvent, &inserted},
                                                          {&OmbMemoryDataSet::featureRemovedEvent, &removed},
                                                          {&OmbMemoryDataSet::featureChangedEvent, &changed}};
    Event::Handler* slots[3];
    // Every slot is looked up before any is written, so a throw here leaves all three events as
    // they were.
    for (int i = 0; i < 3; ++i) {
        slots[i] = slotFor(*handlers[i].first, handlers[i].second);
        if (!slots[i])
            OMB_THROW(InvalidOperation, "The memory data set events have no free slot for a change collector.");
    }
    // Written once: events may be raised on other threads meanwhile.
    for (int i = 0; i < 3; ++i)
        if (*slots[i] != handlers[i].second) *slots[i] = handlers[i].second;
    // Registration happens under the registry lock, which report also holds, so an event never
    // walks a half-changed list.
    registry().push_back(this);
}

OmbChangeCollector::~OmbChangeCollector() {
    const std::lock_guard<std::mutex> guard(registryLock());
    // The handlers stay installed; once the registry is empty, report loops over nothing.
    std::erase(registry(), this);
}

void OmbChangeCollector::watch(const OmbRef<OmbMemoryDataSet>& dataSet) {
    if (!dataSet) OMB_THROW(NullValue, "dataSet", "ChangeCollector.watch");
    {
        const std::lock_guard<std::mutex> guard(lock_);
        watched_.insert(dataSet->iid());
    }
    // unwatch leaves events enabled on the data set.
    dataSet->enableEvents(true);
}

void OmbChangeCollector::unwatch(const OmbRef<OmbMemoryDataSet>& dataSet) {
    if (!dataSet) return;
    const std::lock_guard<std::mutex> guard(lock_);
    watched_.erase(dataSet->iid());
}

OmbRef<OmbUpdateRegion> OmbChangeCollector::take() {
    OmbRef<OmbUpdateRegion> fresh(new OmbUpdateRegion);
    const std::lock_guard<std::mutex> guard(lock_);
    // The new region is allocated before the lock is taken, and the swap happens under it. A
    // concurrent report therefore lands either in the returned region or in the fresh one, and
    // nothing is lost.
    std::swap(fresh, region_);
    return fresh;
}

bool OmbChangeCollector::empty() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return region_->empty();
}

void OmbChangeCollector::inserted(OmbMemoryDataSet* dataSet, const OmbMemoryDataSetEventArgs& args) {
    report(*dataSet, args, true);
}

void OmbChangeCollector::removed(OmbMemoryDataSet* dataSet, const OmbMemoryDataSetEventArgs& args) {
    // A removal has no new place, so only the old bounds are added.
    report(*dataSet, args, false);
}

void OmbChangeCollector::changed(OmbMemoryDataSet* dataSet, const OmbMemoryDataSetEventArgs& args) {
    // A change counts like an insert: the old bounds, when valid, plus the bounds at the new
    // place.
    report(*dataSet, args, true);
}

void OmbChangeCollector::report(const OmbMemoryDataSet& dataSet, const OmbMemoryDataSetEventArgs& args, bool newPlace) {
    if (!args.feature()) return;
    const std::uint64_t id = dataSet.iid();
    // Reports come under the data set's lock, so the copy is of one state;
    // the view presents the copy later without that lock.
    OmbRef<OmbFeature> copy;
    // Locks are always taken registry first, then the collector's own lock; watch and take take
    // only the collector's lock.
    const std::lock_guard<std::mutex> guard(registryLock());
    for (OmbChangeCollector* collector : registry()) {
        const std::lock_guard<std::mutex> own(collector->lock_);
        if (!collector->watched_.contains(id)) continue;
        // The clone is made lazily and shared by every watching collector; when nobody watches the
        // data set, nothing is cloned.
        if (!copy) copy = OmbRef<OmbFeature>(args.feature()->clone());
        // Invalid old bounds, as for an insert, add only the new place.
        if (!args.oldBounds().isInvalid()) collector->region_->addBounds(copy, args.oldBounds());
        if (newPlace) collector->region_->addBounds(copy);
    }
}
