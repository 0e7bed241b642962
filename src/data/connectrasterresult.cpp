/*
 * Wraps an inner query result and passes its non-raster features through as they arrive. Raster
 * tiles are held back until the inner result runs out. The tiles are then joined into one raster
 * on the first tile's cell grid, clipped to the query rectangle, and handed out as the final
 * feature. Tiles must match in cell size and bytes per cell, and the joined raster is capped in
 * side length and total bytes.
 */
#include <oecore/core/exception.h>
#include <oecore/data/connectrasterresult.h>
#include <oecore/data/dataset.h>
#include <oecore/geometry/rastergeometry.h>

#include <cmath>
#include <string>

namespace {

// The limit on each side is 16384 cells; the limit on the whole buffer is 256 MiB.
constexpr long maximumSide = 16384;
constexpr std::size_t maximumBytes = std::size_t(256) << 20;

// Bytes per cell are derived from the buffer size: 100 x 50 cells in 20000 bytes gives 4. A tile
// without pixels gives 0.
std::size_t cellBytes(const OmbRasterGeometry& raster) {
    return raster.pixels() ? raster.pixels()->size() / (std::size_t(raster.width()) * raster.height()) : 0;
}

OmbString tileName(const OmbFeature& tile) {
    const OmbRect& p = tile.asRaster()->placement();
    return OmbString("(" + std::to_string(p.xmin) + ", " + std::to_string(p.ymin) + ")");
}

}  // namespace

OmbConnectRasterQueryResult::OmbConnectRasterQueryResult(OmbRef<OmbQueryResult> inner, const OmbRect& rect,
                                                         OmbRef<OmbDataSet> dataSet)
    : inner_(std::move(inner)), rect_(rect), dataSet_(std::move(dataSet)) {}

OmbRef<OmbFeature> OmbConnectRasterQueryResult::getNext() {
    // Non-rasters return immediately, so they always come before the joined raster.
    while (inner_)
        if (OmbRef<OmbFeature> feature = inner_->getNext()) {
            if (!feature->isRaster()) return feature;
            tiles_.push_back(feature);
        } else {
            inner_ = OmbRef<OmbQueryResult>();
        }
    // done_ makes the joined raster come out at most once; later calls return null.
    if (done_) return {};
    done_ = true;
    OmbRef<OmbFeature> raster = joined();
    tiles_.clear();
    return raster;
}

OmbRef<OmbFeature> OmbConnectRasterQueryResult::joined() {
    if (tiles_.empty()) return {};
    // A lone tile is returned as it is, without clipping to rect_.
    if (tiles_.size() == 1) return tiles_.front();
    const OmbFeature& first = *tiles_.front();
    const OmbRasterGeometry& grid = *first.asRaster();
    const double cellWidth = grid.placement().width() / grid.width();
    const double cellHeight = grid.placement().height() / grid.height();
    const std::size_t bytes = cellBytes(grid);
    OmbRect extent = OmbRect::invalid();
    for (const OmbRef<OmbFeature>& tile : tiles_) {
        const OmbRasterGeometry& raster = *tile->asRaster();
        // The tolerance is relative, 1e-9 of the first tile's cell size.
        const auto differs = [](double a, double b) { return std::fabs(a - b) > 1e-9 * std::fabs(b); };
        if (differs(raster.placement().width() / raster.width(), cellWidth) ||
            differs(raster.placement().height() / raster.height(), cellHeight))
            OMB_THROW(FailedToConnectRasters, tileName(first), tileName(*tile), "their cells differ in size");
        if (cellBytes(raster) != bytes)
            OMB_THROW(FailedToConnectRasters, tileName(first), tileName(*tile), "their cells differ in format");
        extent.bounds(raster.placement());
    }
    // If the tiles do not meet the query rectangle, nothing is returned.
    if (!rect_.isInvalid() && !extent.clipBy(rect_)) return {};
    // Whole cells of the first tile's grid.
    const OmbRect& origin = grid.placement();
    // The epsilon keeps rounding noise from adding a cell: 2.9999999999 cells floors to 3, not 2.
    const long column0 = std::lround(std::floor((extent.xmin - origin.xmin) / cellWidth + 1e-9));
    const long column1 = std::lround(std::ceil((extent.xmax - origin.xmin) / cellWidth - 1e-9));
    const long row0 = std::lround(std::floor((origin.ymax - extent.ymax) / cellHeight + 1e-9));
    const long row1 = std::lround(std::ceil((origin.ymax - extent.ymin) / cellHeight - 1e-9));
    const long width = std::max(1L, column1 - column0), height = std::max(1L, row1 - row0);
    if (width > maximumSide || height > maximumSide || std::size_t(width) * std::size_t(height) * bytes > maximumBytes)
        OMB_THROW(RasterTooLarge, OmbString(std::to_string(width) + " x " + std::to_string(height)),
                  "the joined tiles of a query");
    // Zero-filled, so cells covered by no tile stay zero. Where tiles overlap, later tiles
    // overwrite earlier ones.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(width) * std::size_t(height) * bytes, 0);
    for (const OmbRef<OmbFeature>& tile : tiles_) {
        const OmbRasterGeometry& raster = *tile->asRaster();
        if (!raster.pixels()) continue;
        // This is the tile's offset in the joined grid. It is negative when the tile starts before
        // the clipped extent; the loop bounds then skip the rows and columns that fall outside.
        const long left = std::lround((raster.placement().xmin - origin.xmin) / cellWidth) - column0;
        const long top = std::lround((origin.ymax - raster.placement().ymax) / cellHeight) - row0;
        for (long row = std::max(0L, -top); row < raster.height() && top + row < height; ++row) {
            const long from = std::max(0L, -left), to = std::min<long>(raster.width(), width - left);
            if (from >= to) continue;
            const std::uint8_t* source = raster.pixels()->data() + (std::size_t(row) * raster.width() + from) * bytes;
            std::copy(source, source + std::size_t(to - from) * bytes,
                      pixels->data() + (std::size_t(top + row) * width + left + from) * bytes);
        }
    }
    // The placement snaps to whole cells of the first tile's grid, so it can be slightly larger
    // than the clipped extent.
    const OmbRect placement(origin.xmin + column0 * cellWidth, origin.ymax - row1 * cellHeight,
                            origin.xmin + (column0 + width) * cellWidth, origin.ymax - row0 * cellHeight);
    return OmbRef<OmbFeature>(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbRasterGeometry(placement, int(width), int(height), pixels)),
                       first.crs(), first.id()));
}
