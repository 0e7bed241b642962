/*
 * Base behaviour for pipeline operators. An operator is prepared with an OmbLayerInfo, asked for
 * features with get until it returns false, then told layerCompleted and updateCompleted, and by
 * default each step is forwarded to every non-null input. Around the virtual do* hooks it adds
 * timing, deferred cache flushes, a diagnostic mode that replaces the output with a checkerboard
 * raster, and single-owner claims on inputs, and operators with several readers skip timing and
 * diagnostics. OmbOperatorMap, with its Copy and Scope guards and a thread-local active map, makes
 * a deep copy of an operator graph copy each operator once.
 */
#include <oecore/config/classdescription.h>
#include <oecore/core/exception.h>
#include <oecore/geometry/rastergeometry.h>
#include <oecore/ops/operator.h>

OMB_DEFINE_ENGINE_CLASS(OmbOperator, OmbResourceObject, "Operator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbOperator)

OMB_DESCRIBE_CLASS(OmbOperator) {
    d.property<bool>(
        "Diagnostic", [](const OmbOperator& o) { return o.diagnostic(); },
        [](OmbOperator& o, bool v) { o.diagnostic(v); }, false);
}

// --- OmbOperatorMap -------------------------------------------------------------

namespace {

// The map used by the deep copy running on this thread, or null when no copy is under way.
thread_local OmbOperatorMap* activeMap = nullptr;

// The union of the inputs' bounds.
class UnionBounds : public OmbBoundsCalculator {
public:
    explicit UnionBounds(std::vector<OmbRef<OmbBoundsCalculator>> parts) : parts_(std::move(parts)) {}
    // Inputs with invalid bounds are ignored, so with none left the result is invalid.
    OmbRect bounds(const OmbRef<OmbCrs>& crs) override {
        OmbRect all = OmbRect::invalid();
        for (const OmbRef<OmbBoundsCalculator>& part : parts_) {
            const OmbRect b = part->bounds(crs);
            if (!b.isInvalid()) all.bounds(b);
        }
        return all;
    }

private:
    std::vector<OmbRef<OmbBoundsCalculator>> parts_;
};

// A 10 x 10 raster over the request, in a checkerboard of two greys (RGBA),
// for the diagnostic mode.
OmbRef<OmbFeature> diagnosticRaster(const OmbLayerInfo& info) {
    constexpr int size = 10;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(size * size * 4);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column) {
            std::uint8_t* pixel = pixels->data() + 4 * (row * size + column);
            // Shade follows the parity of row + column, so neighbouring cells differ.
            const std::uint8_t grey = (row + column) % 2 ? 96 : 160;
            pixel[0] = pixel[1] = pixel[2] = grey;
            pixel[3] = 255;
        }
    // Without a valid request area the raster covers the unit square.
    const OmbRect area = info.area.isInvalid() ? OmbRect(0, 0, 1, 1) : info.area;
    OmbRef<OmbGeometry> raster(new OmbRasterGeometry(area, size, size, pixels));
    return OmbRef<OmbFeature>(new OmbFeature(raster, info.crs));
}

}  // namespace

OmbRef<OmbOperator> OmbOperatorMap::find(const OmbOperator* source) const {
    const auto it = copies_.find(source);
    return it == copies_.end() ? OmbRef<OmbOperator>() : it->second;
}

void OmbOperatorMap::add(const OmbOperator* source, const OmbRef<OmbOperator>& copy) { copies_[source] = copy; }

// Inside a running deep copy the active map is reused, so an input reached along two paths is
// copied once. Otherwise a fresh map serves only this input's subgraph.
OmbRef<OmbOperator> OmbOperatorMap::copyOfInput(const OmbRef<OmbOperator>& input) {
    if (!input) return input;
    if (activeMap) return input->cloneWithMap(activeMap);
    OmbOperatorMap map;
    return input->cloneWithMap(&map);
}

// Only the outermost Copy creates and installs a map; nested ones own nothing and change nothing.
OmbOperatorMap::Copy::Copy() {
    if (activeMap) return;
    own_ = std::make_unique<OmbOperatorMap>();
    activeMap = own_.get();
}

OmbOperatorMap::Copy::~Copy() {
    // Resetting to null fits because only the outermost Copy owns the map.
    if (own_) activeMap = nullptr;
}

// Makes map active for the guard's lifetime and restores the previous one afterwards, so scopes
// nest.
OmbOperatorMap::Scope::Scope(OmbOperatorMap* map) : previous_(activeMap) { activeMap = map; }

OmbOperatorMap::Scope::~Scope() { activeMap = previous_; }

// --- OmbOperator ----------------------------------------------------------------

OmbOperator::OmbOperator(const OmbOperator& other)
    : OmbResourceObject(other), severalReaders_(other.severalReaders_), diagnostic_(other.diagnostic_) {}

OmbOperator::~OmbOperator() = default;

