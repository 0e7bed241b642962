// A folder of GeoTIFF tiles written here through GDAL, read back as raster
// features and raster values.
#include <oecore/oecore.h>

#include <gdal_priv.h>
#include <gdaldataset.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <filesystem>

#include "../core/tempdir.h"
#include "../runtimescope.h"

namespace {

// Each test gets four fresh tiles in its own TempDir, written in SetUp before the test body runs.
// open() points a data set at them through a wildcard file name.
class RasterTiles : public RuntimeScope {
protected:
    // Tile t covers [t, t + 1] x [50, 51] in 10 x 10 cells of value
    // 10 t + column (one byte band).
    void SetUp() override {
        RuntimeScope::SetUp();
        // GetDriverByName finds a GDAL driver only after drivers are registered, so this must come
        // before the lookup below.
        GDALAllRegister();
        std::filesystem::create_directories(dir / "tiles");
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        OGRSpatialReference wgs84;
        wgs84.importFromEPSG(4326);
        for (int t = 0; t < 4; ++t) {
            const std::string path = (dir / "tiles" / ("t" + std::to_string(t) + ".tif")).string();
            GDALDataset* tile = driver->Create(path.c_str(), 10, 10, 1, GDT_Byte, nullptr);
            // The left edge is x = t and the top edge is y = 51. Cells are 0.1 wide, and the
            // negative height makes rows run down to 50. For example, tile 2 column 3 covers x 2.3
            // to 2.4.
            double transform[6] = {double(t), 0.1, 0, 51, 0, -0.1};
            tile->SetGeoTransform(transform);
            tile->SetSpatialRef(&wgs84);
            std::uint8_t cells[100];
            // The buffer is row-major and 10 cells wide, so i % 10 is the column. Every row of
            // tile t holds 10 t + column.
            for (int i = 0; i < 100; ++i) cells[i] = std::uint8_t(10 * t + i % 10);
            EXPECT_EQ(tile->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 10, 10, cells, 10, 10, GDT_Byte, 0, 0, nullptr),
                      CE_None);
            GDALClose(tile);
        }
    }
    // connect selects whether the tiles a window meets come back joined as one raster.
    // fileIndexPath is where the index is written and later read back, as the last test expects.
    OmbRef<OmbGdalDataSet> open(bool connect = false) const {
        OmbRef<OmbGdalDataSet> set(new OmbGdalDataSet);
        set->connectRasters(connect);
        set->name(OmbString("Tiles"));
        set->fileName(OmbString((dir / "tiles" / "*.tif").string()));
        set->fileIndexPath(OmbString((dir / "index").string()));
        set->indexFileNameQualifier(OmbString("tif"));
        set->initialize();
        return set;
    }

    TempDir dir;
};

TEST_F(RasterTiles, AWindowGivesTheCellsOfEachTileItMeets) {
    const auto set = open();
    // The bounds are the union of the four tiles, x 0 to 4 by y 50 to 51.
    EXPECT_EQ(set->bounds(), OmbRect(0, 50, 4, 51));
    EXPECT_TRUE(*set->crs() == *OmbCrs::wgs84LongLat());
    EXPECT_DOUBLE_EQ(set->cellWidth(), 0.1);
    // Across the edge of tiles 1 and 2: the last three columns of one, the
    // first two of the other, whole cells.
    const OmbRef<OmbQueryResult> result = set->query(nullptr, OmbRect(1.75, 50.5, 2.15, 50.55), {});
    // One row of values per tile feature the window meets.
    std::vector<std::vector<std::uint8_t>> rows;
    while (const OmbRef<OmbFeature> f = result->getNext()) {
        const OmbRef<OmbRasterGeometry> raster = f->asRaster();
        ASSERT_TRUE(raster);
        // The window is only 0.05 high, so the test expects each tile to give a single row.
        EXPECT_EQ(raster->height(), 1);
        rows.emplace_back(raster->pixels()->begin(), raster->pixels()->end());
    }
    // Sorting makes the check independent of the order in which the tiles arrive.
    std::sort(rows.begin(), rows.end());
    // Tile 1 columns 7, 8 and 9 cover x 1.7 to 2.0, which takes in 1.75, giving 17, 18 and 19.
    // Tile 2 columns 0 and 1 cover x 2.0 to 2.2, which takes in 2.15, giving 20 and 21.
    EXPECT_EQ(rows, (std::vector<std::vector<std::uint8_t>>{{17, 18, 19}, {20, 21}}));

    // Coarser pixels read the tile reduced.
    OmbRef<OmbLayerInfo> coarse(new OmbLayerInfo);
    // At 0.2 units per pixel, twice the 0.1 cell width, the 10 cells of a row read as 5.
    coarse->unitsPerPixelX = coarse->unitsPerPixelY = 0.2;
    const OmbRef<OmbFeature> reduced = set->query(coarse.get(), OmbRect(0.01, 50.01, 0.99, 50.99), {})->getNext();
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->asRaster()->width(), 5);
    // The window lies inside tile 0, yet the placement is the whole tile.
    EXPECT_EQ(reduced->asRaster()->placement(), OmbRect(0, 50, 1, 51));
}

