/*
 * Holds features in memory in an ordered map keyed by a counter, each entry keeping the feature
 * and its bounds as of insert or the last change notice. insert takes ownership of a feature,
 * stamps it with this data set's id and the next counter value and raises an event; remove and
 * clear release that ownership. A recursive mutex guards the map. Queries either scan under the
 * lock, copying each hit, or hand out a Cursor that takes the lock again on each step and looks up
 * the next key after the last one delivered. The described members expose the CRS, the four sides
 * of the user bounds, a flag and the feature collection to configuration.
 */
#include <oecore/core/exception.h>
#include <oecore/data/memorydataset.h>

OMB_DEFINE_ENGINE_CLASS(OmbMemoryDataSet, OmbDataSet, "MemoryDataSet", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbMemoryDataSet)

OmbEventHandler<OmbMemoryDataSet, OmbMemoryDataSetEventArgs> OmbMemoryDataSet::featureInsertedEvent;
OmbEventHandler<OmbMemoryDataSet, OmbMemoryDataSetEventArgs> OmbMemoryDataSet::featureRemovedEvent;
OmbEventHandler<OmbMemoryDataSet, OmbMemoryDataSetEventArgs> OmbMemoryDataSet::featureChangedEvent;

namespace {

using M = OmbMemoryDataSet;

// One side of the user bounds.
void side(OmbDescriptionBuilder<M>& d, const char* name, double OmbRect::*member) {
    // One helper serves all four sides through a pointer to member. The setter reads the whole
    // rectangle, changes one side and writes it back through bounds(), so it throws once the data
    // set is initialized. The default is that side of the infinite rectangle.
    d.property<double>(
        name, [member](const M& m) { return m.userBounds().*member; },
        [member](M& m, double v) {
            OmbRect b = m.userBounds();
            b.*member = v;
            m.bounds(b);
        },
        OmbRect::infinite().*member);
}

}  // namespace

OMB_DESCRIBE_CLASS(OmbMemoryDataSet) {
    d.object<OmbCrs>(
        "Crs", [](const M& m) { return m.crs(); }, [](M& m, const OmbRef<OmbCrs>& v) { m.crs(v); });
    side(d, "BoundsXMin", &OmbRect::xmin);
    side(d, "BoundsYMin", &OmbRect::ymin);
    side(d, "BoundsXMax", &OmbRect::xmax);
    side(d, "BoundsYMax", &OmbRect::ymax);
    d.property<bool>(
        "SuppressInitializationErrors", [](const M& m) { return m.suppressInitializationErrors(); },
        [](M& m, bool v) { m.suppressInitializationErrors(v); });
    // The setter inserts each feature of the given collection in turn, adding to any features
    // already held. Each one passes insert's checks, so one bad feature throws part way through.
    d.collection<M::Features>("Features", "FeatureCollection", &M::features,
                              [](M& m, const OmbRef<M::Features>& features) {
                                  for (const OmbRef<OmbFeature>& f : *features) m.insert(f);
                              })
        .onlyWithFeatures();
}

// With no CRS given, the data set uses WGS 84 longitude/latitude.
OmbMemoryDataSet::OmbMemoryDataSet() : OmbDataSet(OmbCrs::wgs84LongLat()) {}

OmbMemoryDataSet::OmbMemoryDataSet(const OmbRef<OmbCrs>& crs) : OmbDataSet(crs) {}

// Other's features are cloned under other's lock and inserted in other's key order. The clones get
// fresh keys from this object's counter, not other's ids. bounds_ is copied before the loop
// because insert checks each clone against it.
OmbMemoryDataSet::OmbMemoryDataSet(const OmbMemoryDataSet& other) : OmbDataSet(other), bounds_(other.bounds_) {
    const std::lock_guard<std::recursive_mutex> lock(other.lock_);
    for (const auto& [goid, entry] : other.features_) insert(OmbRef<OmbFeature>(entry.feature->clone()));
}

OmbMemoryDataSet::~OmbMemoryDataSet() {
    // Gives back the ownership that insert took, so the features can be owned elsewhere after this
    // set is gone.
    for (const auto& [goid, entry] : features_) entry.feature->releaseOwnership();
}

