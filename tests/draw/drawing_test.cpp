// What the software renderer draws, against reference pictures, with a few
// pixels checked by meaning as well.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <cmath>

#include "../pointlist.h"
#include "../runtimescope.h"
#include "referenceimage.h"

namespace {

OmbPen pen(OmbColor color, double width) {
    OmbPen p;
    p.color = color;
    p.width = width;
    return p;
}

// Even-odd is the default, so a call without a rule matches the even-odd cases below.
OmbBrush brush(OmbColor color, OmbFillRule rule = OmbFillRule::EvenOdd) {
    OmbBrush b;
    b.color = color;
    b.fillRule = rule;
    return b;
}

// A square ring, counter-clockwise on the screen either way round.
OmbPointArray square(double x, double y, double size) {
    return points({{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}});
}

// Consecutive points are 144° apart, so the edges form a pentagram that crosses itself. The first
// point sits at -π/2, straight above the centre on screen. The inner pentagon is wound twice, so
// even-odd leaves it empty and non-zero fills it.
OmbPointArray star(double cx, double cy, double r) {
    OmbPointArray out;
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        out.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return out;
}

class Drawing : public RuntimeScope {
protected:
    // An opaque white background is cleared before drawing, so untouched pixels read exactly (255,
    // 255, 255).
    OmbRef<OmbBitmapDrawable> canvas(int width, int height) {
        OmbRef<OmbBitmapDrawable> d = OmbDrawableHandler::createBitmapDrawable(width, height, OmbRenderer::Software);
        d->background(OmbColor(255, 255, 255, 255));
        d->clear();
        return d;
    }
};

}  // namespace

TEST_F(Drawing, StrokesWithCapsJoinsMiterLimitsAndDashes) {
    const auto d = canvas(360, 260);
    const OmbPen guide = pen(OmbColor(255, 0, 0), 1);
    const OmbLineCap caps[] = {OmbLineCap::Butt, OmbLineCap::Round, OmbLineCap::Square};
    // The three caps are drawn on rows y = 30, 65 and 100, between the red guides at x = 40 and
    // 140.
    for (int i = 0; i < 3; ++i) {
        OmbPen p = pen(OmbColor(0, 0, 160), 14);
        p.cap = caps[i];
        d->drawLine(points({{40, 30.0 + 35 * i}, {140, 30.0 + 35 * i}}), false, p);
    }
    d->drawLine(points({{40, 10}, {40, 120}}), false, guide);
    d->drawLine(points({{140, 10}, {140, 120}}), false, guide);
    const OmbLineJoin joins[] = {OmbLineJoin::Miter, OmbLineJoin::Round, OmbLineJoin::Bevel};
    for (int i = 0; i < 3; ++i) {
        OmbPen p = pen(OmbColor(0, 120, 0), 12);
        p.join = joins[i];
        p.cap = OmbLineCap::Butt;
        const double x = 190 + 55 * i;
        // The three chevrons start at x = 190, 245 and 300, each rising 70 pixels to a peak 20
        // pixels in.
        d->drawLine(points({{x, 100}, {x + 20, 30}, {x + 40, 100}}), false, p);
    }
    // Past the miter limit a sharp corner is bevelled.
    OmbPen sharp = pen(OmbColor(120, 0, 120), 8);
    sharp.join = OmbLineJoin::Miter;
    sharp.miterLimit = 2;
    // A corner this narrow needs a miter far longer than 2 widths, so the limit of 2 forces a
    // bevel.
    d->drawLine(points({{190, 150}, {340, 160}, {190, 170}}), false, sharp);
    OmbPen dashed = pen(OmbColor(0, 0, 0), 4);
    dashed.cap = OmbLineCap::Butt;
    dashed.dashes = {12, 6};
    d->drawLine(points({{20, 160}, {170, 160}}), false, dashed);
    dashed.dashes = {4, 4, 16, 4};
    // The pattern runs 4 on, 4 off, 16 on, 4 off, starting 5 units into it.
    dashed.dashOffset = 5;
    dashed.cap = OmbLineCap::Round;
    d->drawLine(points({{20, 185}, {170, 185}}), false, dashed);
    // A dashed closed ring keeps its pattern round the corner.
    OmbPen ring = pen(OmbColor(200, 100, 0), 3);
    ring.dashes = {10, 5};
    // Passing true closes the ring, so the dash pattern continues across the closing corner.
    d->drawLine(square(20, 200, 50), true, ring);
    // The same thin diagonal, anti-aliased and not.
    OmbPen thin = pen(OmbColor(0, 0, 0), 1.5);
    d->drawLine(points({{100, 205}, {340, 230}}), false, thin);
    thin.antiAlias = false;
    d->drawLine(points({{100, 225}, {340, 250}}), false, thin);
    EXPECT_TRUE(looksLikeReference(*d, "strokes"));

    // By meaning: the butt cap stops at the guide, the square one does not.
    EXPECT_EQ(d->getRaster().pixel(36, 30), OmbColor(255, 255, 255));
    EXPECT_EQ(d->getRaster().pixel(36, 100), OmbColor(0, 0, 160));
}

