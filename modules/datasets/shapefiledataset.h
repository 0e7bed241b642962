// ShapefileDataSet: a folder of shapefiles as one data set ("FileName" a
// pattern, "*.shp" by default; subdirectories searched unless asked not
// to). Each file's bounds come from its header, so indexing opens no
// geometry, and a saved index (FileIndexPath) opens thousands of files in
// milliseconds on later runs. The files must share one system (.prj);
// a query reads each file meeting the area through OGR, which uses a
// file's .qix or .sbn index when present. Feature ids: the file number in
// the upper 32 bits, the FID in the lower.
#pragma once

#include <oecore/data/multifiledataset.h>

class OmbShapefileDataSet : public OmbMultiFileDataSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbShapefileDataSet();
    OmbShapefileDataSet(const OmbShapefileDataSet& other) = default;
    OmbShapefileDataSet* clone() const override { return new OmbShapefileDataSet(*this); }

protected:
    OmbRef<OmbDataSetFile> createFile(std::uint32_t number, const OmbString& name) override;
    OmbRef<OmbCrs> loadCrs(std::uint32_t number, const OmbString& name) override;
    // Separate files open independently.
    bool useMultipleThreadsForIndexing() override { return true; }
};
