// Reading OGR layers into features, for the data sets of this module.
#pragma once

#include <oecore/data/dataset.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct OmbOgrDatasetCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};

// An open source with its layer, filtered by attributes when asked.
struct OmbOgrSource {
    std::unique_ptr<GDALDataset, OmbOgrDatasetCloser> dataset;
    OGRLayer* layer = nullptr;
};

// Open sources of one file kept for the next queries: opening a file per
// query (a GeoPackage reads its tables and schema each time) costs more than
// a whole frame's features of a small file. GDAL sources serve one thread at
// a time, so each query takes one of its own and gives it back when done.
//
// Thread safety: any thread.
class OmbOgrSourcePool : public OmbRefCnt {
public:
    explicit OmbOgrSourcePool(std::function<OmbOgrSource()> open) : open_(std::move(open)) {}
    // A kept source, or a newly opened one.
    OmbOgrSource take();
    // Keeps the source (reset: no spatial filter, reading from the start)
    // unless enough are kept already.
    void giveBack(OmbOgrSource source);

private:
    std::function<OmbOgrSource()> open_;
    std::mutex mutex_;
    std::vector<OmbOgrSource> idle_;
};

// OmbXIOException naming `who` and GDAL's reason when the source, the layer
// or the filter fails.
OmbOgrSource Omb_openOgr(const OmbString& path, const OmbString& layerName, const OmbString& attributeFilter,
                         const OmbString& who);
// A GDAL spatial reference as a system: by its authority code, else from
// its well-known text; null for none.
OmbRef<OmbCrs> Omb_crsOfReference(const OGRSpatialReference* reference);
inline OmbRef<OmbCrs> Omb_crsOfLayer(OGRLayer& layer) { return Omb_crsOfReference(layer.GetSpatialRef()); }
OmbAttributeSetType Omb_attributeTypeOf(OGRFieldType type);

// The features of an area read one OGR feature at a time: a part each,
// ids (dsid, goidBase + FID); features whose bounds miss the area (OGR's
// filter may let some pass) or that the query does not ask for are left
// out. keepAlive holds what the features come from; a source taken from a
// pool goes back to it when the result ends.
class OmbOgrResult : public OmbQueryResult {
public:
    OmbOgrResult(OmbOgrSource source, OmbRef<OmbRefCnt> keepAlive, OmbRef<OmbCrs> crs, std::uint64_t dsid,
                 std::uint64_t goidBase, const OmbRect& rect, OmbRef<OmbQuery> query,
                 OmbRef<OmbOgrSourcePool> pool = {});
    ~OmbOgrResult() override;
    OmbRef<OmbFeature> getNext() override;

    // The features of one OGR feature, appended to out; keys are the
    // attribute names of the fields when known (see keysOf).
    static void featuresOf(OGRFeature& source, const OmbRef<OmbCrs>& crs, const OmbId& id,
                           std::vector<OmbRef<OmbFeature>>& out, const std::vector<OmbAtom>* keys = nullptr);
    // The attribute names of a layer's fields, in field order.
    static std::vector<OmbAtom> keysOf(const OGRFeatureDefn& fields);

private:
    OmbOgrSource source_;
    OmbRef<OmbOgrSourcePool> pool_;
    OmbRef<OmbRefCnt> keepAlive_;
    OmbRef<OmbCrs> crs_;
    std::uint64_t dsid_;
    std::uint64_t goidBase_;
    OmbRect rect_;
    OmbRef<OmbQuery> query_;
    std::vector<OmbAtom> keys_;
    std::vector<OmbRef<OmbFeature>> pending_;
    std::size_t next_ = 0;
};
