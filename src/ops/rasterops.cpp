/*
 * Holds two raster operators. The resample operator shrinks rasters that are finer than the
 * layer's pixel size by averaging whole blocks of cells. The merge operator collects raster
 * features from its funnel inputs and, once they are exhausted, delivers one RGBA raster covering
 * them. bytesPerCell derives the cell size from the buffer length, and rgbaAt widens one- and
 * three-byte cells to RGBA. doPrepare resets the merge state, so each prepare yields at most one
 * merged feature.
 */
#include <oecore/ops/rasterops.h>

#include <algorithm>
#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbResampleOp, OmbUnaryOp, "ResampleOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbResampleOp)
OMB_DEFINE_ENGINE_CLASS(OmbRasterMergeOp, OmbFunnelOp, "RasterMergeOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbRasterMergeOp)

OMB_DESCRIBE_CLASS(OmbResampleOp) {}
OMB_DESCRIBE_CLASS(OmbRasterMergeOp) {}

namespace {

// Cell size is the buffer length divided by the cell count: 4800 bytes for a 40 by 30 raster gives
// 4. It is zero when there is no pixel buffer.
std::size_t bytesPerCell(const OmbRasterGeometry& raster) {
    const auto& pixels = raster.pixels();
    if (!pixels) return 0;
    return pixels->size() / (std::size_t(raster.width()) * std::size_t(raster.height()));
}

// The cell at column, row as RGBA.
void rgbaAt(const OmbRasterGeometry& raster, std::size_t cellBytes, int column, int row, std::uint8_t* out) {
    // Cells are stored row by row, so the cell index is row times width plus column.
    const std::uint8_t* cell = raster.pixels()->data() + (std::size_t(row) * raster.width() + column) * cellBytes;
    switch (cellBytes) {
        // One byte is treated as grey and three as RGB, both fully opaque; any other size is
        // copied as four bytes.
        case 1: out[0] = out[1] = out[2] = cell[0], out[3] = 255; return;
        case 3: out[0] = cell[0], out[1] = cell[1], out[2] = cell[2], out[3] = 255; return;
        default: std::copy(cell, cell + 4, out); return;
    }
}

}  // namespace

// --- OmbResampleOp --------------------------------------------------------------

OmbRef<OmbRasterGeometry> OmbResampleOp::reduce(const OmbRasterGeometry& raster, int factorX, int factorY) {
    // Clamping keeps each factor at least 1, which avoids division by zero, and no larger than the
    // raster, so at least one output cell remains per axis.
    factorX = std::clamp(factorX, 1, raster.width());
    factorY = std::clamp(factorY, 1, raster.height());
    // Integer division drops a partial block: a width of 10 with factor 3 gives 3 cells covering 9
    // source columns.
    const int width = raster.width() / factorX, height = raster.height() / factorY;
    const std::size_t cellBytes = bytesPerCell(raster);
    const OmbRect& place = raster.placement();
    // Whole cells only: the part of the raster a partial block would cover is cut.
    const OmbRect reduced(place.xmin, place.ymax - place.height() * height * factorY / raster.height(),
                          place.xmin + place.width() * width * factorX / raster.width(), place.ymax);
    // A raster without pixels gets only the reduced placement and size.
    if (cellBytes == 0) return OmbRef<OmbRasterGeometry>(new OmbRasterGeometry(reduced, width, height));
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(width) * height * cellBytes);
    const std::vector<std::uint8_t>& source = *raster.pixels();
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            for (std::size_t byte = 0; byte < cellBytes; ++byte) {
                // Each output byte is the rounded mean of one channel over its factorX by factorY
                // block. A 2 by 2 block holding 10, 11, 12 and 12 sums to 45, and (45 + 2) / 4
                // gives 11.
                unsigned sum = 0;
                for (int y = 0; y < factorY; ++y)
                    for (int x = 0; x < factorX; ++x)
                        sum += source[(std::size_t(row * factorY + y) * raster.width() + column * factorX + x) *
                                          cellBytes +
                                      byte];
                (*pixels)[(std::size_t(row) * width + column) * cellBytes + byte] =
                    std::uint8_t((sum + unsigned(factorX * factorY) / 2) / unsigned(factorX * factorY));
            }
    return OmbRef<OmbRasterGeometry>(new OmbRasterGeometry(reduced, width, height, pixels));
}

bool OmbResampleOp::doGet(OmbGeoHolder& holder, const OmbEngineObject*) {
    if (!requiredInput().get(holder, this)) return false;
    const OmbRef<OmbFeature>& feature = holder.geoReadOnly();
    const OmbRef<OmbRasterGeometry> raster = feature ? feature->asRaster() : OmbRef<OmbRasterGeometry>();
    // Empty holders and non-raster features pass through unchanged.
    if (!raster) return true;
    const OmbLayerInfo& info = *layerInfo();
    const double cellWidth = raster->placement().width() / raster->width();
    const double cellHeight = raster->placement().height() / raster->height();
    // The factor is how many source cells fit into one layer pixel, rounded down: 1.0 units per
    // pixel over 0.3-unit cells gives 3. A result below 1 is lifted to 1 by reduce.
    const int factorX = int(std::floor(info.unitsPerPixelX / cellWidth));
    const int factorY = int(std::floor(info.unitsPerPixelY / cellHeight));
    // Resampling runs only when at least one axis would merge two or more cells.
    if (factorX < 2 && factorY < 2) return true;
    const OmbRef<OmbRasterGeometry> reduced = reduce(*raster, factorX, factorY);
    // The new feature keeps the original system and id and gets a clone of its attributes.
    holder.geoObject(OmbRef<OmbFeature>(new OmbFeature(
        reduced, feature->crs(), OmbRef<OmbAttributeSet>(feature->attributes()->clone()), feature->id())));
    return true;
}

