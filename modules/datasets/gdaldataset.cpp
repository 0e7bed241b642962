/*
 * Reads raster files through GDAL as raster features, one per file and query. The data set makes a
 * RasterFile for each numbered file. Each RasterFile keeps its GDAL dataset open while it lives,
 * derives bounds and cell size from the geotransform, and serves area queries and point samples
 * under its own mutex. During indexing, loadBounds also records each file's spatial-reference key,
 * so loadCrs can usually answer from crsByKey_ without opening the file again. queryForRasterValue
 * asks the files meeting a point in turn and stops at the first sample found.
 */
#include "gdaldataset.h"

#include "ogrreading.h"

#include <oecore/core/exception.h>
#include <oecore/geometry/rastergeometry.h>
#include <oecore/ops/layerinfo.h>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <mutex>

OMB_DEFINE_ENGINE_CLASS(OmbGdalDataSet, OmbMultiFileDataSet, "GdalDataSet", 1)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbGdalDataSet)

OMB_DESCRIBE_CLASS(OmbGdalDataSet) {}

namespace {

struct DatasetCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// A raster file, open while its object lives; GDAL handles serve one
// thread at a time, so reads take the file's lock.
class RasterFile : public OmbDataSetFile {
public:
    RasterFile(OmbMultiFileDataSet& set, std::uint32_t number, const OmbString& name)
        : OmbDataSetFile(set, number, name) {
        // Indexing may open files on several threads, so GDAL's drivers are registered exactly
        // once, with call_once.
        static std::once_flag registered;
        std::call_once(registered, [] { GDALAllRegister(); });
        file_.reset(GDALDataset::Open(name.dataUtf8(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        if (!file_) {
            // CPLGetLastErrorMsg may return an empty message, which is then replaced by a fixed
            // reason.
            const char* reason = CPLGetLastErrorMsg();
            OMB_THROW(IOException, "GdalDataSet " + set.name() + " cannot open \"" + name +
                                       "\": " + OmbString(reason && *reason ? reason : "GDAL gave no reason"));
        }
        double t[6];
        // Without a geotransform, each cell is one unit, the origin is 0,0 and rows run down. A
        // 100 by 50 file then spans x 0..100 and y -50..0.
        if (file_->GetGeoTransform(t) != CE_None) t[0] = 0, t[1] = 1, t[2] = 0, t[3] = 0, t[4] = 0, t[5] = -1;
        width_ = file_->GetRasterXSize(), height_ = file_->GetRasterYSize();
        // North up: x = t0 + column t1, y = t3 + row t5 (t5 < 0).
        bounds_ = OmbRect(t[0], t[3] + height_ * t[5], t[0] + width_ * t[1], t[3]);
        // A south-up file has t5 > 0 and would give ymin above ymax, so the two are swapped.
        if (bounds_.ymin > bounds_.ymax) std::swap(bounds_.ymin, bounds_.ymax);
        // Only t0, t1, t3 and t5 enter the bounds and the cell sizes.
        cellWidth_ = std::fabs(t[1]), cellHeight_ = std::fabs(t[5]);
    }

    // A zero-sized raster reports invalid bounds, while bounds_ itself is still used by query and
    // sample.
    OmbRect bounds() override { return width_ > 0 && height_ > 0 ? bounds_ : OmbRect::invalid(); }
    const OGRSpatialReference* spatialReference() const { return file_->GetSpatialRef(); }
    double cellWidth() override { return cellWidth_; }
    double cellHeight() override { return cellHeight_; }

    OmbRef<OmbQueryResult> query(const OmbLayerInfo* layerInfo, const OmbRect& rect, const OmbRef<OmbQuery>& query,
                                 const std::vector<OmbId>*) override;
    OmbRasterSample sample(const OmbPoint& p);

private:
    Dataset file_;
    std::mutex lock_;
    int width_ = 0, height_ = 0;
    OmbRect bounds_;
    double cellWidth_ = 1, cellHeight_ = 1;
};

OmbRef<OmbQueryResult> RasterFile::query(const OmbLayerInfo* layerInfo, const OmbRect& rect,
                                         const OmbRef<OmbQuery>& query, const std::vector<OmbId>*) {
    const OmbRef<OmbQueryResult> none(new OmbSimpleResult);
    // A query that does not ask for rasters gets an empty result.
    if (query && !query->readRasters) return none;
    OmbRect part = bounds_;
    // The infinite rect means no clipping; clipBy returning false means the file lies outside the
    // area.
    if (!(rect == OmbRect::infinite()) && !part.clipBy(rect)) return none;
    // Whole cells of the file.
    const int column0 = std::clamp(int(std::floor((part.xmin - bounds_.xmin) / cellWidth_)), 0, width_);
    const int column1 = std::clamp(int(std::ceil((part.xmax - bounds_.xmin) / cellWidth_)), 0, width_);
    const int row0 = std::clamp(int(std::floor((bounds_.ymax - part.ymax) / cellHeight_)), 0, height_);
    const int row1 = std::clamp(int(std::ceil((bounds_.ymax - part.ymin) / cellHeight_)), 0, height_);
    if (column0 >= column1 || row0 >= row1) return none;
    const int columns = column1 - column0, rows = row1 - row0;
    // Reduced to the request's pixels when they are coarser; GDAL takes the
    // overviews.
    double factor = 1;
    // The factor comes from the x resolution only and is applied to both axes. At 40 units per
    // pixel over 10-unit cells, the factor is 4, so 3 columns give lround(0.75) = 0, which max
    // raises to 1.
    if (layerInfo && layerInfo->unitsPerPixelX > cellWidth_) factor = layerInfo->unitsPerPixelX / cellWidth_;
    const int outColumns = std::max(1, int(std::lround(columns / factor)));
    const int outRows = std::max(1, int(std::lround(rows / factor)));
    // The lock is held for every use of the GDAL handle, including reading the band count.
    const std::lock_guard<std::mutex> guard(lock_);
    const int bandCount = file_->GetRasterCount();
    // Band counts other than 3 or 4 read band 1 alone, as grey.
    const int bands = bandCount == 3 || bandCount == 4 ? bandCount : 1;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(outColumns) * outRows * bands);
    int bandList[4] = {1, 2, 3, 4};
    // Pixel spacing of bands bytes, line spacing of outColumns times bands, and band spacing 1
    // interleave the bands as RGBRGB… GDAL resamples when the buffer is smaller than the window.
    if (file_->RasterIO(GF_Read, column0, row0, columns, rows, pixels->data(), outColumns, outRows, GDT_Byte, bands,
                        bandList, bands, std::ptrdiff_t(outColumns) * bands, 1, nullptr) != CE_None)
        OMB_THROW(IOException, "GdalDataSet " + dataSet().name() + " cannot read \"" + name() + "\"");
    // The placement follows the whole-cell window, so it can reach past the requested rect by up
    // to a cell on each side.
    const OmbRect placement(bounds_.xmin + column0 * cellWidth_, bounds_.ymax - row1 * cellHeight_,
                            bounds_.xmin + column1 * cellWidth_, bounds_.ymax - row0 * cellHeight_);
    OmbRef<OmbGeometry> raster(new OmbRasterGeometry(placement, outColumns, outRows, pixels));
    return OmbRef<OmbQueryResult>(new OmbSingleResult(
        OmbRef<OmbFeature>(new OmbFeature(raster, dataSet().crs(), OmbId(dataSet().iid(), number() + 1)))));
}

OmbRasterSample RasterFile::sample(const OmbPoint& p) {
    OmbRasterSample out;
    // A point outside the file gives a sample with found unset.
    if (!bounds_.inside(p)) return out;
    // The min keeps a point on the right or bottom edge in the last column or row instead of one
    // past it.
    const int column = std::min(width_ - 1, int((p.x - bounds_.xmin) / cellWidth_));
    const int row = std::min(height_ - 1, int((bounds_.ymax - p.y) / cellHeight_));
    const std::lock_guard<std::mutex> guard(lock_);
    GDALRasterBand* band = file_->GetRasterBand(1);
    double value = 0;
    if (!band || band->RasterIO(GF_Read, column, row, 1, 1, &value, 1, 1, GDT_Float64, 0, 0, nullptr) != CE_None)
        return out;
    int hasNoData = 0;
    const double noData = band->GetNoDataValue(&hasNoData);
    // A cell holding the band's no-data value counts as not found.
    if (hasNoData && value == noData) return out;
    double range[2] = {0, 0};
    // Approximate statistics are allowed, so the range used for normalising may be an estimate.
    band->ComputeRasterMinMax(TRUE, range);
    out.found = true;
    // Negative values become 0, values above 4294967295 are capped there, and fractions truncate:
    // 3.7 gives 3.
    out.value = value < 0 ? 0 : std::uint32_t(std::min(value, 4294967295.0));
    out.floatValue = float(value);
    // A flat band, where min equals max, gives a normalised value of 0.
    out.normalizedValue = range[1] > range[0] ? float((value - range[0]) / (range[1] - range[0])) : 0.0f;
    return out;
}

}  // namespace

OmbGdalDataSet::OmbGdalDataSet() : OmbMultiFileDataSet(OmbCrs::wgs84LongLat()) {}

OmbRef<OmbDataSetFile> OmbGdalDataSet::createFile(std::uint32_t number, const OmbString& name) {
    return OmbRef<OmbDataSetFile>(new RasterFile(*this, number, name));
}

namespace {

// What identifies a spatial reference: its authority code, else its text.
std::string keyOf(const OGRSpatialReference* reference) {
    // A file with no spatial reference gives the empty key, so all such files share one crsByKey_
    // entry.
    if (!reference) return {};
    const char* authority = reference->GetAuthorityName(nullptr);
    const char* code = reference->GetAuthorityCode(nullptr);
    if (authority && code) return std::string(authority) + ":" + code;
    char* wkt = nullptr;
    // exportToWkt allocates the text with CPL, so it is freed with CPLFree.
    reference->exportToWkt(&wkt);
    std::string text(wkt ? wkt : "");
    CPLFree(wkt);
    return text;
}

}  // namespace

void OmbGdalDataSet::loadBounds(std::uint32_t number, const OmbString& name, OmbRect& out) {
    const OmbRef<RasterFile> file(new RasterFile(*this, number, name));
    out = file->bounds();
    // The system too, while the file is open: indexing need not open it again.
    const std::string key = keyOf(file->spatialReference());
    // Indexing runs on several threads, so both maps are touched only under crsLock_.
    const std::lock_guard<std::mutex> guard(crsLock_);
    keyOfFile_[std::string(name.view())] = key;
    // Each distinct key is converted once; later files with the same key reuse that system.
    if (!crsByKey_.count(key)) crsByKey_[key] = Omb_crsOfReference(file->spatialReference());
}

OmbRef<OmbCrs> OmbGdalDataSet::loadCrs(std::uint32_t, const OmbString& name) {
    {
        const std::lock_guard<std::mutex> guard(crsLock_);
        // loadBounds writes keyOfFile_ and crsByKey_ together, so a key found here always has its
        // system.
        if (const auto key = keyOfFile_.find(std::string(name.view())); key != keyOfFile_.end())
            return crsByKey_[key->second];
    }
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    const Dataset file(GDALDataset::Open(name.dataUtf8(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    // A file that cannot be opened gets the system of a null reference.
    return Omb_crsOfReference(file ? file->GetSpatialRef() : nullptr);
}

OmbRasterSample OmbGdalDataSet::queryForRasterValue(const OmbPoint& p) {
    OmbRasterSample out;
    for (const std::uint32_t n : filesMeeting(OmbRect(p.x, p.y, p.x, p.y))) {
        const OmbRef<OmbDataSetFile> file = getFile(n);
        // The static_cast holds because createFile makes only RasterFile objects.
        if (file && (out = static_cast<RasterFile&>(*file).sample(p)).found) break;
    }
    return out;
}
