/*
 * Writes an OmbImage as PNG, JPEG or GeoTIFF through GDAL. The image is first copied into an
 * in-memory MEM dataset with straight alpha, and GDALCreateCopy with the format's driver then
 * produces the output. Omb_saveImage picks the format from the extension and writes to an
 * OmbReplacingFile temporary, committing it only after the write succeeds. Omb_writeImage writes
 * to a /vsimem path and copies the buffer into the stream. Every failure throws through fail, with
 * the target and a reason.
 */
#include "imagefile.h"

#include <oecore/core/exception.h>
#include <oecore/core/replacingfile.h>

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace {

struct DatasetCloser {
    // Closes a dataset whenever its Dataset handle leaves scope, including when an exception is
    // thrown.
    void operator()(void* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

const char* driverName(OmbImageFormat format) {
    switch (format) {
        case OmbImageFormat::Png: return "PNG";
        case OmbImageFormat::Jpeg: return "JPEG";
        case OmbImageFormat::GeoTiff: return "GTiff";
    }
    // Fallback for a value outside the enumerators.
    return "PNG";
}

[[noreturn]] void fail(const std::string& target, const std::string& reason) {
    OMB_THROW(GenericException, OmbString("Failed to write the image " + target + ": " + reason));
}

// The picture in memory with straight alpha (JPEG: over white, no alpha).
Dataset memoryCopy(const OmbImage& image, OmbImageFormat format, const OmbRect& rect, const OmbRef<OmbCrs>& crs) {
    // Drivers must be registered before MEM and the output drivers can be looked up by name.
    GDALAllRegister();
    // JPEG gets three bands and no alpha. The other formats get RGBA.
    const int bands = format == OmbImageFormat::Jpeg ? 3 : 4;
    Dataset memory(GDALCreate(GDALGetDriverByName("MEM"), "", image.width, image.height, bands, GDT_Byte, nullptr));
    if (!memory) return memory;
    std::vector<std::uint8_t> band(std::size_t(image.width) * std::size_t(image.height));
    for (int b = 0; b < bands; ++b) {
        for (std::size_t i = 0; i < band.size(); ++i) {
            const std::uint8_t* p = &image.pixels[i * 4];
            const OmbColor straight = Omb_unpremultiplied({p[0], p[1], p[2], p[3]});
            const std::uint8_t channels[4] = {straight.r, straight.g, straight.b, straight.a};
            // JPEG composites over white as premultiplied channel + 255 - alpha. For example, 100
            // with alpha 128 gives 227. This cannot pass 255 because the stored channel never
            // exceeds its alpha.
            band[i] = bands == 3 ? std::uint8_t(p[b] + 255 - p[3]) : channels[b];
        }
        if (GDALRasterIO(GDALGetRasterBand(memory.get(), b + 1), GF_Write, 0, 0, image.width, image.height, band.data(),
                         image.width, image.height, GDT_Byte, 0, 0) != CE_None)
            return Dataset();
    }
    // Only GeoTIFF with a CRS and a valid rectangle gets placement.
    if (format == OmbImageFormat::GeoTiff && crs && !rect.isInvalid()) {
        // The GDAL geotransform starts at the top-left corner (xmin, ymax). Pixel height is
        // negative because rows run downward. For example, a rect 100 wide and an image 50 wide
        // give 2 units per pixel.
        double placement[6] = {rect.xmin, rect.width() / image.width, 0, rect.ymax, 0, -rect.height() / image.height};
        GDALSetGeoTransform(memory.get(), placement);
        GDALSetProjection(memory.get(), std::string(crs->toWellKnownText(false).view()).c_str());
    }
    return memory;
}

void writeFile(const OmbImage& image, const std::string& path, OmbImageFormat format, const OmbRect& rect,
               const OmbRef<OmbCrs>& crs, const std::string& target) {
    if (image.empty()) fail(target, "the drawable has no pixels");
    const Dataset memory = memoryCopy(image, format, rect, crs);
    // The reason is GDAL's last error message.
    if (!memory) fail(target, CPLGetLastErrorMsg());
    // Cleared first so that a message left by an earlier call is not reported for this copy.
    CPLErrorReset();
    const Dataset written(GDALCreateCopy(GDALGetDriverByName(driverName(format)), path.c_str(), memory.get(), FALSE,
                                         nullptr, nullptr, nullptr));
    // The written dataset is closed by its handle at the end of this function.
    if (!written) fail(target, CPLGetLastErrorMsg());
}

OmbImageFormat formatOf(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    // Lowercased so that .PNG and .Jpg also match.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".png") return OmbImageFormat::Png;
    if (extension == ".jpg" || extension == ".jpeg") return OmbImageFormat::Jpeg;
    if (extension == ".tif" || extension == ".tiff") return OmbImageFormat::GeoTiff;
    // fail never returns, so no value follows.
    fail(fileName, "unknown image type \"" + extension + "\" (.png, .jpg, .jpeg, .tif, .tiff)");
}

}  // namespace

void Omb_saveImage(const OmbImage& image, const OmbString& fileName, const OmbRect& rect, const OmbRef<OmbCrs>& crs) {
    const std::string target(fileName.view());
    // An unknown extension throws here, before any temporary file is made.
    const OmbImageFormat format = formatOf(target);
    OmbReplacingFile file(fileName);
    if (!file.created()) fail(target, "cannot make a temporary file beside it");
    writeFile(image, file.path(), format, rect, crs, target);
    // Reached only when writeFile did not throw.
    if (!file.commit()) fail(target, "cannot move the finished file into place");
}

void Omb_writeImage(const OmbImage& image, std::ostream& out, OmbImageFormat format, const OmbRect& rect,
                    const OmbRef<OmbCrs>& crs) {
    // The atomic counter gives each call its own /vsimem name, even on concurrent calls.
    static std::atomic<unsigned> counter{0};
    const std::string path = "/vsimem/oecore-image-" + std::to_string(counter++) +
                             (format == OmbImageFormat::Png    ? ".png"
                              : format == OmbImageFormat::Jpeg ? ".jpg"
                                                               : ".tif");
    writeFile(image, path, format, rect, crs, "stream");
    vsi_l_offset size = 0;
    // With TRUE, GDAL hands over the buffer and unlinks the memory file, so VSIFree below releases
    // it.
    GByte* bytes = VSIGetMemFileBuffer(path.c_str(), &size, TRUE);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    VSIFree(bytes);
    if (!out) fail("stream", "the stream refused the bytes");
}