TEST_F(Drawing, ThinLinesFromFarOffTheSurface) {
    // Thin solid lines take their own way to the pixels; one that starts
    // and ends far off the surface still lies on its row, and only there.
    const auto d = canvas(100, 40);
    // At y = 10.5 the line runs through the centres of row 10. Row 12 is checked to be untouched.
    d->drawLine(points({{-90000, 10.5}, {90000, 10.5}}), false, pen(OmbColor(0, 0, 0), 1));
    // The vertical segment at x = 50.5 and the last horizontal one at y = 30.5 cross the surface.
    // The diagonal between them stays near x = -5e6 for every y from 0 to 40.
    d->drawLine(points({{50.5, -5e6}, {50.5, 5e6}, {-5e6, 30.5}, {5e6, 30.5}}), false, pen(OmbColor(0, 0, 0), 1));
    const OmbImage picture = d->getRaster();
    for (const int x : {0, 25, 99}) {
        // The threshold leaves room for anti-aliasing while still requiring dark ink.
        EXPECT_LT(picture.pixel(x, 10).r, 40) << x;
        EXPECT_EQ(picture.pixel(x, 12), OmbColor(255, 255, 255)) << x;
        EXPECT_LT(picture.pixel(x, 30).r, 40) << x;
    }
    EXPECT_LT(picture.pixel(50, 20).r, 40);
    EXPECT_EQ(picture.pixel(52, 20), OmbColor(255, 255, 255));
}

