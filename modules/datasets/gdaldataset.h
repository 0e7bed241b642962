// GdalDataSet: raster files GDAL reads (GeoTIFF and the others) as raster
// features: one file, or a folder of tiles through a pattern ("FileName",
// "*.tif" for example), indexed like any multi-file data set. A query
// gives, for each file meeting the area, the part of it inside the area as
// a raster feature: 8-bit cells of one band (grey), three (RGB) or four
// (RGBA) bands, rows from the top; other band counts give the first band.
// When the request's pixels are coarser than the file's cells the part is
// read reduced, through the file's overviews where it has them. Raster
// values at a point (getValueAt and the others) come from the first band
// of the file there, normalised over that band's value range.
#pragma once

#include <oecore/data/multifiledataset.h>

#include <map>
#include <mutex>
#include <string>

class OmbGdalDataSet : public OmbMultiFileDataSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbGdalDataSet();
    OmbGdalDataSet(const OmbGdalDataSet& other) : OmbMultiFileDataSet(other) {}
    OmbGdalDataSet* clone() const override { return new OmbGdalDataSet(*this); }

protected:
    OmbRef<OmbDataSetFile> createFile(std::uint32_t number, const OmbString& name) override;
    void loadBounds(std::uint32_t number, const OmbString& name, OmbRect& out) override;
    OmbRef<OmbCrs> loadCrs(std::uint32_t number, const OmbString& name) override;
    bool useMultipleThreadsForIndexing() override { return true; }

private:
    OmbRasterSample queryForRasterValue(const OmbPoint& p) override;

    // The systems met while indexing, by file and by their key, so that
    // the Crs check after indexing opens no file again.
    std::mutex crsLock_;
    std::map<std::string, std::string> keyOfFile_;
    std::map<std::string, OmbRef<OmbCrs>> crsByKey_;
};
