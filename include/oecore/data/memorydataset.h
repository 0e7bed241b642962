// OmbMemoryDataSet: an editable data set of features kept in memory, for
// modest numbers of features that change often. Every query is a pass over
// the features (their bounds cached), and each hit is a copy, so results
// never share feature objects with the data set. getFeature(id) is the
// exception: it hands out the stored feature itself, for callers that edit
// it (under the lock) and report the change.
//
// Thread safety: queries and edits may come from any thread; each takes
// the data set's lock. A reader that must see one state across several
// calls holds the lock itself (OmbMemoryDataSetGuard, or queryAtomic).
#pragma once

#include <oecore/core/event.h>
#include <oecore/core/refvec.h>
#include <oecore/data/dataset.h>

#include <atomic>
#include <map>
#include <mutex>

class OmbMemoryDataSet;

struct OmbMemoryDataSetEventArgs {
    OmbRef<OmbFeature> feature_;
    // Where the feature was before a change or a removal (the data set's
    // bounds of it); invalid for an insertion.
    OmbRect oldBounds_ = OmbRect::invalid();
    const OmbRef<OmbFeature>& feature() const noexcept { return feature_; }
    const OmbRect& oldBounds() const noexcept { return oldBounds_; }
};

class OmbMemoryDataSet : public OmbDataSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    // Shared by all memory data sets; raised while events are enabled.
    static OmbEventHandler<OmbMemoryDataSet, OmbMemoryDataSetEventArgs> featureInsertedEvent;
    static OmbEventHandler<OmbMemoryDataSet, OmbMemoryDataSetEventArgs> featureRemovedEvent;
    static OmbEventHandler<OmbMemoryDataSet, OmbMemoryDataSetEventArgs> featureChangedEvent;

    // The WGS 84 long/lat system by default (for the reader).
    OmbMemoryDataSet();
    explicit OmbMemoryDataSet(const OmbRef<OmbCrs>& crs);
    // A copy holds copies of the features, under new ids.
    OmbMemoryDataSet(const OmbMemoryDataSet& other);
    ~OmbMemoryDataSet() override;
    OmbMemoryDataSet* clone() const override { return new OmbMemoryDataSet(*this); }

    // Takes the feature in (claiming it) with the next id: this data set's
    // iid and a goid counting from 1. OmbXInvalidCoordinateReferenceSystem
    // for another system, OmbXMemoryDataSetFeatureOutside beyond the bounds,
    // OmbXSharingViolation for a feature that is read-only or held by
    // another container; the data set is unchanged then.
    virtual OmbId insert(const OmbRef<OmbFeature>& feature);
    // False when there is no such feature.
    virtual bool remove(const OmbId& id);
    // Removes everything, without per-feature events.
    virtual void clear();

    std::size_t featureCount() const;
    // The stored features themselves (for saving), in goid order.
    using Features = OmbRefVec<OmbFeature>;
    OmbRef<Features> features() const;
    // The area is first brought into the world of a wrapping system; the
    // condition is checked before a feature is copied.
    OmbRef<OmbFeatureEnumerator> getFeatures(const OmbRef<OmbFeatureQuery>& featureQuery,
                                             const OmbRef<OmbQuery>& query) override;
    // The keys and types of the features' attributes (geoType left out).
    void getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema, const OmbRef<OmbQuery>& query) override;
    bool enableEvents() const noexcept { return enableEvents_.load(); }
    void enableEvents(bool enable) { enableEvents_.store(enable); }
    void fireFeatureChanged(const OmbRef<OmbFeature>& feature);

    // Features are kept to these bounds (the whole plane until set; frozen
    // after initialisation); OmbXPropertyFrozen once initialised.
    using OmbDataSet::bounds;
    void bounds(const OmbRect& bounds) override;
    const OmbRect& userBounds() const noexcept { return bounds_; }
    bool hasNoUserSpecifiedBounds() const override { return bounds_ == OmbRect::infinite(); }
    bool isReadOnly() const override { return false; }

    // The lock edits and queries take; counted.
    bool isLockable() const override { return true; }
    void lock() override;
    void unlock() override;
    std::uint64_t lockCount() const noexcept { return lockCount_.load(); }
    // Adds the features of a GeoJSON file, converted into this data set's
    // system (a multi geometry gives a feature per part); OmbXIOException
    // with GDAL's reason for a file that is not whole, which adds nothing.
    void load(const OmbString& fileName);
    // Writes the features to a GeoJSON file (points, lines and polygons;
    // the system named unless it is WGS 84 long/lat), replacing the file
    // only once all is written. (The configuration form, features included
    // with OmbSaveMode::IncludeFeatures, is OmbConfiguration::save's.)
    void save(const OmbString& fileName) const;
    static void save(const OmbString& fileName, const std::vector<OmbRef<OmbFeature>>& features, const OmbCrs& crs);

    // A query under the lock.
    OmbRef<OmbQueryResult> queryAtomic(const OmbLayerInfo* layerInfo, const OmbRect& rect,
                                       const OmbRef<OmbQuery>& query);
    // Both areas of a request in one result: the features of rect, then
    // those of extended whose bounds do not reach rect (delivered already).
    OmbRef<OmbQueryResult> queryAtomic(const OmbLayerInfo* layerInfo, const OmbRect& rect, const OmbRect& extended,
                                       const OmbRef<OmbQuery>& query);