// --- OmbRasterMergeOp -----------------------------------------------------------

void OmbRasterMergeOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                                 const OmbEngineObject* caller) {
    rasters_.clear();
    mergedDelivered_ = false;
    OmbFunnelOp::doPrepare(layerInfo, ids, caller);
}

bool OmbRasterMergeOp::doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) {
    // Every input feature is consumed in this loop. Rasters are kept when they share the layer's
    // system or when either system is unknown; rasters in other systems are dropped.
    while (OmbFunnelOp::doGet(holder, caller)) {
        const OmbRef<OmbFeature>& feature = holder.geoReadOnly();
        // Empty holders and non-raster features are forwarded at once, and the merge waits for a
        // later call.
        if (!feature || !feature->isRaster()) return true;
        const OmbRef<OmbCrs>& crs = layerInfo()->crs;
        if (!crs || !feature->crs() || *feature->crs() == *crs) rasters_.push_back(feature);
    }
    // After the inputs run dry, the merged raster is delivered once. Later calls return false
    // until the next prepare.
    if (mergedDelivered_) return false;
    mergedDelivered_ = true;
    OmbRef<OmbFeature> result = merged();
    rasters_.clear();
    if (!result) return false;
    holder.clear();
    holder.geoObject(result);
    return true;
}

OmbRef<OmbFeature> OmbRasterMergeOp::merged() const {
    OmbRect extent = OmbRect::invalid();
    double cellWidth = 0, cellHeight = 0;
    for (const OmbRef<OmbFeature>& feature : rasters_) {
        const OmbRef<OmbRasterGeometry> raster = feature->asRaster();
        // Rasters without pixels add nothing to the extent or the cell size.
        if (bytesPerCell(*raster) == 0) continue;
        extent.bounds(raster->placement());
        const double w = raster->placement().width() / raster->width();
        const double h = raster->placement().height() / raster->height();
        // The output starts at the finest input cell size on each axis.
        cellWidth = cellWidth == 0 ? w : std::min(cellWidth, w);
        cellHeight = cellHeight == 0 ? h : std::min(cellHeight, h);
    }
    const OmbLayerInfo& info = *layerInfo();
    // Nothing is produced when no raster has pixels, when the extent misses the layer area, or
    // when the clipped extent is empty.
    if (extent.isInvalid() || (!info.area.isInvalid() && !extent.clipBy(info.area)) || extent.isEmpty()) return {};
    // Cells are coarsened to at least the layer's pixel size and far enough that no side exceeds
    // maximumSide cells.
    cellWidth = std::max({cellWidth, info.unitsPerPixelX, extent.width() / maximumSide});
    cellHeight = std::max({cellHeight, info.unitsPerPixelY, extent.height() / maximumSide});
    // The small epsilon stops rounding noise from adding a column: a quotient of 10.0000000002
    // still gives 10.
    const int width = std::max(1, int(std::ceil(extent.width() / cellWidth - 1e-9)));
    const int height = std::max(1, int(std::ceil(extent.height() / cellHeight - 1e-9)));
    // The placement is anchored at the top-left corner of the extent and grows right and down to a
    // whole number of cells.
    const OmbRect placement(extent.xmin, extent.ymax - height * cellHeight, extent.xmin + width * cellWidth,
                            extent.ymax);
    // Every output cell starts as zero, which is fully transparent.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(width) * height * 4, 0);
    for (const OmbRef<OmbFeature>& feature : rasters_) {
        const OmbRasterGeometry& raster = *feature->asRaster();
        const std::size_t cellBytes = bytesPerCell(raster);
        if (cellBytes != 1 && cellBytes != 3 && cellBytes != 4) continue;
        const OmbRect& place = raster.placement();
        for (int row = 0; row < height; ++row) {
            // Each output cell takes the nearest source cell at its centre. Later rasters in
            // rasters_ overwrite earlier ones, except where the source cell is transparent.
            const double y = placement.ymax - (row + 0.5) * cellHeight;
            const int sourceRow = int(std::floor((place.ymax - y) / place.height() * raster.height()));
            if (sourceRow < 0 || sourceRow >= raster.height()) continue;
            for (int column = 0; column < width; ++column) {
                const double x = placement.xmin + (column + 0.5) * cellWidth;
                const int sourceColumn = int(std::floor((x - place.xmin) / place.width() * raster.width()));
                if (sourceColumn < 0 || sourceColumn >= raster.width()) continue;
                std::uint8_t rgba[4];
                rgbaAt(raster, cellBytes, sourceColumn, sourceRow, rgba);
                if (rgba[3] == 0) continue;
                std::copy(rgba, rgba + 4, pixels->data() + (std::size_t(row) * width + column) * 4);
            }
        }
    }
    OmbRef<OmbGeometry> geometry(new OmbRasterGeometry(placement, width, height, pixels));
    return OmbRef<OmbFeature>(new OmbFeature(geometry, info.crs));
}
