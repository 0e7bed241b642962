/*
 * Lets several consumers share one input. Each thread keeps its own requests and readers in
 * states_, guarded by lock_. With more than one consumer registered through takeOwnership, callers
 * preparing with alike layer info and ids share one Request. The first get pulls the whole input
 * into that request's cache, and each reader walks the cache at its own position. With at most one
 * consumer, a request streams straight from the input. A reader is removed at its end, so it must
 * be prepared again before further gets.
 */
#include <oecore/core/abort.h>
#include <oecore/ops/splitop.h>

OMB_DEFINE_ENGINE_CLASS(OmbSplitOp, OmbUnaryOp, "SplitOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbSplitOp)

OMB_DESCRIBE_CLASS(OmbSplitOp) {}

// One distinct request and the features its pull cached.
struct OmbSplitOp::Request {
    OmbRef<const OmbLayerInfo> layerInfo;
    OmbRef<Ids> ids;
    std::vector<OmbGeoHolder> cache;
    bool filled = false;
    // With one consumer there is nothing to share: the request streams
    // from the input without a cache.
    bool streaming = false;
    bool started = false;

    // Requests match when their layer info is alike and their id lists are equal, with a null list
    // treated as empty.
    bool alike(const OmbLayerInfo& info, const OmbRef<Ids>& otherIds) const {
        const auto idsOf = [](const OmbRef<Ids>& list) { return list ? list->items() : std::vector<OmbId>(); };
        return layerInfo->alike(info) && idsOf(ids) == idsOf(otherIds);
    }
};

// A caller's open request and its place in the cache.
struct OmbSplitOp::Reader {
    std::shared_ptr<Request> request;
    // Index of the next cached holder this reader receives.
    std::size_t position = 0;
    OmbPerformanceCounter counter;
};

struct OmbSplitOp::ThreadState {
    // Only cached requests are kept here for sharing; streaming requests live only in their
    // reader.
    std::vector<std::shared_ptr<Request>> requests;
    // One reader per caller, so preparing the same caller again replaces its reader.
    std::map<const OmbEngineObject*, Reader> readers;
};

OmbSplitOp::OmbSplitOp() : OmbUnaryOp(true) {}

OmbSplitOp::OmbSplitOp(const OmbRef<OmbOperator>& input) : OmbSplitOp() { this->input(input); }

OmbSplitOp::OmbSplitOp(const OmbSplitOp& other) : OmbUnaryOp(other) {}

OmbSplitOp::~OmbSplitOp() = default;

bool OmbSplitOp::takeOwnership(int) {
    ++consumers_;
    return true;
}

void OmbSplitOp::releaseOwnership() {
    int count = consumers_.load();
    // The count never drops below zero. The compare-exchange retries when another thread changed
    // the count in between.
    while (count > 0 && !consumers_.compare_exchange_weak(count, count - 1)) {
    }
}

void OmbSplitOp::resetPerformanceCounter() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        for (auto& [thread, state] : states_)
            for (auto& [caller, reader] : state->readers) reader.counter.reset();
    }
    if (input()) input()->resetPerformanceCounter();
}

OmbSplitOp::ThreadState& OmbSplitOp::stateOfThisThread() {
    // The entry is created on the thread's first use. Callers hold lock_ while calling this.
    std::unique_ptr<ThreadState>& state = states_[std::this_thread::get_id()];
    if (!state) state = std::make_unique<ThreadState>();
    return *state;
}

bool OmbSplitOp::preparedBy(const OmbEngineObject* caller) const {
    const std::lock_guard<std::mutex> guard(lock_);
    const auto state = states_.find(std::this_thread::get_id());
    return state != states_.end() && state->second->readers.count(caller) > 0;
}

OmbPerformanceCounter OmbSplitOp::getPerformanceCounter(const OmbEngineObject* caller) const {
    const std::lock_guard<std::mutex> guard(lock_);
    const auto state = states_.find(std::this_thread::get_id());
    if (state == states_.end()) return {};
    const auto reader = state->second->readers.find(caller);
    return reader == state->second->readers.end() ? OmbPerformanceCounter() : reader->second.counter;
}

void OmbSplitOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                           const OmbEngineObject* caller) {
    requiredInput();
    const std::lock_guard<std::mutex> guard(lock_);
    ThreadState& state = stateOfThisThread();
    // The consumer count at prepare time fixes the mode of the new request.
    const bool streaming = consumers_.load() <= 1;
    std::shared_ptr<Request> request;
    if (!streaming)
        for (const std::shared_ptr<Request>& open : state.requests)
            if (!open->streaming && open->alike(*layerInfo, ids)) request = open;
    if (!request) {
        request = std::make_shared<Request>();
        request->layerInfo = layerInfo;
        request->ids = ids;
        request->streaming = streaming;
        if (!streaming) state.requests.push_back(request);
    }
    Reader& reader = state.readers[caller];
    reader.request = request;
    // Preparing a caller again restarts it at the beginning of the cache.
    reader.position = 0;
}

void OmbSplitOp::pull(Request& request) {
    OmbOperator& source = requiredInput();
    ++pulls_;
    source.prepare(request.layerInfo, request.ids, this);
    for (OmbGeoHolder holder; source.get(holder, this); holder = OmbGeoHolder()) {
        Omb_checkAbortAndInterrupt();
        // Cached features go to several readers, so they are marked read-only before caching.
        if (const OmbRef<OmbFeature>& feature = holder.geoReadOnly()) feature->markReadOnly();
        request.cache.push_back(std::move(holder));
    }
    source.layerCompleted();
    request.filled = true;
}

bool OmbSplitOp::doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) {
    const std::lock_guard<std::mutex> guard(lock_);
    ThreadState& state = stateOfThisThread();
    const auto found = state.readers.find(caller);
    if (found == state.readers.end()) return false;
    Reader& reader = found->second;
    if (reader.request->streaming) return stream(state, found, holder);
    bool more;
    {
        const OmbPerformanceCounterScope timing(reader.counter);
        Request& request = *reader.request;
        if (!request.filled) {
            // A failed pull leaves the request unfilled for the next try.
            request.cache.clear();
            pull(request);
            // Only the reader that triggered the pull counts the pulled items.
            reader.counter.addItems(request.cache.size());
        }
        more = reader.position < request.cache.size();
        if (more) holder = request.cache[reader.position++];
    }
    // A reader at the end is erased, so its further gets return false until it is prepared again.
    if (!more) state.readers.erase(found);
    return more;
}

bool OmbSplitOp::stream(ThreadState& state, std::map<const OmbEngineObject*, Reader>::iterator reader,
                        OmbGeoHolder& holder) {
    OmbOperator& source = requiredInput();
    Request& request = *reader->second.request;
    {
        const OmbPerformanceCounterScope timing(reader->second.counter);
        // The input is prepared lazily, on the first get of a streaming request.
        if (!request.started) {
            ++pulls_;
            request.started = true;
            source.prepare(request.layerInfo, request.ids, this);
        }
        Omb_checkAbortAndInterrupt();
        if (source.get(holder, this)) {
            reader->second.counter.addItems(1);
            return true;
        }
    }
    // The input is told the layer is complete and the reader is dropped.
    source.layerCompleted();
    state.readers.erase(reader);
    return false;
}

void OmbSplitOp::doUpdateCompleted() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // After an update, all per-thread requests and readers are discarded.
        states_.clear();
    }
    if (input()) input()->updateCompleted();
}

void OmbSplitOp::doFlushCache(bool deep) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        for (auto& [thread, state] : states_)
            for (const std::shared_ptr<Request>& request : state->requests) {
                request->cache.clear();
                // Cleared requests are pulled again on the next get.
                request->filled = false;
            }
    }
    OmbOperator::doFlushCache(deep);
}