OmbRef<OmbOperator> OmbOperator::cloneWithMap(OmbOperatorMap* map) const {
    // A source already copied in this map gets its existing copy, so shared inputs stay shared in
    // the copy.
    if (OmbRef<OmbOperator> copied = map->find(this)) return copied;
    // clone runs with map active, so copy constructors of inputs reach it through copyOfInput.
    const OmbOperatorMap::Scope scope(map);
    OmbRef<OmbOperator> copy(static_cast<OmbOperator*>(clone()));
    map->add(this, copy);
    return copy;
}

OmbRef<OmbOperator> OmbOperator::deepCopy(OmbOperatorMap* map) const {
    OmbOperatorMap own;
    return cloneWithMap(map ? map : &own);
}

// The base has no inputs, and every index yields a reference to a static null.
const OmbRef<OmbOperator>& OmbOperator::getInputAt(unsigned) const {
    static const OmbRef<OmbOperator> none;
    return none;
}

// Resets this counter and, recursively, those of all inputs.
void OmbOperator::resetPerformanceCounter() {
    performanceCounter_.reset();
    for (unsigned i = 0; i < nrOfInputs(); ++i)
        if (const OmbRef<OmbOperator>& input = getInputAt(i)) input->resetPerformanceCounter();
}

// An atomic 0-to-1 swap: only the first claimant succeeds until releaseOwnership. The argument is
// ignored.
bool OmbOperator::takeOwnership(int) {
    int expected = 0;
    return owned_.compare_exchange_strong(expected, 1);
}

void OmbOperator::releaseOwnership() { owned_.store(0); }

// Every input adds its attributes to the same schema.
void OmbOperator::getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema) {
    for (unsigned i = 0; i < nrOfInputs(); ++i)
        if (const OmbRef<OmbOperator>& input = getInputAt(i)) input->getAttributeSchema(schema);
}

void OmbOperator::claimInput(const OmbRef<OmbOperator>& input) {
    // An operator is the input of one owner at a time, and a second claim throws SharingViolation.
    if (input && !input->takeOwnership(0)) OMB_THROW(SharingViolation, OmbString::literal("input"));
}

void OmbOperator::releaseInput(const OmbRef<OmbOperator>& input) {
    if (input) input->releaseOwnership();
}

void OmbOperator::performPendingFlush() {
    // exchange reads and clears the flags at once, so each flushCache request is acted on once,
    // with the deep mark taken only alongside a pending flush.
    if (flushPending_.exchange(false)) doFlushCache(flushDeep_.exchange(false));
}

// A shared operator completes once ever prepared. Otherwise it completes only with a layer info
// set and no diagnostic raster, because in diagnostic mode doPrepare never ran.
bool OmbOperator::completes() const {
    return severalReaders_ ? everPrepared_.load() : layerInfo_ && !diagnosticFeature_;
}

void OmbOperator::prepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                          const OmbEngineObject* caller) {
    // With several readers, the timing, the diagnostic mode and the layerInfo_ record are skipped.
    if (severalReaders_) {
        performPendingFlush();
        everPrepared_.store(true);
        doPrepare(layerInfo, ids, caller);
        return;
    }
    const OmbPerformanceCounterScope timing(performanceCounter_);
    performPendingFlush();
    layerInfo_ = layerInfo;
    diagnosticFeature_ = OmbRef<OmbFeature>();
    // Diagnostic mode needs both the operator's flag and the request's flag. It skips doPrepare,
    // so inputs are not prepared.
    if (diagnostic_ && layerInfo && layerInfo->diagnostic) {
        diagnosticFeature_ = diagnosticRaster(*layerInfo);
        diagnosticDelivered_ = false;
        return;
    }
    doPrepare(layerInfo, ids, caller);
}

bool OmbOperator::get(OmbGeoHolder& holder, const OmbEngineObject* caller) {
    if (severalReaders_) return doGet(holder, caller);
    const OmbPerformanceCounterScope timing(performanceCounter_);
    // The diagnostic raster is delivered once, and then the end is reported.
    if (diagnosticFeature_) {
        if (diagnosticDelivered_) return false;
        holder.clear();
        holder.geoObject(diagnosticFeature_);
        diagnosticDelivered_ = true;
        return true;
    }
    return doGet(holder, caller);
}

void OmbOperator::layerCompleted() {
    if (completes()) doLayerCompleted();
}

void OmbOperator::updateCompleted() {
    if (completes()) doUpdateCompleted();
}

void OmbOperator::flushCache(bool deep) {
    // The deep mark first, so that a prepare that sees the request sees it.
    if (deep) flushDeep_.store(true);
    flushPending_.store(true);
}

// Calls doFlushCache directly, without going through the other operator's pending flag.
void OmbOperator::doFlushOperator(const OmbRef<OmbOperator>& op, bool deep) {
    if (op) op->doFlushCache(deep);
}

