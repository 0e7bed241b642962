// A folder of 10,000 GeoTIFF tiles of 16 x 16 cells, written by this
// program through GDAL: indexing it (files a second), reopening it from its
// .rsi, and window queries over about nine tiles against the same folder
// read through a GDAL VRT made by gdalbuildvrt, the peer.
#include <oecore/oecore.h>

#include <benchmark/benchmark.h>
#include <gdal_priv.h>
#include <gdaldataset.h>
#include <ogr_spatialref.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "ratioreporter.h"

namespace {

namespace fs = std::filesystem;

// With 100 tiles a side the folder holds 100 * 100 = 10,000 tiles, each 0.01 degrees square, so
// the mosaic covers longitude 0 to 1 and latitude 50 to 51.
constexpr int across = 100;  // tiles a side
constexpr int cells = 16;    // cells a tile side

// The folder is built once, on the first call, through a function-local static. A leftover folder
// is removed first, so exactly across * across tiles match the wildcard. main calls this before
// any benchmark runs, so writing the tiles is never timed, and removes the folder at exit.
const fs::path& folder() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / "oecore-bench-tiles";
        fs::remove_all(p);
        fs::create_directories(p / "tiles");
        GDALAllRegister();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        OGRSpatialReference wgs84;
        wgs84.importFromEPSG(4326);
        // One buffer serves every tile. Each tile is filled with its own index truncated to a
        // byte: tile 300, for example, holds 44 in every cell.
        std::vector<std::uint8_t> data(cells * cells);
        for (int t = 0; t < across * across; ++t) {
            const std::string name = (p / "tiles" / ("t" + std::to_string(t) + ".tif")).string();
            GDALDataset* tile = driver->Create(name.c_str(), cells, cells, 1, GDT_Byte, nullptr);
            // For t = 205 (column 5, row 2), the tile's west edge is 0.05, its north edge is 50 +
            // 3 * 0.01 = 50.03, and a cell is 0.01 / 16 = 0.000625 degrees. The tile therefore
            // spans latitude 50.02 to 50.03, and larger rows lie further north.
            double transform[6] = {
                double(t % across) * 0.01, 0.01 / cells, 0, 50 + double(t / across + 1) * 0.01, 0, -0.01 / cells};
            tile->SetGeoTransform(transform);
            tile->SetSpatialRef(&wgs84);
            std::fill(data.begin(), data.end(), std::uint8_t(t));
            // A failed write aborts the process, so no benchmark runs on an incomplete mosaic.
            if (tile->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, cells, cells, data.data(), cells, cells, GDT_Byte, 0,
                                                 0, nullptr) != CE_None)
                std::abort();
            // Closing the dataset writes the file out, which must happen before gdalbuildvrt reads
            // the tiles below.
            GDALClose(tile);
        }
        // The shell expands the *.tif glob, and gdalbuildvrt has to be found on the PATH. A
        // non-zero exit status aborts the process.
        const std::string vrt =
            "gdalbuildvrt -q " + (p / "tiles.vrt").string() + " " + (p / "tiles").string() + "/*.tif";
        if (std::system(vrt.c_str()) != 0) std::abort();
        return p;
    }();
    return path;
}

// Each call returns a new, uninitialised data set over the wildcard, with its index files under
// folder/index. IndexTiles gives every iteration a new qualifier, while ReopenFromIndex and
// WindowsOECore share "reopen" and expect indexLoadedFromFile to be true.
OmbRef<OmbGdalDataSet> tiles(const std::string& qualifier) {
    OmbRef<OmbGdalDataSet> set(new OmbGdalDataSet);
    set->name(OmbString("Tiles"));
    set->fileName(OmbString((folder() / "tiles" / "*.tif").string()));
    set->fileIndexPath(OmbString((folder() / "index").string()));
    set->indexFileNameQualifier(OmbString(qualifier));
    return set;
}

