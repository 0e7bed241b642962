/*
 * Compares a drawable's raster with a PNG named after the test under OECORE_TEST_IMAGES. A pixel
 * passes if no channel differs by more than a set tolerance, and the whole picture passes if only
 * a few pixels in a thousand do not. If OECORE_UPDATE_IMAGES is 1, it writes the reference from
 * the drawing and succeeds. On a mismatch it saves the actual picture and a diff picture into
 * image-diffs under the current directory. readPicture loads the reference through GDAL into the
 * same four-byte RGBA layout that getRaster returns.
 */
#include "referenceimage.h"

#include <gdal.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Largest channel difference a pixel may show, and how many pixels in a
// thousand may show more (anti-aliased edges of another AGG build).
constexpr int channelTolerance = 12;
// On a 360 x 260 canvas of 93,600 pixels this allows up to 187 stray pixels.
constexpr int strayPerThousand = 2;

// The picture with straight alpha, empty when the file cannot be read.
OmbImage readPicture(const fs::path& path) {
    // Drivers must be registered before GDALOpen can recognise the PNG.
    GDALAllRegister();
    GDALDatasetH file = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!file) return {};
    OmbImage picture(GDALGetRasterXSize(file), GDALGetRasterYSize(file));
    const int bands = GDALGetRasterCount(file);
    std::vector<std::uint8_t> band(std::size_t(picture.width) * std::size_t(picture.height));
    // Channels are read band by band into RGBA order. Any channel beyond the file's band count
    // stays 255, so a file without alpha reads as opaque.
    for (int b = 0; b < 4; ++b) {
        std::fill(band.begin(), band.end(), 255);
        if (b < bands && GDALRasterIO(GDALGetRasterBand(file, b + 1), GF_Read, 0, 0, picture.width, picture.height,
                                      band.data(), picture.width, picture.height, GDT_Byte, 0, 0) != CE_None)
            picture = OmbImage();
        if (picture.empty()) break;
        // Band values are spread into byte b of each 4-byte pixel.
        for (std::size_t i = 0; i < band.size(); ++i) picture.pixels[i * 4 + std::size_t(b)] = band[i];
    }
    GDALClose(file);
    return picture;
}

OmbColor straight(const OmbImage& picture, int x, int y) {
    // For example, pixel (2, 1) in a picture 10 pixels wide starts at byte (1 × 10 + 2) × 4 = 48.
    const std::uint8_t* p = &picture.pixels[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

int difference(const OmbColor& a, const OmbColor& b) {
    // Alpha counts as a fourth channel, so a change in transparency alone can make a pixel stray.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

}  // namespace

::testing::AssertionResult looksLikeReference(const OmbDrawable& drawing, const std::string& name) {
    const fs::path reference = fs::path(OECORE_TEST_IMAGES) / (name + ".png");
    if (const char* update = std::getenv("OECORE_UPDATE_IMAGES"); update && std::string(update) == "1") {
        drawing.save(OmbString(reference.string()));
        return ::testing::AssertionSuccess() << "wrote " << reference;
    }
    const OmbImage expected = readPicture(reference);
    if (expected.empty())
        return ::testing::AssertionFailure() << "no reference " << reference << "; run scripts/update-images.sh";
    const OmbImage actual = drawing.getRaster();
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure()
               << name << ": " << actual.width << "x" << actual.height << " pixels, the reference has "
               << expected.width << "x" << expected.height;
    // In the diff picture, failing pixels are solid red and passing ones keep the reference colour
    // at a quarter of its alpha, so failures stand out.
    OmbImage diff(actual.width, actual.height);
    int stray = 0, worst = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const OmbColor want = straight(expected, x, y);
            const int d = difference(actual.pixel(x, y), want);
            worst = std::max(worst, d);
            if (d > channelTolerance) ++stray;
            diff.setPixel(x, y,
                          d > channelTolerance ? OmbColor(255, 0, 0, 255)
                                               : OmbColor(want.r, want.g, want.b, std::uint8_t(want.a / 4)));
        }
    // The limit is compared in integers, as stray × 1000 against the allowance times the pixel
    // count, with no division.
    if (stray * 1000 <= strayPerThousand * actual.width * actual.height) return ::testing::AssertionSuccess();
    const fs::path out = fs::current_path() / "image-diffs";
    fs::create_directories(out);
    drawing.save(OmbString((out / (name + ".actual.png")).string()));
    OmbBitmapDrawable diffDrawing(diff.width, diff.height);
    const OmbRect area(0, 0, diff.width, diff.height);
    // A screen transform over the diff's own size maps the image one to one onto pixels.
    diffDrawing.transform2(OmbTransform2::screenTransform(area, diff.width, diff.height));
    diffDrawing.drawImage(diff, area, OmbRasterFilter::Nearest);
    diffDrawing.save(OmbString((out / (name + ".diff.png")).string()));
    return ::testing::AssertionFailure() << name << ": " << stray << " pixels differ by more than " << channelTolerance
                                         << " (worst " << worst << "); see " << out;
}
