/*
 * Base for data sets. Each instance gets an iid unique within the process and sits in a weak
 * registry, so it can be looked up by that iid. initialize runs doInitialize under a recursive
 * mutex; when errors are suppressed, a failure leaves the set behaving as empty. The public query,
 * bounds, coverage and feature calls initialize first and then call the subclass's do* hooks.
 * Raster value lookups are built on queryForRasterValue, in throwing and try forms.
 */
#include <oecore/config/xmlparser.h>
#include <oecore/core/exception.h>
#include <oecore/core/globalcache.h>
#include <oecore/core/log.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/data/dataset.h>

#include <atomic>
#include <functional>
#include <map>

OMB_DEFINE_ENGINE_CLASS(OmbDataSet, OmbResourceObject, "DataSet", 0)

namespace {

// Starts at 1, so no data set gets iid 0.
std::atomic<std::uint64_t> nextIid{1};

// Data sets by iid, held weakly: one being destroyed is not handed out
// again, and it leaves the registry as it goes.
struct Registry {
    std::mutex mutex;
    std::map<std::uint64_t, OmbWRef<OmbDataSet>> byIid;
};

Registry& registry() {
    // A function-local static, so it is built on first use, including during static
    // initialisation.
    static Registry r;
    return r;
}

// Data sets read with immediate initialisation are initialised as the
// reader creates them, so that their errors surface at load.
[[maybe_unused]] const bool readerHookInstalled = [] {
    // Objects that are not data sets are ignored.
    OmbXmlParser::initializeDataSet = [](OmbRefCnt& object) {
        if (auto* dataSet = dynamic_cast<OmbDataSet*>(&object)) dataSet->initialize();
    };
    return true;
}();

}  // namespace

OmbRef<OmbCacheGen> (*OmbDataSet::generationOfLayerInfo)(const OmbLayerInfo&) = nullptr;

// Falls back to a fresh global generation when there is no layer info, no hook, or the hook
// returns null.
OmbRef<OmbCacheGen> OmbDataSet::cacheGenerationFor(const OmbLayerInfo* layerInfo) {
    if (layerInfo && generationOfLayerInfo)
        if (OmbRef<OmbCacheGen> generation = generationOfLayerInfo(*layerInfo)) return generation;
    return OmbGlobalCache::instance().newGeneration();
}

OmbDataSet::OmbDataSet(const OmbRef<OmbCrs>& crs, bool connectRasters) : connectRasters_(connectRasters), crs_(crs) {
    if (!crs) OMB_THROW(NullValue, "crs", "OmbDataSet::OmbDataSet");
    // Registration follows the crs check, so a constructor that throws leaves nothing in the
    // registry.
    registerSelf();
}

OmbDataSet::OmbDataSet(const OmbDataSet& other)
    : OmbResourceObject(other),
      connectRasters_(other.connectRasters_),
      suppressInitializationErrors_(other.suppressInitializationErrors()),
      crs_(other.crs_) {
    // The copy gets its own iid; the initialization flags are not copied.
    registerSelf();
}

void OmbDataSet::registerSelf() {
    iid_ = nextIid++;
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.byIid[iid_] = OmbWRef<OmbDataSet>(this);
}

OmbDataSet::~OmbDataSet() {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.byIid.erase(iid_);
}

OmbRef<OmbDataSet> OmbDataSet::dataSet(std::uint64_t iid) {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.byIid.find(iid);
    // An unknown iid gives null.
    return it == r.byIid.end() ? OmbRef<OmbDataSet>() : it->second.strong();
}

void OmbDataSet::bounds(const OmbRect&) { OMB_THROW(PropertyReadOnly, "DataSet.Bounds"); }

void OmbDataSet::initialize(bool force) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Once initialized, only force retries, and only after a failed attempt.
    if (initialized_ && !(force && initializationFailed_)) return;
    // Data sets that cache objects join the global cache once.
    if (auto* cachable = dynamic_cast<OmbICachable*>(this); cachable && !cachable->gcGeneration()) {
        OmbGlobalCache& cache = OmbGlobalCache::instance();
        cachable->gcGeneration(cache.newGeneration());
        cache.addDataSet(cachable, iid());
    }
    try {
        doInitialize();
        initializationFailed_ = false;
    } catch (const OmbException& e) {
        if (!suppressInitializationErrors_)
            OMB_THROW(GenericException, OmbString::literal("Initialization of dataset '") + name() +
                                            OmbString::literal("' failed:") + e.asString());
        OmbLog::error(OmbString::literal("Error occurred during initialization of dataset ") + name() +
                      OmbString::literal(". The error was suppressed, dataset will work as if empty."));
        // The set is marked initialized but failed; queries then return empty results.
        initializationFailed_ = true;
    }
    initialized_ = true;
}

bool OmbDataSet::initialized() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return initialized_;
}

OmbRef<OmbQueryResult> OmbDataSet::query(const OmbLayerInfo* layerInfo, const OmbRect& rect,
                                         const OmbRef<OmbQuery>& query, const std::vector<OmbId>* ids) {
    initialize();
    if (initializationFailed_) return OmbRef<OmbQueryResult>(new OmbSimpleResult);
    return doQuery(layerInfo, rect, query, ids);
}