// This runs once, and items processed counts 10,000 tiles per iteration, so the items rate reads
// as files indexed per second.
void IndexTiles(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        const auto set = tiles("run" + std::to_string(run++));
        set->initialize();
        benchmark::DoNotOptimize(set->numberOfFiles());
    }
    state.SetItemsProcessed(state.iterations() * across * across);
}

void ReopenFromIndex(benchmark::State& state) {
    // This untimed initialisation writes the "reopen" index, which every timed initialisation in
    // the loop is then expected to load.
    tiles("reopen")->initialize();
    for (auto _ : state) {
        const auto set = tiles("reopen");
        set->initialize();
        if (!set->indexLoadedFromFile()) state.SkipWithError("the index was not used");
    }
}

// Windows of three tiles a side, at the tiles' resolution.
std::vector<OmbRect> windows() {
    // The fixed seed gives both back ends the same 200 windows. Each window is 0.03 degrees (48
    // cells) a side, and its corner stays below 0.97, so the window lies inside the mosaic.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> place(0, 0.97);
    std::vector<OmbRect> out;
    for (int i = 0; i < 200; ++i) {
        const double x = place(random), y = 50 + place(random);
        out.emplace_back(x, y, x + 0.03, y + 0.03);
    }
    return out;
}

void WindowsOECore(benchmark::State& state) {
    const auto set = tiles("reopen");
    set->initialize();
    const auto all = windows();
    // The pixel sizes of all hits are summed, so the reads have an observable result.
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const OmbRect& w : all) {
            const OmbRef<OmbQueryResult> result = set->query(nullptr, w, {});
            while (const OmbRef<OmbFeature> f = result->getNext()) bytes += f->asRaster()->pixels()->size();
        }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * std::int64_t(all.size()));
}

void WindowsVrt(benchmark::State& state) {
    GDALDataset* vrt = GDALDataset::Open((folder() / "tiles.vrt").string().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    double t[6];
    vrt->GetGeoTransform(t);
    const auto all = windows();
    std::vector<std::uint8_t> buffer;
    for (auto _ : state)
        for (const OmbRect& w : all) {
            // Window edges become pixel offsets through the VRT's geotransform. Because t[5] is
            // negative, the top row comes from ymax. With t[0] = 0 and t[1] = 0.000625, xmin 0.5
            // gives column 800 and xmax 0.53 gives column 848, a width of 48.
            const int x0 = int((w.xmin - t[0]) / t[1]), y0 = int((w.ymax - t[3]) / t[5]);
            const int x1 = int(std::ceil((w.xmax - t[0]) / t[1])), y1 = int(std::ceil((w.ymin - t[3]) / t[5]));
            // The buffer is exactly the window's size, so RasterIO reads at native resolution
            // without resampling.
            buffer.resize(std::size_t(x1 - x0) * (y1 - y0));
            if (vrt->GetRasterBand(1)->RasterIO(GF_Read, x0, y0, x1 - x0, y1 - y0, buffer.data(), x1 - x0, y1 - y0,
                                                GDT_Byte, 0, 0, nullptr) != CE_None)
                state.SkipWithError("the VRT did not read");
        }
    benchmark::DoNotOptimize(buffer.data());
    state.SetItemsProcessed(state.iterations() * std::int64_t(all.size()));
    GDALClose(vrt);
}

}  // namespace

// IndexTiles runs a single iteration. Each compared pair gets three repetitions, so RatioReporter
// can keep each side's best.
BENCHMARK(IndexTiles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReopenFromIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowsOECore)->Name("OECoreWindows")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(WindowsVrt)->Name("VrtWindows")->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
    OmbRuntime::init();
    // The tiles and the VRT are created here, before any timing starts.
    folder();
    const int result = runWithRatios(argc, argv, {{"OECoreWindows", "VrtWindows"}});
    OmbRuntime::shutdown();
    fs::remove_all(folder());
    return result;
}