TEST_F(Drawing, FillsHolesUnderBothRulesPatternsAndHatches) {
    const auto d = canvas(400, 220);
    // Outline and hole run the same way: a hole only by the even-odd rule.
    OmbPolygonGeometry holed(std::vector<OmbPointArray>{square(20, 20, 100), square(50, 50, 40)});
    OmbPen outline = pen(OmbColor(0, 0, 0), 2);
    d->drawPolygon(holed, &outline, brush(OmbColor(0, 140, 255), OmbFillRule::EvenOdd));
    // Moved by 130, the copy's hole spans x = 180..220 and y = 50..90, which contains (200, 70).
    holed.move(OmbPoint(130, 0));
    d->drawPolygon(holed, &outline, brush(OmbColor(0, 140, 255), OmbFillRule::NonZero));
    d->drawPolygon(OmbPolygonGeometry(star(320, 70, 60)), nullptr, brush(OmbColor(220, 0, 0, 200)));
    d->drawPolygon(OmbPolygonGeometry(star(320, 170, 45)), nullptr,
                   brush(OmbColor(220, 0, 0, 200), OmbFillRule::NonZero));
    // A checker pattern repeated from the surface's corner, and a hatch.
    auto checker = std::make_shared<OmbImage>(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checker->setPixel(x, y, (x / 4 + y / 4) % 2 ? OmbColor(255, 200, 0) : OmbColor(0, 90, 0));
    OmbBrush patterned = brush(OmbColor(0, 0, 0));
    patterned.pattern = checker;
    d->drawPolygon(OmbPolygonGeometry(points({{20, 140}, {120, 140}, {90, 210}, {30, 200}})), &outline, patterned);
    OmbBrush hatched = brush(OmbColor(0, 0, 200));
    hatched.hatch = OmbHatch::DiagonalCross;
    d->drawPolygon(OmbPolygonGeometry(square(150, 140, 70)), &outline, hatched);
    EXPECT_TRUE(looksLikeReference(*d, "fills"));

    const OmbImage picture = d->getRaster();
    // (70, 70) lies inside the first hole, which spans 50..90.
    EXPECT_EQ(picture.pixel(70, 70), OmbColor(255, 255, 255)) << "even-odd leaves the hole";
    EXPECT_EQ(picture.pixel(200, 70), OmbColor(0, 140, 255)) << "non-zero fills it";
    // (320, 72) is just below the star's centre, inside the inner pentagon.
    EXPECT_EQ(picture.pixel(320, 72), OmbColor(255, 255, 255)) << "the star's centre under even-odd";
    EXPECT_NE(picture.pixel(320, 172), OmbColor(255, 255, 255)) << "and under non-zero";
}

TEST_F(Drawing, RastersWithNearestAndBilinearFiltersAndColourTables) {
    const auto d = canvas(300, 130);
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            rgb.insert(rgb.end(), {std::uint8_t(x * 80), std::uint8_t(y * 80), std::uint8_t(255 - x * 60)});
    const OmbRasterGeometry colours(OmbRect(10, 10, 130, 130), 4, 4,
                                    std::make_shared<const std::vector<std::uint8_t>>(rgb));
    // World y grows upwards on this canvas: the raster's first row on top.
    d->transform2(OmbTransform2::screenTransform(OmbRect(0, 0, 300, 130), 300, 130));
    d->drawRaster(colours, OmbRasterFilter::Nearest, OmbRect(10, 5, 130, 125));
    // The same raster is drawn next to the first with bilinear filtering instead of nearest.
    d->drawRaster(colours, OmbRasterFilter::Bilinear, OmbRect(140, 5, 260, 125));
    // Every unlisted value maps to transparent black. Value 1 is opaque red and value 2 is
    // half-transparent green.
    std::vector<OmbColor> table(256, OmbColor(0, 0, 0, 0));
    table[1] = OmbColor(255, 0, 0);
    table[2] = OmbColor(0, 160, 0, 128);
    const OmbRasterGeometry classes(
        OmbRect(0, 0, 2, 2), 2, 2,
        std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 0, 1}));
    // The target's world y of 80..110 lands on screen rows 20..50. Each row of the 2 x 2 raster is
    // 15 pixels high, and the first row, {1, 2}, is on top.
    d->drawRaster(classes, OmbRasterFilter::Nearest, OmbRect(265, 80, 295, 110), table);
    EXPECT_TRUE(looksLikeReference(*d, "rasters"));

    const OmbImage picture = d->getRaster();
    // Screen y = 10 is world y = 120, near the top of the target, inside the first cell.
    EXPECT_EQ(picture.pixel(20, 10), OmbColor(0, 0, 255)) << "the first cell, top left";
    EXPECT_EQ(picture.pixel(125, 120), OmbColor(240, 240, 75)) << "the last, bottom right";
    // Screen (270, 25) falls in the top-left cell, which holds value 1.
    EXPECT_EQ(picture.pixel(270, 25), OmbColor(255, 0, 0)) << "value 1 through the table";
    // Screen (270, 45) falls in the bottom-left cell, which holds value 0. Its transparent entry
    // leaves the white background.
    EXPECT_EQ(picture.pixel(270, 45), OmbColor(255, 255, 255)) << "value 0 is transparent";
}