OmbRef<OmbFeatureEnumerator> OmbDataSet::getFeatures(const OmbRef<OmbFeatureQuery>& featureQuery,
                                                     const OmbRef<OmbQuery>& query) {
    const OmbFeatureQuery& q = OmbFeatureQuery::orEverything(featureQuery);
    // No layer info is passed. All accepted features are collected before the enumerator is
    // returned.
    const OmbRef<OmbQueryResult> result = this->query(nullptr, q.area, query);
    std::vector<OmbRef<OmbFeature>> features;
    while (OmbRef<OmbFeature> f = result->getNext())
        if (q.accepts(*f)) features.push_back(f);
    return OmbRef<OmbFeatureEnumerator>(new OmbFeatureEnumerator(std::move(features)));
}

OmbRef<OmbFeature> OmbDataSet::getFeature(const OmbId& id) {
    initialize();
    // Ids from another data set, where dsid differs from iid_, give null.
    if (initializationFailed_ || id.dsid != iid_) return OmbRef<OmbFeature>();
    return doGetFeature(id.goid);
}

OmbRect OmbDataSet::bounds() {
    initialize();
    return initializationFailed_ ? OmbRect::invalid() : doBounds();
}

OmbRectArea OmbDataSet::getDataCoverage(const OmbRect& rect) {
    initialize();
    OmbRectArea out{OmbRect::invalid(), crs_};
    if (!initializationFailed_) doGetDataCoverage(rect, out, false);
    return out;
}

bool OmbDataSet::doGetDataCoverage(const OmbRect& rect, OmbRectArea& out, bool) {
    // The flag argument is ignored. Returns whether the clipped rectangle is valid.
    out = {rect.clipByCopy(doBounds()), crs_};
    return !out.rect.isInvalid();
}

void OmbDataSet::crs(const OmbRef<OmbCrs>& crs) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The crs is frozen after initialize, even a failed one.
    if (initialized_) OMB_THROW(PropertyFrozen, "DataSet.Crs");
    if (!crs) OMB_THROW(NullValue, "crs", "DataSet.Crs");
    crs_ = crs;
}

bool OmbDataSet::suppressInitializationErrors() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return suppressInitializationErrors_;
}

void OmbDataSet::suppressInitializationErrors(bool suppress) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    suppressInitializationErrors_ = suppress;
}

// --- raster values ----------------------------------------------------------------

OmbRasterSample OmbDataSet::tryAt(const OmbPoint& p) {
    initialize();
    return initializationFailed_ ? OmbRasterSample() : queryForRasterValue(p);
}

OmbRasterSample OmbDataSet::sampleAt(const OmbPoint& p) {
    const OmbRasterSample sample = tryAt(p);
    if (!sample.found) {
        OmbStringBuilder at;
        at << "at (" << OmbFormat::real(p.x) << ", " << OmbFormat::real(p.y) << ")";
        // The error names the point and the data set.
        OMB_THROW(RasterValueNotFound, at.str(), name());
    }
    return sample;
}

namespace {

template <class T>
bool found(const OmbRasterSample& sample, T OmbRasterSample::*member, T& value) {
    if (sample.found) value = sample.*member;
    return sample.found;
}

template <class T>
std::vector<T> valuesAt(const OmbPointArray& points, const std::function<T(const OmbPoint&)>& at) {
    std::vector<T> values;
    values.reserve(points.size());
    // Each point goes through the throwing getter, so the first missing value throws and no
    // partial vector is returned.
    for (const OmbPoint& p : points) values.push_back(at(p));
    return values;
}

}  // namespace

std::uint32_t OmbDataSet::getValueAt(const OmbPoint& p) { return sampleAt(p).value; }
float OmbDataSet::getFloatValueAt(const OmbPoint& p) { return sampleAt(p).floatValue; }
float OmbDataSet::getNormalizedFloatValueAt(const OmbPoint& p) { return sampleAt(p).normalizedValue; }

bool OmbDataSet::tryGetValueAt(const OmbPoint& p, std::uint32_t& value) {
    return found(tryAt(p), &OmbRasterSample::value, value);
}
bool OmbDataSet::tryGetFloatValueAt(const OmbPoint& p, float& value) {
    return found(tryAt(p), &OmbRasterSample::floatValue, value);
}
bool OmbDataSet::tryGetNormalizedFloatValueAt(const OmbPoint& p, float& value) {
    return found(tryAt(p), &OmbRasterSample::normalizedValue, value);
}

std::vector<std::uint32_t> OmbDataSet::getValuesAt(const OmbPointArray& points) {
    return valuesAt<std::uint32_t>(points, [this](const OmbPoint& p) { return getValueAt(p); });
}
std::vector<float> OmbDataSet::getFloatValuesAt(const OmbPointArray& points) {
    return valuesAt<float>(points, [this](const OmbPoint& p) { return getFloatValueAt(p); });
}
std::vector<float> OmbDataSet::getNormalizedFloatValuesAt(const OmbPointArray& points) {
    return valuesAt<float>(points, [this](const OmbPoint& p) { return getNormalizedFloatValueAt(p); });
}
