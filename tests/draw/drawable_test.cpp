// Drawables without the pictures: the renderer table and its errors,
// surfaces the application owns, saving, configuration and events.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "../core/tempdir.h"
#include "../errortext.h"
#include "../logcapture.h"
#include "../runtimescope.h"

namespace {

using Drawables = RuntimeScope;

// Collects a shell command's whole standard output. pclose serves as the deleter, so the pipe is
// closed on every return path. If popen fails, the pointer is null, the loop never runs and the
// result is empty.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

}  // namespace

TEST_F(Drawables, RenderersWithoutAModuleSayWhich) {
    // An enum value with no name is reported by its number.
    EXPECT_EQ(errorOf([] { OmbDrawableHandler::createBitmapDrawable(10, 10, OmbRenderer(7)); }),
              "Unable to create drawable, unknown renderer '7'");
    EXPECT_EQ(errorOf([] { OmbDrawableHandler::createBitmapDrawable(10, 10, OmbRenderer::OpenGL); }),
              "Unable to create drawable with renderer 'OpenGL'.");
    // Default parameters pick OpenGL, so this fails the same way as asking for OpenGL directly.
    EXPECT_EQ(errorOf([] { OmbDrawableHandler::createBitmapDrawable(OmbBitmapDrawableParams{}); }),
              "Unable to create drawable with renderer 'OpenGL'.")
        << "OpenGL when no renderer is given";
    EXPECT_EQ(errorOf([] { OmbDrawableHandler::createBitmapDrawable(10, 10, OmbRenderer::DirectXSoftware); }),
              "Unable to create drawable, could not load DirectX drivers. Please check your DirectX installation.");
    // Only a fragment of the message is checked, because the full text is not fixed here.
    EXPECT_NE(errorOf([] { OmbWindowDrawable(); }).find("native windows"), std::string::npos);
}

TEST_F(Drawables, AModuleBuiltForAnotherVersionIsRefused) {
    const LogCapture errors(OmbLogError);
    // The variable is saved before it is overridden and put back after the call.
    const char* previous = std::getenv("OMBRAVEL_ENGINE_MODULE_PATH");
    const std::string saved = previous ? previous : "";
    setenv("OMBRAVEL_ENGINE_MODULE_PATH", OECORE_WRONG_ABI_MODULE_DIR, 1);
    // The caller gets only the generic message, and the reason goes to the error log that
    // LogCapture collects.
    EXPECT_EQ(errorOf([] { OmbDrawableHandler::createBitmapDrawable(10, 10, OmbRenderer::GdiSoftware); }),
              "Unable to create drawable with renderer 'GdiSoftware'.");
    setenv("OMBRAVEL_ENGINE_MODULE_PATH", saved.c_str(), 1);
    EXPECT_TRUE(errors.said("Renderer module OEGdiDrawable was built for another version of OECore"))
        << "the log says why";
}

