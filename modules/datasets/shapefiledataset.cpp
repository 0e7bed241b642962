/*
 * Reads a folder of shapefiles through OGR, one OmbDataSetFile per matching file. ShapefileFile
 * opens its file anew for each bounds call and each query, with no pool, and each result holds a
 * reference to the file object; loadCrs opens a file only to read its layer's system.
 */
#include "shapefiledataset.h"

#include "ogrreading.h"

OMB_DEFINE_ENGINE_CLASS(OmbShapefileDataSet, OmbMultiFileDataSet, "ShapefileDataSet", 1)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbShapefileDataSet)

OMB_DESCRIBE_CLASS(OmbShapefileDataSet) {}

namespace {

class ShapefileFile : public OmbDataSetFile {
public:
    using OmbDataSetFile::OmbDataSetFile;

    OmbRect bounds() override {
        const OmbOgrSource source = open();
        OGREnvelope extent;
        // The header's extent; a file without shapes has none.
        if (source.layer->GetFeatureCount(FALSE) == 0 || source.layer->GetExtent(&extent, FALSE) != OGRERR_NONE)
            return OmbRect::invalid();
        return OmbRect(extent.MinX, extent.MinY, extent.MaxX, extent.MaxY);
    }
    OmbRef<OmbQueryResult> query(const OmbLayerInfo*, const OmbRect& rect, const OmbRef<OmbQuery>& query,
                                 const std::vector<OmbId>*) override {
        return OmbRef<OmbQueryResult>(new OmbOgrResult(open(), OmbRef<OmbRefCnt>(this), dataSet().crs(),
                                                       dataSet().iid(), std::uint64_t(number()) << 32, rect, query));
    }
    // No layer name and no filter give the first layer of the file, unfiltered; the data set's
    // name goes into any error.
    OmbOgrSource open() const { return Omb_openOgr(name(), {}, {}, "ShapefileDataSet " + dataSet().name()); }
};

}  // namespace

OmbShapefileDataSet::OmbShapefileDataSet() : OmbMultiFileDataSet(OmbCrs::wgs84LongLat()) {
    fileName(OmbString("*.shp"));
}

OmbRef<OmbDataSetFile> OmbShapefileDataSet::createFile(std::uint32_t number, const OmbString& name) {
    return OmbRef<OmbDataSetFile>(new ShapefileFile(*this, number, name));
}

OmbRef<OmbCrs> OmbShapefileDataSet::loadCrs(std::uint32_t, const OmbString& name) {
    const OmbOgrSource source = Omb_openOgr(name, {}, {}, "ShapefileDataSet " + this->name());
    // The source, and with it the dataset, closes when this returns.
    return Omb_crsOfLayer(*source.layer);
}