TEST_F(RasterTiles, ConnectedTilesComeAsOneRaster) {
    const auto set = open(true);
    const OmbRef<OmbQueryResult> result = set->query(nullptr, OmbRect(1.75, 50.5, 2.15, 50.55), {});
    const OmbRef<OmbFeature> joined = result->getNext();
    ASSERT_TRUE(joined);
    // Joined, the two tiles make the only feature of the result.
    EXPECT_FALSE(result->getNext());
    const OmbRef<OmbRasterGeometry> raster = joined->asRaster();
    // 1.7 is the left edge of tile 1 column 7, the first whole cell the window meets.
    EXPECT_NEAR(raster->placement().xmin, 1.7, 1e-12);
    EXPECT_EQ(raster->width(), 5);
    EXPECT_EQ(std::vector<std::uint8_t>(raster->pixels()->begin(), raster->pixels()->end()),
              (std::vector<std::uint8_t>{17, 18, 19, 20, 21}));

    // A tile of coarser cells cannot join the others.
    GDALDataset* coarse = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        (dir / "tiles" / "t9.tif").string().c_str(), 5, 5, 1, GDT_Byte, nullptr);
    // The new tile's 0.2 cells start at x = 4, where tile 3 ends, so the window from 3.5 to 4.5
    // meets both tile 3 and this tile.
    double transform[6] = {4, 0.2, 0, 51, 0, -0.2};
    coarse->SetGeoTransform(transform);
    GDALClose(coarse);
    OmbRef<OmbGdalDataSet> mixed(new OmbGdalDataSet);
    mixed->connectRasters(true);
    mixed->fileName(OmbString((dir / "tiles" / "*.tif").string()));
    // The expectation wraps both the query and its first getNext, so the throw may come from
    // either call.
    EXPECT_THROW(mixed->query(nullptr, OmbRect(3.5, 50.5, 4.5, 50.6), {})->getNext(), OmbXFailedToConnectRasters);
}

TEST_F(RasterTiles, ValuesAtPointsComeFromTheTileThere) {
    // The first open builds the index and writes it, so the second open can load it from the file.
    open();  // writes the index
    const auto set = open();
    EXPECT_TRUE(set->indexLoadedFromFile());
    // x = 2.35 falls in tile 2 column 3, so the value is 20 + 3.
    EXPECT_EQ(set->getValueAt(OmbPoint(2.35, 50.5)), 23u);
    // x = 3.95 falls in tile 3 column 9, so the value is 39.
    EXPECT_FLOAT_EQ(set->getFloatValueAt(OmbPoint(3.95, 50.05)), 39.0f);
    // 23 in tile 2's range 20..29.
    EXPECT_NEAR(set->getNormalizedFloatValueAt(OmbPoint(2.35, 50.5)), 3.0 / 9, 1e-6);
    float value = 0;
    // x = 5 lies past the right edge of tile 3, so the lookup reports nothing found.
    EXPECT_FALSE(set->tryGetFloatValueAt(OmbPoint(5, 50.5), value));
}

}  // namespace