// Each row is 48 bytes, but 10 pixels at 4 bytes use only 40, so bytes 40..47 of every row are
// padding. Filling the buffer with 7 shows any write that strays into it.
TEST_F(Drawables, AnExternalDrawableDrawsIntoTheApplicationsPixels) {
    // Rows padded to 48 bytes, as a toolkit's might be.
    std::vector<std::uint8_t> pixels(48 * 8, 7);
    const OmbRef<OmbExternalDrawable> d =
        OmbDrawableHandler::createExternalDrawable({pixels.data(), 10, 8, 48}, OmbRenderer::Software);
    struct Seen {
        int calls = 0, width = 0, height = 0;
    } seen;
    // The callback receives &seen as its user pointer and records the size of the invalidated
    // area. One call covering the whole 10 x 8 surface is expected per frame.
    d->registerInvalidateFunc(
        [](void* user, void*, int, int, int w, int h) {
            auto* s = static_cast<Seen*>(user);
            ++s->calls, s->width = w, s->height = h;
        },
        &seen, nullptr);
    // The counter is static so a lambda without captures can reach it. It is reset because it
    // outlives a single run.
    static int framesCompleted = 0;
    framesCompleted = 0;
    // Slot 1 is cleared again once the frame ends, so later tests do not bump a stale counter.
    OmbDrawable::frameCompletedEvent.slots[1] = [](OmbDrawable*, const OmbNoEventArgs&) { ++framesCompleted; };
    // Checking byte 2 of the first pixel against this blue confirms RGBA byte order.
    d->background(OmbColor(0, 0, 255, 255));
    d->statistics(true);
    d->beginFrame();
    d->clear();
    OmbPen pen;
    pen.width = 2;
    pen.color = OmbColor(255, 0, 0);
    pen.cap = OmbLineCap::Butt;
    OmbPointArray line;
    line.push_back({0, 4});
    line.push_back({10, 4});
    // The line is 2 pixels wide along y = 4 with butt caps, so it covers rows 3 and 4 from x 0 to
    // 10.
    d->drawLine(line, false, pen);
    d->endFrame();
    OmbDrawable::frameCompletedEvent.slots[1] = nullptr;
    EXPECT_EQ(framesCompleted, 1);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.width, 10);
    EXPECT_EQ(seen.height, 8);
    EXPECT_EQ(d->statistics().frames, 1u);
    EXPECT_EQ(d->statistics().lines, 1u);
    EXPECT_EQ(pixels[0 * 48 + 2], 255) << "blue of the first pixel";
    EXPECT_EQ(pixels[3 * 48 + 0], 255) << "red of the line's first pixel";
    EXPECT_EQ(pixels[0 * 48 + 40], 7) << "the padding stays the application's";
    EXPECT_THROW(d->width(20), OmbXInvalidOperation);
    // A 20-pixel row needs 80 bytes, which does not fit the 48-byte stride.
    EXPECT_THROW(OmbExternalDrawable({pixels.data(), 20, 8, 48}), OmbXIllegalArgument) << "rows too short";

    // Moving pixels leaves what it uncovers.
    d->copyArea(0, 0, 10, 8, 0, 2);
    // The shift of dy = 2 moves the line from rows 3 and 4 down to rows 5 and 6.
    EXPECT_EQ(pixels[5 * 48 + 0], 255) << "the line two rows down";
    // Row 3 now holds a copy of row 1, which is blue background, so its red byte is 0.
    EXPECT_EQ(pixels[3 * 48 + 0], 0) << "row 1's blue in its place";
    // Rows 0 and 1 have no source above them and keep their blue.
    EXPECT_EQ(pixels[0 * 48 + 2], 255) << "uncovered rows keep their pixels";
    // The call is expected to return without throwing and without touching the buffer.
    d->copyArea(-5, -5, 100, 100, 50, 50);  // wholly off the surface: nothing
}

TEST_F(Drawables, AGeoTiffCarriesItsCornersAndCrs) {
    const TempDir dir;
    const OmbRef<OmbBitmapDrawable> d = OmbDrawableHandler::createBitmapDrawable(200, 100, OmbRenderer::Software);
    d->clear();
    const std::string file = (dir / "chart.tif").string();
    // The rect is xmin 10, ymin 59, xmax 12, ymax 60. The top edge takes ymax, so gdalinfo should
    // report an upper left of (10, 60) and a lower right of (12, 59).
    d->save(OmbString(file), {}, OmbRect(10, 59, 12, 60), OmbCrs::wgs84LongLat());
    // This needs gdalinfo on the PATH. Its output is printed with each failed check so a mismatch
    // shows what was written.
    const std::string info = run("gdalinfo '" + file + "'");
    EXPECT_NE(info.find("Size is 200, 100"), std::string::npos) << info;
    EXPECT_NE(info.find("Upper Left  (  10.0000000,  60.0000000)"), std::string::npos) << info;
    EXPECT_NE(info.find("Lower Right (  12.0000000,  59.0000000)"), std::string::npos) << info;
    EXPECT_NE(info.find("ID[\"EPSG\",4326]"), std::string::npos) << info;

    std::ostringstream png;
    d->getImage(png, OmbImageFormat::Png);
    // A PNG file has "PNG" at bytes 1 to 3, after its first signature byte.
    EXPECT_EQ(png.str().substr(1, 3), "PNG");
    std::ostringstream jpeg;
    d->getImage(jpeg, OmbImageFormat::Jpeg);
    // FF D8 is the JPEG start-of-image marker.
    EXPECT_EQ(jpeg.str().substr(0, 2), "\xFF\xD8");
    EXPECT_NE(errorOf([&] { d->save(OmbString((dir / "chart.bmpx").string())); }).find("unknown image type"),
              std::string::npos);
    // The error must name the path it failed to write.
    EXPECT_NE(errorOf([&] { d->save(OmbString("/proc/none/chart.png")); }).find("/proc/none/chart.png"),
              std::string::npos);
}

