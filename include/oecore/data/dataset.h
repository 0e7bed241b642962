// OmbDataSet: the source end of every operator chain. It answers area
// queries in one coordinate reference system, with features whose ids carry
// its process-unique iid.
//
// Initialisation happens once, on the first query or look-up (or an
// explicit initialize), under the data set's mutex; the Crs is frozen from
// then on. A data set whose initialisation failed while errors were
// suppressed answers as if empty. Queries may come from any thread once a
// data set is configured.
#pragma once

#include <oecore/attr/featureattribute.h>
#include <oecore/core/cache.h>
#include <oecore/core/resourceobject.h>
#include <oecore/crs/crs.h>
#include <oecore/data/featurequery.h>
#include <oecore/data/query.h>
#include <oecore/data/queryresult.h>

#include <cstdint>
#include <mutex>
#include <vector>

class OmbLayerInfo;
class OmbSourceInfo;

// What a raster data set holds at a point: the cell's value as stored, as
// a float, and that float scaled to 0..1 over the raster's value range.
struct OmbRasterSample {
    bool found = false;
    std::uint32_t value = 0;
    float floatValue = 0;
    float normalizedValue = 0;
};

class OmbDataSet : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()

public:
    ~OmbDataSet() override;

    // The data set with this iid while it lives; null otherwise.
    static OmbRef<OmbDataSet> dataSet(std::uint64_t iid);
    // The cache generation of the request a layer info stands for: the view
    // update's, or a new one outside an update.
    static OmbRef<OmbCacheGen> cacheGenerationFor(const OmbLayerInfo* layerInfo);
    // Reads the generation an OmbLayerInfo carries; the operator subsystem,
    // which owns the layer info, installs it.
    static OmbRef<OmbCacheGen> (*generationOfLayerInfo)(const OmbLayerInfo& layerInfo);

    virtual void connectRasters(const bool& connect) { connectRasters_ = connect; }
    // Whether queries join raster tiles into one raster (OmbConnectRasterQueryResult).
    bool connectsRasters() const noexcept { return connectRasters_; }
    virtual std::uint64_t iid() const { return iid_; }
    // This data set's iid and those of the data sets it holds.
    virtual void iids(std::vector<std::uint64_t>& out) const { out.push_back(iid_); }
    // User bounds; OmbXPropertyReadOnly unless a data set takes them.
    virtual void bounds(const OmbRect& bounds);
    virtual bool hasNoUserSpecifiedBounds() const { return true; }
    // The features in the feature query's area whose attributes meet its
    // condition, of the kinds the query asks for: copies, by default those
    // of an area query filtered by the condition.
    virtual OmbRef<OmbFeatureEnumerator> getFeatures(const OmbRef<OmbFeatureQuery>& featureQuery,
                                                     const OmbRef<OmbQuery>& query);
    // Raster cell size in Crs units; 0 for vector data.
    virtual double cellWidth() const { return 0; }
    virtual double cellHeight() const { return 0; }
    // The cell size a layer reading the data set should expect.
    virtual void getCellSize(const OmbLayerInfo*, const OmbRef<OmbQuery>&, double& width, double& height) {
        width = cellWidth(), height = cellHeight();
    }
    // Where the data at a point came from (file, record); false when the
    // data set cannot say, as by default.
    virtual bool getSourceInfo(OmbSourceInfo*, const OmbPoint&) { return false; }
    virtual bool isReadOnly() const { return true; }
    // Adds the attribute keys and types this data set's features carry;
    // nothing in the base.
    virtual void getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>&, const OmbRef<OmbQuery>&) {}
    virtual bool returnsFeaturesWithAttributes() const { return true; }

    // Runs the one-time opening work (again after a suppressed failure when
    // forced). Its error is reported as "Initialization of dataset 'name'
    // failed: ..." unless suppressInitializationErrors is set.
    void initialize(bool force = false);
    bool initialized() const;
    // The features in (or near) rect that the query asks for; ids, when
    // given, restrict the answer to those features of this data set.
    OmbRef<OmbQueryResult> query(const OmbLayerInfo* layerInfo, const OmbRect& rect, const OmbRef<OmbQuery>& query,
                                 const std::vector<OmbId>* ids = nullptr);
    // One feature by id; null when it is not this data set's or absent.
    OmbRef<OmbFeature> getFeature(const OmbId& id);
    OmbRect bounds();
    const OmbRef<OmbCrs>& crs() const noexcept { return crs_; }
    // OmbXPropertyFrozen after initialisation; OmbXNullValue for null.
    void crs(const OmbRef<OmbCrs>& crs);
    bool suppressInitializationErrors() const;
    void suppressInitializationErrors(bool suppress);
    void flushCache() { doFlushCache(); }
    // Where within rect the data set has data, in its Crs; an invalid
    // rectangle where it has none.
    OmbRectArea getDataCoverage(const OmbRect& rect);

    // Raster values at points of the data set's Crs, as raster data sets
    // provide them: the get forms raise OmbXRasterValueNotFound where there
    // is no value (the list forms at the first such point), the try forms
    // return false. Data sets without rasters have no values.
    std::uint32_t getValueAt(const OmbPoint& p);
    bool tryGetValueAt(const OmbPoint& p, std::uint32_t& value);
    float getFloatValueAt(const OmbPoint& p);
    bool tryGetFloatValueAt(const OmbPoint& p, float& value);
    float getNormalizedFloatValueAt(const OmbPoint& p);
    bool tryGetNormalizedFloatValueAt(const OmbPoint& p, float& value);
    std::vector<std::uint32_t> getValuesAt(const OmbPointArray& points);
    std::vector<float> getFloatValuesAt(const OmbPointArray& points);
    std::vector<float> getNormalizedFloatValuesAt(const OmbPointArray& points);

protected:
    // OmbXNullValue for a null Crs.
    explicit OmbDataSet(const OmbRef<OmbCrs>& crs, bool connectRasters = false);
    OmbDataSet(const OmbDataSet& other);

    virtual void doInitialize() {}
    virtual OmbRect doBounds() = 0;
    virtual OmbRef<OmbQueryResult> doQuery(const OmbLayerInfo* layerInfo, const OmbRect& rect,
                                           const OmbRef<OmbQuery>& query, const std::vector<OmbId>* ids) = 0;
    virtual OmbRef<OmbFeature> doGetFeature(std::uint64_t) { return OmbRef<OmbFeature>(); }
    // The bounds by default.
    virtual bool doGetDataCoverage(const OmbRect& rect, OmbRectArea& out, bool);
    virtual void doFlushCache() {}

private:
    // The sample at a point; none by default.
    virtual OmbRasterSample queryForRasterValue(const OmbPoint&) { return {}; }
    // The sample at a point once initialised (none after a suppressed
    // failure), and the same raising OmbXRasterValueNotFound without one.
    OmbRasterSample tryAt(const OmbPoint& p);
    OmbRasterSample sampleAt(const OmbPoint& p);

    void registerSelf();

    bool connectRasters_ = false;
    bool initialized_ = false;
    bool initializationFailed_ = false;
    mutable std::recursive_mutex mutex_;
    std::uint64_t iid_ = 0;
    bool suppressInitializationErrors_ = false;
    OmbRef<OmbCrs> crs_;
};