// The checks run in order: null, CRS equality, overlap with the user bounds, then ownership. A
// failing check throws before the map or the feature is touched. Keys come from nextGoid_++ and
// are never handed out again, even after a remove.
OmbId OmbMemoryDataSet::insert(const OmbRef<OmbFeature>& feature) {
    if (!feature) OMB_THROW(NullValue, "feature", "MemoryDataSet.insert");
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!feature->crs() || !(*feature->crs() == *crs())) OMB_THROW(InvalidCoordinateReferenceSystem);
    // The bounds are cached so that queries, doBounds and removal events use them without asking
    // the feature again; fireFeatureChanged refreshes them.
    const OmbRect featureBounds = feature->bounds();
    if (!featureBounds.overlap(bounds_)) OMB_THROW(MemoryDataSetFeatureOutside, name());
    if (!feature->takeOwnership(0)) OMB_THROW(SharingViolation, "Feature");
    const OmbId id(iid(), nextGoid_++);
    feature->setIid(id.goid);
    feature->setDataSet(id.dsid, false);
    features_[id.goid] = {feature, featureBounds};
    // The event is raised while the lock is still held, so listeners run under it.
    raise(featureInsertedEvent, feature);
    return id;
}

// Returns false for an id of another data set or an unknown key. The local reference keeps the
// feature alive after the map entry is erased, so listeners still get a valid object.
bool OmbMemoryDataSet::remove(const OmbId& id) {
    OmbRef<OmbFeature> removed;
    {
        const std::lock_guard<std::recursive_mutex> lock(lock_);
        const auto it = id.dsid == iid() ? features_.find(id.goid) : features_.end();
        if (it == features_.end()) return false;
        removed = it->second.feature;
        const OmbRect place = it->second.bounds;
        removed->releaseOwnership();
        features_.erase(it);
        // The removal event carries the cached bounds, the place the feature occupied.
        raise(featureRemovedEvent, removed, place);
    }
    return true;
}

// Unlike remove, clear raises no events.
void OmbMemoryDataSet::clear() {
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    for (const auto& [goid, entry] : features_) entry.feature->releaseOwnership();
    features_.clear();
}

// The collection holds the stored feature objects themselves, not clones, in key order. It is
// allocated before the lock is taken.
OmbRef<OmbMemoryDataSet::Features> OmbMemoryDataSet::features() const {
    OmbRef<Features> all(new Features);
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    for (const auto& [goid, entry] : features_) all->add(entry.feature);
    return all;
}

std::size_t OmbMemoryDataSet::featureCount() const {
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    return features_.size();
}

// Call this after changing a feature so that its cached bounds stay right. If the feature is null,
// belongs to another data set or is not found, the old bounds stay invalid, but the event is still
// raised.
void OmbMemoryDataSet::fireFeatureChanged(const OmbRef<OmbFeature>& feature) {
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    // The cached bounds follow the change; the listeners learn the old ones.
    OmbRect before = OmbRect::invalid();
    if (feature && feature->id().dsid == iid())
        if (const auto it = features_.find(feature->id().goid); it != features_.end()) {
            before = it->second.bounds;
            it->second.bounds = feature->bounds();
        }
    raise(featureChangedEvent, feature, before);
}

void OmbMemoryDataSet::raise(const OmbEventHandler<OmbMemoryDataSet, OmbMemoryDataSetEventArgs>& event,
                             const OmbRef<OmbFeature>& feature, const OmbRect& oldBounds) {
    // When enableEvents_ is false, no event of any kind is sent.
    if (enableEvents_.load()) event.raise(this, OmbMemoryDataSetEventArgs{feature, oldBounds});
}

void OmbMemoryDataSet::bounds(const OmbRect& bounds) {
    // The user bounds are frozen once the data set is initialized.
    if (initialized()) OMB_THROW(PropertyFrozen, "MemoryDataSet.Bounds");
    bounds_ = bounds;
}

// Lets a caller hold the recursive mutex across several calls. lockCount_ counts the locks taken;
// unlock does not decrement it.
void OmbMemoryDataSet::lock() {
    lock_.lock();
    ++lockCount_;
}

void OmbMemoryDataSet::unlock() { lock_.unlock(); }

OmbRef<OmbQueryResult> OmbMemoryDataSet::queryAtomic(const OmbLayerInfo* layerInfo, const OmbRect& rect,
                                                     const OmbRef<OmbQuery>& query) {
    // The lock is recursive, so query() can lock again inside without deadlocking.
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    return this->query(layerInfo, rect, query);
}