protected:
    // The bounds of the features, or the user bounds when set.
    OmbRect doBounds() override;
    // Without ids, a result that copies each feature as it is read (see
    // Cursor), so that reading an area takes constant memory; the result
    // holds a reference to the data set. A data set that no reference holds
    // copies the features at once.
    OmbRef<OmbQueryResult> doQuery(const OmbLayerInfo* layerInfo, const OmbRect& rect, const OmbRef<OmbQuery>& query,
                                   const std::vector<OmbId>* ids) override;
    OmbRef<OmbFeature> doGetFeature(std::uint64_t goid) override;

private:
    class Cursor;
    // A copy of the first feature after goid `after` whose bounds meet rect
    // and not skip and that the query asks for, with after moved to it;
    // null when none is left. Under the lock.
    OmbRef<OmbFeature> nextInArea(std::uint64_t& after, const OmbRect& rect, const OmbRect& skip,
                                  const OmbRef<OmbQuery>& query);
    // The same, the stored feature itself; the caller holds the lock.
    const OmbFeature* nextEntryInArea(std::uint64_t& after, const OmbRect& rect, const OmbRect& skip,
                                      const OmbRef<OmbQuery>& query) const;

    struct Entry {
        OmbRef<OmbFeature> feature;
        OmbRect bounds;
    };
    // Calls visit for every entry (or those listed) whose cached bounds meet
    // rect and that the query asks for; under the lock.
    template <class Visit>
    void scan(const OmbRect& rect, const OmbRef<OmbQuery>& query, const std::vector<OmbId>* ids, Visit visit);
    void raise(const OmbEventHandler<OmbMemoryDataSet, OmbMemoryDataSetEventArgs>& event,
               const OmbRef<OmbFeature>& feature, const OmbRect& oldBounds = OmbRect::invalid());

    mutable std::recursive_mutex lock_;
    std::map<std::uint64_t, Entry> features_;
    std::atomic<bool> enableEvents_{false};
    OmbRect bounds_ = OmbRect::infinite();
    std::uint64_t nextGoid_ = 1;
    std::atomic<std::uint64_t> lockCount_{0};
};

// Holds a memory data set's lock for its lifetime.
class OmbMemoryDataSetGuard {
public:
    explicit OmbMemoryDataSetGuard(OmbRef<OmbMemoryDataSet> dataSet) : dataSet_(std::move(dataSet)) {
        dataSet_->lock();
    }
    ~OmbMemoryDataSetGuard() { dataSet_->unlock(); }
    OmbMemoryDataSetGuard(const OmbMemoryDataSetGuard&) = delete;
    OmbMemoryDataSetGuard& operator=(const OmbMemoryDataSetGuard&) = delete;

private:
    OmbRef<OmbMemoryDataSet> dataSet_;
};