TEST_F(Drawables, BitmapDrawablesComeFromConfigurations) {
    const OmbRef<OmbConfiguration> c = OmbConfiguration::fromString(OmbString(R"(<Configuration Namespace="Demo">
  <BitmapDrawable Name="Chart" Public="true" Width="64" Height="32" Background="#102030" Renderer="Software"/>
</Configuration>)"));
    // The public object is looked up by its namespace-qualified name.
    const OmbRef<OmbBitmapDrawable> d(
        dynamic_cast<OmbBitmapDrawable*>(c->getPublicObject(OmbString("Demo.Chart")).get()));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width(), 64);
    EXPECT_EQ(d->height(), 32);
    EXPECT_EQ(d->background(), OmbColor(0x10, 0x20, 0x30));
    d->clear();
    // Clearing fills the whole surface with the configured background, which (63, 31), the last
    // pixel, confirms.
    EXPECT_EQ(d->getRaster().pixel(63, 31), OmbColor(0x10, 0x20, 0x30));
    EXPECT_NE(
        errorOf([] {
            OmbConfiguration::fromString(OmbString(
                R"(<Configuration Namespace="Demo"><BitmapDrawable Name="B" Background="dusk"/></Configuration>)"));
        }).find("\"dusk\" is not a colour"),
        std::string::npos);
    // The renderer is fixed once the object is initialized.
    EXPECT_EQ(errorOf([&] { d->renderer(OmbRenderer::OpenGL); }),
              "The property \"Drawable.Renderer\" can not be changed after the object has been initialized.");
}

// Each call feeds NaN, infinite or huge values. The test only requires every call to return, plus
// the one pixel check at the end.
TEST_F(Drawables, BadInputNeitherCrashesNorHangs) {
    const OmbRef<OmbBitmapDrawable> d = OmbDrawableHandler::createBitmapDrawable(100, 100, OmbRenderer::Software);
    d->clear();
    const auto line = [](std::initializer_list<OmbPoint> list) {
        OmbPointArray out;
        for (const OmbPoint& p : list) out.push_back(p);
        return out;
    };
    const double nan = std::nan(""), inf = INFINITY;
    OmbPen pen;
    d->drawLine(line({{nan, 0}, {50, 50}, {inf, -inf}, {1e300, 1e300}, {10, 90}}), true, pen);
    // A line a trillion pixels long with one-pixel dashes crosses the surface.
    pen.dashes = {1, 1};
    // This line is 2e12 pixels long with 1-pixel dashes, which would be about 1e12 dashes if
    // walked in full.
    d->drawLine(line({{-1e12, 50}, {1e12, 50}}), false, pen);
    // Each pattern here is degenerate: all zero, negative, NaN, or odd in length.
    for (const std::vector<double>& dashes : std::vector<std::vector<double>>{{0, 0}, {-1, 2}, {nan, 1}, {3}})
        pen.dashes = dashes, d->drawLine(line({{0, 20}, {100, 20}}), false, pen);
    for (const double width : {nan, inf, -1.0, 1e9, 1e15})
        pen.width = width, d->drawLine(line({{0, 0}, {1, 1}}), false, pen);
    OmbBrush brush;
    d->drawPolygon(std::vector<OmbPointArray>{line({{-1e300, -1e300}, {1e300, 0}, {0, 1e300}, {nan, 3}})}, nullptr,
                   brush);
    OmbFontFace font;
    for (const double size : {nan, -5.0, 1e9, 0.0}) {
        font.size = size;
        d->drawText(OmbString("Size"), font, nullptr, 0, OmbColor(0, 0, 0), OmbPoint(10, 10));
    }
    font.size = 12;
    // The text contains stray bytes, and both the angle and the x of the origin are NaN.
    d->drawText(OmbString("\xff\xfe broken \xc3"), font, nullptr, nan, OmbColor(0, 0, 0), OmbPoint(nan, 10));
    d->drawTextAlongPath(OmbString("along"), font, line({{0, 0}, {0, 0}, {inf, 5}}), nan, OmbColor(0, 0, 0));
    d->drawImage(OmbImage(), OmbRect(0, 0, 10, 10), OmbRasterFilter::Bilinear);
    // The target rect has zero area.
    d->drawImage(OmbImage(2, 2), OmbRect(5, 5, 5, 5), OmbRasterFilter::Bilinear);
    // The long dashed line runs along y = 50, so a white pixel there would mean it was dropped.
    EXPECT_NE(d->getRaster().pixel(0, 50), OmbColor(255, 255, 255)) << "the long dashed line was drawn";
}