// Set user bounds win. Otherwise the result is the union of the cached feature bounds, and it
// stays invalid when there are no features.
OmbRect OmbMemoryDataSet::doBounds() {
    if (!hasNoUserSpecifiedBounds()) return bounds_;
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    OmbRect all = OmbRect::invalid();
    for (const auto& [goid, entry] : features_) all.bounds(entry.bounds);
    return all;
}

// A query that reads nothing yields nothing. With a non-empty ids list, only ids carrying this
// data set's id are visited, in list order, and a repeated id is visited twice. Otherwise every
// feature is visited in key order. visit runs under the lock.
template <class Visit>
void OmbMemoryDataSet::scan(const OmbRect& rect, const OmbRef<OmbQuery>& query, const std::vector<OmbId>* ids,
                            Visit visit) {
    if (query && !query->readsAnything()) return;
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    const auto consider = [&](const Entry& entry) {
        if (!entry.bounds.overlap(rect)) return;
        if (query && (!query->match(*entry.feature) || !query->testId(entry.feature->iid()))) return;
        visit(*entry.feature);
    };
    if (ids && !ids->empty()) {
        for (const OmbId& id : *ids)
            if (id.dsid == iid())
                if (const auto it = features_.find(id.goid); it != features_.end()) consider(it->second);
    } else {
        for (const auto& [goid, entry] : features_) consider(entry);
    }
}

// A pass over the features (or the listed ones), copying each hit: the
// result never shares feature objects with the data set.
// The features of an area, copied one at a time as they are read. Each
// step takes the data set's lock and looks the next feature up after the
// last one delivered, so edits between steps are seen (a feature changed
// while the result is read comes as it is when reached) and the result
// holds no more than its place, however many features the area has.
class OmbMemoryDataSet::Cursor : public OmbQueryResult {
public:
    // Features whose bounds overlap skip are left out; an invalid skip rectangle disables this.
    Cursor(OmbRef<OmbMemoryDataSet> dataSet, const OmbRect& rect, const OmbRect& skip, OmbRef<OmbQuery> query)
        : dataSet_(std::move(dataSet)), rect_(rect), skip_(skip), query_(std::move(query)) {}
    // At the end the reference to the data set is dropped. Later calls then return empty,
    // featureCount answers 0, and the data set can be freed.
    OmbRef<OmbFeature> getNext() override {
        if (!dataSet_) return {};
        OmbRef<OmbFeature> next = dataSet_->nextInArea(after_, rect_, skip_, query_);
        if (!next) dataSet_ = OmbRef<OmbMemoryDataSet>();
        return next;
    }
    // Counted afresh, without copies; 0 once the result is read.
    std::int64_t featureCount() const override {
        if (!dataSet_) return 0;
        // The count starts from the first key, not from where getNext stands, so features already
        // delivered are counted again while the cursor is still open.
        std::int64_t count = 0;
        std::uint64_t after = 0;
        const std::lock_guard<std::recursive_mutex> lock(dataSet_->lock_);
        while (dataSet_->nextEntryInArea(after, rect_, skip_, query_)) ++count;
        return count;
    }

private:
    OmbRef<OmbMemoryDataSet> dataSet_;
    OmbRect rect_;
    OmbRect skip_;
    OmbRef<OmbQuery> query_;
    // Key of the last feature delivered; 0 before the first step.
    std::uint64_t after_ = 0;
};

// The caller must hold lock_. upper_bound finds the first key above after, so features removed
// between steps are simply not met, and newer features, which carry higher keys, are reached.
// after only moves when a hit is found.
const OmbFeature* OmbMemoryDataSet::nextEntryInArea(std::uint64_t& after, const OmbRect& rect, const OmbRect& skip,
                                                    const OmbRef<OmbQuery>& query) const {
    for (auto it = features_.upper_bound(after); it != features_.end(); ++it) {
        const Entry& entry = it->second;
        if (!entry.bounds.overlap(rect) || (!skip.isInvalid() && entry.bounds.overlap(skip))) continue;
        if (query && (!query->match(*entry.feature) || !query->testId(entry.feature->iid()))) continue;
        after = it->first;
        return entry.feature.get();
    }
    return nullptr;
}

