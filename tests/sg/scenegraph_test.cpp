// The 2D scene graph: drawing order with render passes and flushes, pixel-
// sized content under offset nodes, and hit tests.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <cmath>

#include "../draw/referenceimage.h"
#include "../pointlist.h"
#include "../runtimescope.h"

namespace {

// Butt caps end a stroke exactly at its endpoints, so pixel checks near line ends are not shifted
// by caps.
OmbSGRenderState2 stroke(OmbColor color, double width) {
    OmbSGRenderState2 state;
    OmbPen pen;
    pen.color = color;
    pen.width = width;
    pen.cap = OmbLineCap::Butt;
    state.pen = pen;
    return state;
}

// Only the brush is set, so shapes drawn with this state are filled.
OmbSGRenderState2 fill(OmbColor color) {
    OmbSGRenderState2 state;
    OmbBrush brush;
    brush.color = color;
    state.brush = brush;
    return state;
}

// The leaf takes ownership of geometry through its OmbRef.
OmbRef<OmbSGLeafNode2> leaf(OmbSGGeometry2* geometry, const OmbSGRenderState2& state) {
    return OmbRef<OmbSGLeafNode2>(new OmbSGLeafNode2(OmbRef<OmbSGGeometry2>(geometry), state));
}

// A road: its casing in pass 1, its fill in pass 2.
OmbRef<OmbSGNode2> road(const OmbPointArray& line) {
    // The casing is 14 px and the fill 8 px wide, so 3 px of black shows on each side; the two
    // pass numbers let a visitor hold every road's fill until all casings are drawn.
    OmbRef<OmbSGBranchNode2> branch(new OmbSGBranchNode2);
    OmbRef<OmbSGRenderPassNode2> casing(new OmbSGRenderPassNode2(1));
    casing->addChild(leaf(new OmbSGLine2(line, false), stroke(OmbColor(0, 0, 0), 14)));
    OmbRef<OmbSGRenderPassNode2> inner(new OmbSGRenderPassNode2(2));
    inner->addChild(leaf(new OmbSGLine2(line, false), stroke(OmbColor(255, 210, 0), 8)));
    branch->addChild(casing);
    branch->addChild(inner);
    return branch;
}

// A 10-pixel square symbol at a world point, whatever the scale.
OmbRef<OmbSGNode2> symbol(const OmbPoint& at, OmbColor color) {
    // The offset of -5, -5 centres the 10-pixel square on the world point.
    OmbRef<OmbSGOffsetNode2> node(new OmbSGOffsetNode2(at, OmbPoint(-5, -5)));
    node->addChild(leaf(new OmbSGPolygon2({points({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}), fill(color)));
    return node;
}

class SceneGraph : public RuntimeScope {
protected:
    // 200 pixels for 1000 m is 5 m a pixel; with y up, world y 1000 is pixel row 0 and world (x,
    // y) is pixel (x / 5, 200 - y / 5).
    void SetUp() override {
        RuntimeScope::SetUp();
        drawable = OmbDrawableHandler::createBitmapDrawable(200, 200, OmbRenderer::Software);
        drawable->clear();
        // World: 0..1000 m both ways, y up.
        drawable->transform2(OmbTransform2::screenTransform(OmbRect(0, 0, 1000, 1000), 200, 200));
    }
    // Passes held back during accept are drawn by renderRemainingPasses, so it must follow accept
    // or those passes never appear.
    void draw(OmbSGNode2& root) {
        OmbDrawVisitor2 visitor(*drawable);
        root.accept(visitor);
        visitor.renderRemainingPasses();
    }
    OmbColor at(int x, int y) const { return drawable->getRaster().pixel(x, y); }

    OmbRef<OmbBitmapDrawable> drawable;
};

}  // namespace

TEST_F(SceneGraph, RenderPassesDrawEveryCasingBeforeAnyFill) {
    OmbRef<OmbSGBranchNode2> root(new OmbSGBranchNode2);
    root->addChild(road(points({{100, 500}, {900, 500}})));
    root->addChild(road(points({{500, 100}, {500, 900}})));
    root->addChild(symbol(OmbPoint(250, 250), OmbColor(200, 0, 0)));
    OmbRef<OmbSGTransformNode2> turned(new OmbSGTransformNode2(OmbTransform2::rotation(M_PI / 4, OmbPoint(750, 250))));
    turned->addChild(leaf(new OmbSGPolygon2({points({{700, 200}, {800, 200}, {800, 300}, {700, 300}})}),
                          fill(OmbColor(0, 120, 255))));
    root->addChild(turned);
    OmbSGRenderState2 label = fill(OmbColor(0, 0, 0));
    label.font.file = OmbString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    label.font.size = 14;
    root->addChild(leaf(new OmbSGText2(OmbString("Quay"), OmbPoint(120, 800)), label));
    OmbSGRenderState2 ring = stroke(OmbColor(0, 150, 0), 3);
    root->addChild(leaf(new OmbSGArc2(OmbPoint(250, 750), 80, 80, 0, 270), ring));
    draw(*root);
    EXPECT_TRUE(looksLikeReference(*drawable, "scenegraph"));

    // World (500, 500), where the roads cross, is pixel (100, 100); yellow there means every
    // casing was drawn before any fill.
    EXPECT_EQ(at(100, 100), OmbColor(255, 210, 0)) << "the crossing shows fill over both casings";
    // Two pixels up lies on the vertical road's centre line, inside its yellow fill.
    EXPECT_EQ(at(100, 98), OmbColor(255, 210, 0));
    // World (250, 250) is pixel (50, 150), the symbol's centre.
    EXPECT_EQ(at(50, 150), OmbColor(200, 0, 0)) << "the symbol at its world point";
    // World (750, 250), the rotation centre, is pixel (150, 150) and stays covered by the turned
    // square.
    EXPECT_EQ(at(150, 150), OmbColor(0, 120, 255)) << "the turned square's centre";
    // Pixel (162, 138) is world (810, 310), 85 m from the centre along a diagonal; after the
    // 45-degree turn the edge lies 50 m out that way, so the background shows.
    EXPECT_EQ(at(150 + 12, 150 - 12), OmbColor(255, 255, 255)) << "its corner turned away";
    EXPECT_EQ(drawable->transform2(), OmbTransform2::screenTransform(OmbRect(0, 0, 1000, 1000), 200, 200))
        << "the visitor gives the drawable its transform back";
}

TEST_F(SceneGraph, SymbolsUnderOffsetNodesKeepTheirPixelSize) {
    // 100000 m over 200 pixels is 500 m a pixel, yet the symbol must still cover 10 pixels.
    drawable->transform2(OmbTransform2::screenTransform(OmbRect(0, 0, 100000, 100000), 200, 200));
    OmbRef<OmbSGNode2> square = symbol(OmbPoint(50000, 50000), OmbColor(200, 0, 0));
    draw(*square);
    // The centre is pixel (100, 100), so 96 and 104 fall inside 95..105, and 106 falls outside it.
    EXPECT_EQ(at(96, 96), OmbColor(200, 0, 0));
    EXPECT_EQ(at(104, 104), OmbColor(200, 0, 0));
    EXPECT_EQ(at(106, 100), OmbColor(255, 255, 255));
}

TEST_F(SceneGraph, AFlushDrawsWhatWasHeldBackThere) {
    OmbRef<OmbSGBranchNode2> root(new OmbSGBranchNode2);
    // The red full-area square is held back in pass 1 until the flush node, so it is drawn before
    // the blue half that follows it.
    OmbRef<OmbSGRenderPassNode2> later(new OmbSGRenderPassNode2(1));
    later->addChild(
        leaf(new OmbSGPolygon2({points({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}})}), fill(OmbColor(255, 0, 0))));
    root->addChild(later);
    root->addChild(OmbRef<OmbSGNode2>(new OmbSGFlushNode2));
    root->addChild(
        leaf(new OmbSGPolygon2({points({{0, 0}, {500, 0}, {500, 1000}, {0, 1000}})}), fill(OmbColor(0, 0, 255))));
    draw(*root);
    // Pixel (50, 100) is world (250, 500), in the blue left half; (150, 100) is world (750, 500),
    // covered only by red.
    EXPECT_EQ(at(50, 100), OmbColor(0, 0, 255)) << "drawn after the flush, over the held-back pass";
    EXPECT_EQ(at(150, 100), OmbColor(255, 0, 0));
}

TEST_F(SceneGraph, HitTestsFindTheLeavesUnderAPixelTopmostLast) {
    OmbRef<OmbSGBranchNode2> root(new OmbSGBranchNode2);
    OmbRef<OmbSGBranchNode2> feature(new OmbSGBranchNode2);
    OmbSGPresInfo info;
    // The information sits on the branch, so a hit on its leaf is reported with the branch as
    // presNode.
    info.presType = 4;
    feature->presInfo(info);
    OmbSGRenderState2 area = fill(OmbColor(0, 0, 255));
    // A square with a hole, under the even-odd rule.
    feature->addChild(leaf(new OmbSGPolygon2({points({{100, 100}, {900, 100}, {900, 900}, {100, 900}}),
                                              points({{400, 400}, {600, 400}, {600, 600}, {400, 600}})}),
                           area));
    root->addChild(feature);
    root->addChild(leaf(new OmbSGLine2(points({{0, 250}, {1000, 250}}), false), stroke(OmbColor(0, 0, 0), 4)));
    OmbSGRenderState2 label = fill(OmbColor(0, 0, 0));
    label.font.file = OmbString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    label.font.size = 20;
    root->addChild(leaf(new OmbSGText2(OmbString("Quay"), OmbPoint(100, 950), 90), label));

    const auto hitsAt = [&](double x, double y) {
        // The last argument is the tolerance a hit may lie off the drawn shape.
        OmbIntersectVisitor2 visitor(*drawable, OmbPoint(x, y), 2);
        root->accept(visitor);
        return visitor.hits();
    };
    // Pixel row 151 is world y 245; the line at world y 250 is row 150 and 4 px wide, and x 60 is
    // world 300, inside the square's ring.
    const auto onLine = hitsAt(60, 151);  // 1 pixel off a 4-pixel line in the square
    ASSERT_EQ(onLine.size(), 2u);
    EXPECT_EQ(onLine[0].presNode, feature.get()) << "the square, by its feature's node";
    EXPECT_EQ(onLine[1].presNode, nullptr) << "then the line, drawn over it, without information";
    // Pixel (100, 100) is world (500, 500), inside the hole.
    EXPECT_TRUE(hitsAt(100, 100).empty()) << "the hole";
    // Row 160 is 10 px from the line, beyond its 2-px half-width plus the tolerance, but still on
    // the square.
    EXPECT_EQ(hitsAt(60, 160).size(), 1u) << "past the line's width and tolerance";
    // Pixel x 5 is world 25, left of the square, and row 100 is far from the line.
    EXPECT_TRUE(hitsAt(5, 100).empty());
    // Turned 90 degrees the text runs upwards from its start at (20, 10).
    EXPECT_EQ(hitsAt(14, 5).size(), 1u);
    EXPECT_TRUE(hitsAt(40, 5).empty());
}

TEST_F(SceneGraph, PresentationObjectsComeFromTheNodesThatCarryInformation) {
    const auto withInfo = [](OmbSGNode2* node, int presType) {
        OmbSGPresInfo info;
        info.presType = presType;
        info.feature = OmbRef<OmbFeature>(
            new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(OmbPoint(0, 0))), OmbCrs::wgs84LongLat()));
        node->presInfo(info);
        return OmbRef<OmbSGNode2>(node);
    };
    OmbRef<OmbSGBranchNode2> root(new OmbSGBranchNode2);
    // A square of 100..300 m: pixels 20..60.
    OmbRef<OmbSGBranchNode2> area(new OmbSGBranchNode2);
    area->addChild(
        leaf(new OmbSGPolygon2({points({{100, 100}, {300, 100}, {300, 300}, {100, 300}})}), fill(OmbColor(0, 0, 255))));
    // Information sits on the area branch, on the road branch and on one of the road's leaves:
    // three objects, in visiting order, with the leaf as the road object's child.
    root->addChild(withInfo(area.get(), 4));
    // A line with a labelled part of its own.
    OmbRef<OmbSGBranchNode2> road(new OmbSGBranchNode2);
    road->addChild(
        leaf(new OmbSGLine2(points({{500, 500}, {900, 500}, {900, 900}}), false), stroke(OmbColor(0, 0, 0), 2)));
    OmbRef<OmbSGLeafNode2> part =
        leaf(new OmbSGLine2(points({{500, 600}, {600, 600}}), false), stroke(OmbColor(0, 0, 0), 2));
    road->addChild(withInfo(part.get(), 3));
    root->addChild(withInfo(road.get(), 3));

    OmbPresObjectCreator2 all(*drawable);
    root->accept(all);
    ASSERT_EQ(all.presObjects().size(), 3u);
    EXPECT_EQ(all.presObjects()[0]->node(), area.get());
    EXPECT_EQ(all.presObjects()[0]->presType(), 4);
    EXPECT_TRUE(all.presObjects()[0]->feature());

    // The rectangle is in pixels: 0..70 across, rows 120..200.
    const OmbRect corner(0, 120, 70, 200);
    OmbPresObjectCreator2 some(*drawable, &corner);
    root->accept(some);
    ASSERT_EQ(some.presObjects().size(), 1u) << "only the square reaches the lower left corner";
    const OmbRef<OmbPresentationObject> square = some.presObjects()[0];
    // 100..300 m is pixels 20..60 across and rows 140..180 down, by 5 m a pixel with y flipped.
    EXPECT_EQ(square->bounds(), OmbRect(20, 140, 60, 180));
    EXPECT_TRUE(square->hit(OmbPoint(40, 160)));
    EXPECT_FALSE(square->hit(OmbPoint(70, 160)));
    OmbPoint near;
    // The nearest point to (10, 150) lies on the square's left edge, x 20.
    ASSERT_TRUE(square->nearestPoint(OmbPoint(10, 150), near));
    EXPECT_EQ(near, OmbPoint(20, 150));

    const OmbRef<OmbPresentationObject> line = all.presObjects()[1];
    // The road runs through pixels (100, 100), (180, 100), (180, 20); (180, 60) lies on the second
    // segment, while (150, 60) is 30 px from the nearest one, too far for either.
    EXPECT_EQ(line->segmentNearPoint(OmbPoint(180, 60)), 1) << "the second segment of the road's line";
    EXPECT_EQ(line->segmentNearPoint(OmbPoint(150, 60)), -1);
    const auto children = line->childPresentationObjects();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->node(), part.get());
}
