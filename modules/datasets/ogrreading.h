// Reading OGR layers into features, for the data sets of this module.
#pragma once

#include <oecore/data/dataset.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>

struct OmbOgrDatasetCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};

// An open source with its layer, filtered by attributes when asked.
struct OmbOgrSource {
    std::unique_ptr<GDALDataset, OmbOgrDatasetCloser> dataset;
    OGRLayer* layer = nullptr;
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
// out. keepAlive holds what the features come from.
class OmbOgrResult : public OmbQueryResult {
public:
    OmbOgrResult(OmbOgrSource source, OmbRef<OmbRefCnt> keepAlive, OmbRef<OmbCrs> crs, std::uint64_t dsid,
                 std::uint64_t goidBase, const OmbRect& rect, OmbRef<OmbQuery> query);
    OmbRef<OmbFeature> getNext() override;

    // The features of one OGR feature, appended to out.
    static void featuresOf(OGRFeature& source, const OmbRef<OmbCrs>& crs, const OmbId& id,
                           std::vector<OmbRef<OmbFeature>>& out);

private:
    OmbOgrSource source_;
    OmbRef<OmbRefCnt> keepAlive_;
    OmbRef<OmbCrs> crs_;
    std::uint64_t dsid_;
    std::uint64_t goidBase_;
    OmbRect rect_;
    OmbRef<OmbQuery> query_;
    std::vector<OmbRef<OmbFeature>> pending_;
    std::size_t next_ = 0;
};