OmbRef<OmbFeature> OmbMemoryDataSet::nextInArea(std::uint64_t& after, const OmbRect& rect, const OmbRect& skip,
                                                const OmbRef<OmbQuery>& query) {
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    const OmbFeature* next = nextEntryInArea(after, rect, skip, query);
    // The clone is taken under the lock, so the copy reflects one consistent state of the feature.
    return next ? OmbRef<OmbFeature>(next->clone()) : OmbRef<OmbFeature>();
}

// The result combines the normal answer for rect with a Cursor over extended that skips anything
// overlapping rect. A feature meeting both areas therefore comes once, from the first part.
// Example: rect (0,0,10,10) and extended (0,0,20,20): a feature at (15,15,16,16) comes only from
// the cursor.
OmbRef<OmbQueryResult> OmbMemoryDataSet::queryAtomic(const OmbLayerInfo* layerInfo, const OmbRect& rect,
                                                     const OmbRect& extended, const OmbRef<OmbQuery>& query) {
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    OmbRef<OmbQueryResultSuperSet> both(new OmbQueryResultSuperSet);
    both->addQueryResult(this->query(layerInfo, rect, query));
    if (!extended.isInvalid() && (query == nullptr || query->readsAnything()))
        both->addQueryResult(OmbRef<OmbQueryResult>(new Cursor(OmbRef<OmbMemoryDataSet>(this), extended, rect, query)));
    return both;
}

OmbRef<OmbQueryResult> OmbMemoryDataSet::doQuery(const OmbLayerInfo*, const OmbRect& rect,
                                                 const OmbRef<OmbQuery>& query, const std::vector<OmbId>* ids) {
    // A cursor keeps the data set alive; one that no reference holds (a
    // data set on the stack or inside another object) answers at once.
    if ((!ids || ids->empty()) && refCount() > 0) {
        // A query that reads nothing gets an empty result rather than a cursor.
        if (query && !query->readsAnything()) return OmbRef<OmbQueryResult>(new OmbSimpleResult);
        return OmbRef<OmbQueryResult>(new Cursor(OmbRef<OmbMemoryDataSet>(this), rect, OmbRect::invalid(), query));
    }
    std::vector<OmbRef<OmbFeature>> hits;
    scan(rect, query, ids, [&hits](const OmbFeature& f) { hits.emplace_back(f.clone()); });
    return OmbRef<OmbQueryResult>(new OmbMemoryDataSetResult(hits));
}

OmbRef<OmbFeatureEnumerator> OmbMemoryDataSet::getFeatures(const OmbRef<OmbFeatureQuery>& featureQuery,
                                                           const OmbRef<OmbQuery>& query) {
    // The data set is initialized before reading. The requested area is adjusted by the CRS first,
    // and the feature query's own accepts test filters further on top of the spatial and query
    // match.
    initialize();
    const OmbFeatureQuery& q = OmbFeatureQuery::orEverything(featureQuery);
    OmbRect area = q.area;
    crs()->adjustRect(area);
    std::vector<OmbRef<OmbFeature>> hits;
    scan(area, query, nullptr, [&](const OmbFeature& f) {
        if (q.accepts(f)) hits.emplace_back(f.clone());
    });
    return OmbRef<OmbFeatureEnumerator>(new OmbFeatureEnumerator(std::move(hits)));
}

void OmbMemoryDataSet::getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema,
                                          const OmbRef<OmbQuery>& query) {
    if (!schema) return;
    // Every attribute key of every feature is added with its value type, except the geometry type
    // key. A null schema does nothing.
    scan(OmbRect::infinite(), query, nullptr, [&schema](const OmbFeature& f) {
        f.attributes()->forEach([&schema](OmbAtom key, const OmbAttributeValue& v) {
            if (key != static_cast<OmbAtom>(OmbAttributeSet::geoTypeKey)) schema->add(key, v.type());
        });
    });
}

// Returns the stored object itself, not a clone as the queries do; an unknown key gives an empty
// reference.
OmbRef<OmbFeature> OmbMemoryDataSet::doGetFeature(std::uint64_t goid) {
    const std::lock_guard<std::recursive_mutex> lock(lock_);
    const auto it = features_.find(goid);
    return it == features_.end() ? OmbRef<OmbFeature>() : it->second.feature;
}