TEST_F(Drawing, TransformsGlobalAlphaAndColourTransforms) {
    const auto d = canvas(240, 240);
    // The rotation is 30° about the canvas centre and applies only until it is reset to identity
    // below.
    d->transform2(OmbTransform2::rotation(M_PI / 6, OmbPoint(120, 120)));
    OmbPen edge = pen(OmbColor(0, 0, 0), 3);
    d->drawPolygon(OmbPolygonGeometry(square(60, 60, 120)), &edge, brush(OmbColor(0, 180, 0)));
    d->transform2(OmbTransform2());
    d->globalAlpha(0.5);
    d->drawPolygon(OmbPolygonGeometry(square(20, 20, 100)), nullptr, brush(OmbColor(0, 0, 255)));
    // Global alpha is restored to 1 so the night-palette square is drawn opaque.
    d->globalAlpha(1);
    // A night palette: every colour at a quarter of its brightness.
    OmbColorTransform night;
    night.redFactor = night.greenFactor = night.blueFactor = 0.25;
    d->colorTransform(night);
    d->drawPolygon(OmbPolygonGeometry(square(150, 150, 70)), nullptr, brush(OmbColor(255, 200, 0)));
    EXPECT_TRUE(looksLikeReference(*d, "transforms"));

    const OmbImage picture = d->getRaster();
    // Blue at alpha 0.5 over white gives 255 × 0.5 = 127.5 for red and green, which is 127. The
    // point lies outside the rotated square, whose corners reach at most 85 pixels from the
    // centre.
    EXPECT_EQ(picture.pixel(30, 30), OmbColor(127, 127, 255)) << "half-transparent blue over white";
    // (255, 200, 0) × 0.25 is 63.75, 50 and 0, rounded to (64, 50, 0).
    EXPECT_EQ(picture.pixel(210, 210), OmbColor(64, 50, 0));
    // The factors scale only the colour channels, and alpha 200 passes through unchanged.
    EXPECT_EQ(d->getTransformedColor(OmbColor(255, 255, 255, 200)), OmbColor(64, 64, 64, 200));
}

TEST_F(Drawing, TextInLatinArabicAndCjkWithHalosRotationAndAlongAPath) {
    const auto d = canvas(420, 300);
    OmbFontFace latin;
    latin.file = OmbString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    latin.size = 20;
    d->drawText(OmbString("Harbour 12 m"), latin, nullptr, 0, OmbColor(0, 0, 0), OmbPoint(10, 30));
    // A halo stroked round the glyphs, under them, over a dark ground.
    d->drawPolygon(OmbPolygonGeometry(points({{5, 45}, {200, 45}, {200, 80}, {5, 80}})), nullptr,
                   brush(OmbColor(40, 60, 90)));
    OmbPen halo = pen(OmbColor(255, 255, 255), 4);
    d->drawText(OmbString("Halo"), latin, &halo, 0, OmbColor(200, 0, 0), OmbPoint(10, 70));
    OmbFontFace arabic = latin;
    arabic.file = OmbString("/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf");
    arabic.size = 28;
    d->drawText(OmbString("مرحبا بالعالم"), arabic, nullptr, 0, OmbColor(0, 90, 0), OmbPoint(10, 125));
    OmbFontFace cjk = latin;
    cjk.file = OmbString("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    cjk.size = 26;
    d->drawText(OmbString("東京港 2号"), cjk, nullptr, 0, OmbColor(0, 0, 150), OmbPoint(10, 170));
    // The angle argument is 30, matching the 30° in the label.
    d->drawText(OmbString("Turned 30°"), latin, nullptr, 30, OmbColor(120, 0, 120), OmbPoint(220, 120));
    OmbPointArray arc;
    for (int i = 0; i <= 40; ++i) {
        // Angles run from 0.9π down to 0.1π around (270, 330) with radius 130. Subtracting the
        // sine puts the arch above the centre, traced left to right, with its top at y = 200.
        const double a = M_PI * (0.9 - 0.8 * i / 40.0);
        arc.push_back({270 + 130 * std::cos(a), 330 - 130 * std::sin(a)});
    }
    d->drawLine(arc, false, pen(OmbColor(180, 180, 180), 1));
    d->drawTextAlongPath(OmbString("along the quay wall"), latin, arc, 10, OmbColor(0, 0, 0), &halo);
    EXPECT_TRUE(looksLikeReference(*d, "text"));

    // By meaning: the ink of "Harbour" lies above its baseline and starts
    // near its origin; a longer text is wider.
    const OmbRect bounds = d->textBounds(OmbString("Harbour"), latin);
    EXPECT_LT(bounds.ymin, -10);
    EXPECT_LE(bounds.ymax, 1);
    EXPECT_NEAR(bounds.xmin, 1.5, 1.5);
    EXPECT_GT(d->textBounds(OmbString("Harbour 12 m"), latin).width(), bounds.width() + 30);
    // Joined Arabic is narrower than its letters set apart.
    EXPECT_LT(d->textBounds(OmbString("بببب"), arabic).width(),
              d->textBounds(OmbString("ب ب ب ب"), arabic).width() * 0.75);
}