// Runs a full prepare, get, layerCompleted and updateCompleted cycle over the query area and
// gathers the features the query accepts. A null query is taken as everything.
OmbRef<OmbFeatureEnumerator> OmbOperator::getFeatures(const OmbRef<OmbCrs>& crs, const OmbRef<OmbFeatureQuery>& query) {
    const OmbFeatureQuery& q = OmbFeatureQuery::orEverything(query);
    OmbRef<OmbLayerInfo> info(new OmbLayerInfo);
    info->crs = crs;
    info->area = info->bounds = q.area;
    std::vector<OmbRef<OmbFeature>> features;
    {
        // The guard's destructor calls layerCompleted when this block ends, before updateCompleted
        // below.
        const OmbOperatorPrepareGuard prepared(OmbRef<OmbOperator>(this), info, OmbRef<Ids>(), nullptr);
        for (OmbGeoHolder holder; get(holder, nullptr);) {
            const OmbRef<OmbFeature>& feature = holder.geoReadOnly();
            if (feature && q.accepts(*feature)) features.push_back(feature);
        }
    }
    updateCompleted();
    return OmbRef<OmbFeatureEnumerator>(new OmbFeatureEnumerator(std::move(features)));
}

OmbRef<OmbFeature> OmbOperator::getRasterFeature(const OmbRef<OmbCrs>& crs, const OmbRect& area) {
    const OmbRef<OmbFeatureEnumerator> features =
        getFeatures(crs, OmbRef<OmbFeatureQuery>(new OmbFeatureQuery(area, {})));
    // Returns the first raster feature, or null when there is none.
    while (OmbRef<OmbFeature> feature = features->next())
        if (feature->isRaster()) return feature;
    return {};
}

void OmbOperator::getDataSources(std::vector<std::uint64_t>& ids) { doGetDataSources(ids); }

OmbRef<OmbBoundsCalculator> OmbOperator::getBoundsCalculator() { return doGetBoundsCalculator(); }

void OmbOperator::initializeAttributesList(OmbAttributeSetList& list, const OmbRef<OmbAttributeSet>& set,
                                           const OmbAttributeSetList& parent) {
    // Parent sets come first and the given set, if any, last.
    list.pushAll(parent);
    if (set) list.push(set);
}

void OmbOperator::initializeAttributesList(OmbAttributeSetList& list, const OmbFeature& feature,
                                           const OmbAttributeSetList& parent) {
    initializeAttributesList(list, feature.attributes(), parent);
}

void OmbOperator::doFlushCache(bool deep) {
    // A shallow flush does nothing here, while a deep one flushes each input directly.
    if (!deep) return;
    for (unsigned i = 0; i < nrOfInputs(); ++i) doFlushOperator(getInputAt(i), deep);
}

bool OmbOperator::doGet(OmbGeoHolder&, const OmbEngineObject*) { return false; }

void OmbOperator::doGetDataSources(std::vector<std::uint64_t>& ids) {
    for (unsigned i = 0; i < nrOfInputs(); ++i)
        if (const OmbRef<OmbOperator>& input = getInputAt(i)) input->getDataSources(ids);
}

void OmbOperator::doLayerCompleted() {
    for (unsigned i = 0; i < nrOfInputs(); ++i)
        if (const OmbRef<OmbOperator>& input = getInputAt(i)) input->layerCompleted();
}

void OmbOperator::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                            const OmbEngineObject*) {
    for (unsigned i = 0; i < nrOfInputs(); ++i)
        if (const OmbRef<OmbOperator>& input = getInputAt(i)) input->prepare(layerInfo, ids, this);
}

void OmbOperator::doUpdateCompleted() {
    for (unsigned i = 0; i < nrOfInputs(); ++i)
        if (const OmbRef<OmbOperator>& input = getInputAt(i)) input->updateCompleted();
}

OmbRef<OmbBoundsCalculator> OmbOperator::doGetBoundsCalculator() {
    std::vector<OmbRef<OmbBoundsCalculator>> parts;
    for (unsigned i = 0; i < nrOfInputs(); ++i)
        if (const OmbRef<OmbOperator>& input = getInputAt(i))
            if (OmbRef<OmbBoundsCalculator> part = input->getBoundsCalculator()) parts.push_back(part);
    // A calculator is returned even with no parts, and its bounds are then invalid.
    return OmbRef<OmbBoundsCalculator>(new UnionBounds(std::move(parts)));
}

OmbOperatorPrepareGuard::OmbOperatorPrepareGuard(const OmbRef<OmbOperator>& op,
                                                 const OmbRef<const OmbLayerInfo>& layerInfo,
                                                 const OmbRef<OmbOperator::Ids>& ids, const OmbEngineObject* caller)
    : op_(op) {
    // Prepare runs in the constructor, so if it throws the destructor does not run and
    // layerCompleted is not called.
    op_->prepare(layerInfo, ids, caller);
}

OmbOperatorPrepareGuard::~OmbOperatorPrepareGuard() {
    // layerCompleted also runs when the block is left by an exception.
    try {
        op_->layerCompleted();
    } catch (const OmbException&) {
        // Already logged when raised; a destructor cannot pass it on.
    }
}
