// Visualizers from .px files drawing small feature sets, against reference
// pictures, and the rules of their contract.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "../core/tempdir.h"
#include "../draw/referenceimage.h"
#include "../errortext.h"
#include "../logcapture.h"
#include "../pointlist.h"
#include "../runtimescope.h"

namespace {

// Draws small feature sets through visualizers parsed from one configuration in namespace Chart,
// onto a 200 by 200 software bitmap covering world units 0 to 1000. Each test checks the result
// against reference pictures and chosen pixels. Visualizers either draw straight onto the drawable
// or build scene-graph nodes with createPresentation2, which visitors then draw, list as leaves or
// turn into presentation objects. drawClipped does what a layer does: it clips a feature to the
// view and passes the unclipped feature along. The Symbols fixture adds files written to a
// temporary directory and captures error logs for the length of each test. Omb_insertPositions is
// tested on its own.
OmbRef<OmbFeature> feature(OmbGeometry* geometry) {
    return OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(geometry), OmbCrs::wgs84MercatorWeb()));
}

OmbRef<OmbFeature> square(double x, double y, double size) {
    // The square spans x to x + size and y to y + size in world units.
    return feature(new OmbPolygonGeometry(OmbRect(x, y, x + size, y + size)));
}

class Visualizers : public RuntimeScope {
protected:
    void SetUp() override {
        RuntimeScope::SetUp();
        // Rail stacks a black full-width stroke under a white half-width dashed one. Path picks a
        // predefined style from its kind attribute, and Depth colours raster values through a
        // keyed table.
        config = OmbConfiguration::fromString(OmbString(R"(<Configuration Namespace="Chart">
  <PolygonVisualizer Name="Land" Public="true" Color="#d8c8a0"/>
  <LineVisualizer Name="Coast" Public="true" Color="#000080" Width="3" LineCap="Butt" AntiAlias="true"/>
  <LineVisualizer Name="Contour" Public="true" AntiAlias="true" OrthogonalOffset="6">
    <LineVisualizer.Width><IndirectAttributeVariable ValueType="double" Key="width" DefaultValue="1"/></LineVisualizer.Width>
    <LineVisualizer.Color><IndirectAttributeVariable ValueType="Color" Key="colour" DefaultValue="red"/></LineVisualizer.Color>
  </LineVisualizer>
  <LineStyle Name="Rail">
    <LineStyle.Strokes>
      <LineStyleStroke Color="black"/>
      <LineStyleStroke WidthFactor="0.5" Color="white" Dashes="3 3"/>
    </LineStyle.Strokes>
  </LineStyle>
  <LineVisualizer Name="Railway" Public="true" Width="6" LineCap="Butt" Style="{ResourceReference Value=Rail}"/>
  <LineVisualizer Name="Road" Public="true" Color="#ffd040" Width="8" AntiAlias="true"
                  Style="{ResourceReference Predefined=true, Value=LineStyles.casing}"/>
  <LineVisualizer Name="Track" Public="true" Color="#603000" Width="2" LineCap="Butt"
                  Style="{ResourceReference Predefined=true, Value=LineStyles.dash}"/>
  <LineVisualizer Name="Path" Public="true" Width="2" LineCap="Butt">
    <LineVisualizer.Style>
      <KeyedAttributeVariable KeyType="String" ValueType="LineStyle" Key="kind">
        <KeyedAttributeVariable.Table>
          <KeyValueTable><Item Key="foot" Value="LineStyles.dot"/><Item Key="track" Value="LineStyles.dash"/></KeyValueTable>
        </KeyedAttributeVariable.Table>
      </KeyedAttributeVariable>
    </LineVisualizer.Style>
  </LineVisualizer>
  <CompositeLineVisualizer Name="Boundary" Public="true">
    <CompositeLineVisualizer.Visualizers>
      <LineVisualizer Color="#800080" OrthogonalOffset="3"/>
      <LineVisualizer Color="#800080" OrthogonalOffset="-3"/>
      <TextVisualizer Text="+" Repeat="Interval" At="25" AlignX="Middle" AlignY="Center" Color="#800080"/>
    </CompositeLineVisualizer.Visualizers>
  </CompositeLineVisualizer>
  <Font Name="Label" Family="DejaVu Sans" Size="13" Bold="true"/>
  <TextVisualizer Name="Name" Public="true" AlignX="Middle" AlignY="Center" HaloColor="white" HaloWidth="2"
                  Font="{ResourceReference Value=Label}" AntiAlias="true">
    <TextVisualizer.Text><IndirectAttributeVariable ValueType="String" Key="name" DefaultValue="?"/></TextVisualizer.Text>
  </TextVisualizer>
  <TextVisualizer Name="Boxed" Public="true" Text="Depot" BackgroundColor="#ffffc0" BackgroundOutlineColor="black"
                  BackgroundPadding="3" Rotation="30" AtCenter="true" AlignX="Middle" AlignY="Center"/>
  <TextVisualizer Name="Km" Public="true" Text="km" Repeat="Nodes" RotationMode="Up" OffsetY="4" Color="#800000"/>
  <TextVisualizer Name="River" Public="true" Text="Long River" FollowLine="true" Color="#0000a0"/>
  <RasterVisualizer Name="Depth" Public="true">
    <RasterVisualizer.Color>
      <KeyedAttributeVariable KeyType="int" ValueType="Color" Key="value">
        <KeyedAttributeVariable.Table>
          <KeyValueTable><Item Key="0" Value="transparent"/><Item Key="1" Value="#c0e0ff"/><Item Key="10" Value="#6090d0"/><Item Key="20" Value="#203080"/></KeyValueTable>
        </KeyedAttributeVariable.Table>
      </KeyedAttributeVariable>
    </RasterVisualizer.Color>
  </RasterVisualizer>
  <PointVisualizerSet Name="Buoy" Public="true" Repeat="Nodes">
    <PointVisualizerSet.Visualizers>
      <SymbolVisualizer/>
      <TextVisualizer Text="B" OffsetX="8" AlignY="Center" Color="#006000"/>
    </PointVisualizerSet.Visualizers>
  </PointVisualizerSet>
  <VisualizerSet Name="Island" Public="true">
    <VisualizerSet.Visualizers>
      <PolygonVisualizer Color="#90c090"/>
      <LineVisualizer Color="#004000" Width="2" AntiAlias="true"/>
    </VisualizerSet.Visualizers>
  </VisualizerSet>
</Configuration>)"));
        drawable = OmbDrawableHandler::createBitmapDrawable(200, 200, OmbRenderer::Software);
        drawable->clear();
        // At five world units to a pixel with y flipped, world (x, y) lands at pixel (x / 5, 200 -
        // y / 5).
        drawable->transform2(OmbTransform2::screenTransform(OmbRect(0, 0, 1000, 1000), 200, 200));
    }
    OmbRef<OmbVisualizer> visualizer(const char* name) const {
        // An object that is not a visualizer casts to null, and so does the returned reference.
        return OmbRef<OmbVisualizer>(
            dynamic_cast<OmbVisualizer*>(config->getPublicObject(OmbString("Chart.") + name).get()));
    }
    OmbColor at(int x, int y) const { return drawable->getRaster().pixel(x, y); }
    OmbCreatePresParams params() const {
        OmbCreatePresParams p;
        p.drawable = drawable.get();
        p.viewArea = p.updateArea = OmbRect(0, 0, 1000, 1000);
        return p;
    }
    // Draws a feature that reaches past the view as a layer would: clipped
    // to the view, with the feature before clipping at hand.
    void drawClipped(const char* name, const OmbRef<OmbFeature>& whole) const {
        bool clipped = false;
        std::vector<OmbRef<OmbFeature>> parts;
        // clipped turns true only when the feature crosses the view rectangle, and the pieces
        // inside are appended to parts. A failed ASSERT ends this void helper early, so nothing is
        // drawn.
        whole->clipByRect(OmbRect(0, 0, 1000, 1000), clipped, parts, false);
        ASSERT_TRUE(clipped);
        OmbCreatePresParams p = params();
        // The visualizer sees both the clipped piece and the whole. Outline visualizers compare
        // the two to tell the polygon's own edges from edges cut along the view.
        p.unclippedFeature = whole;
        // Only the first clipped piece is drawn, which is enough for a square crossing one edge.
        const OmbRef<OmbSGNode2> node = visualizer(name)->createPresentation2(parts.front().get(), p);
        ASSERT_TRUE(node);
        OmbDrawVisitor2 draw(*drawable);
        node->accept(draw);
    }

    OmbRef<OmbConfiguration> config;
    OmbRef<OmbBitmapDrawable> drawable;
};

}  // namespace

TEST_F(Visualizers, LinesPolygonsAndSetsDrawTheirFeatures) {
    // The second ring lies inside the first and makes a hole from 200 to 300 in both directions.
    OmbRef<OmbFeature> land = feature(
        new OmbPolygonGeometry(std::vector<OmbPointArray>{points({{50, 50}, {450, 50}, {450, 450}, {50, 450}}),
                                                          points({{200, 200}, {300, 200}, {300, 300}, {200, 300}})}));
    visualizer("Land")->draw(*land, *drawable);
    visualizer("Coast")->draw(*land, *drawable);
    // A contour whose width and colour come from its attributes, drawn 6
    // pixels to its left.
    OmbRef<OmbFeature> contour = feature(new OmbLineGeometry(points({{550, 100}, {950, 100}, {950, 450}})));
    contour->attributes()->set(OmbAtoms::atom(OmbString("width")), 4.0);
    contour->attributes()->set(OmbAtoms::atom(OmbString("colour")), OmbString("#a000a0"));
    visualizer("Contour")->draw(*contour, *drawable);
    visualizer("Island")->draw(*square(600, 600, 300), *drawable);
    EXPECT_TRUE(looksLikeReference(*drawable, "visualizers"));

    // Pixel (10, 150) is world (50, 250), on the land's left edge.
    EXPECT_EQ(at(10, 150), OmbColor(0, 0, 128)) << "the coast on the land's edge";
    // Pixel (30, 130) is world (150, 350), inside the outer ring but outside the hole.
    EXPECT_EQ(at(30, 130), OmbColor(0xd8, 0xc8, 0xa0)) << "the land";
    // Pixel (50, 150) is world (250, 250), the middle of the hole.
    EXPECT_EQ(at(50, 150), OmbColor(255, 255, 255)) << "its hole";
    // Row 180 minus the 6 pixel offset gives row 174, because left of an eastward line is up on
    // the screen.
    EXPECT_EQ(at(150, 174), OmbColor(0xa0, 0, 0xa0)) << "the contour, offset 6 pixels to its left (up)";
    EXPECT_EQ(at(150, 180), OmbColor(255, 255, 255)) << "not on the line itself";
    // Pixel (150, 60) is world (750, 700), inside the island square from 600 to 900.
    EXPECT_EQ(at(150, 60), OmbColor(0x90, 0xc0, 0x90)) << "the island's fill";
}

TEST_F(Visualizers, OutlinesFollowOnlyTheRealRingsOfAClippedPolygon) {
    // A polygon reaching past the view's right edge.
    drawClipped("Coast", square(600, 200, 800));
    // Pixel 120 is world x 600 and pixel row 100 is world y 500, a point on the square's own left
    // edge.
    EXPECT_EQ(at(120, 100), OmbColor(0, 0, 128)) << "the real left edge";
    // Pixel 199 is world x 995, just inside the cut edge.
    EXPECT_EQ(at(199, 100), OmbColor(255, 255, 255)) << "no outline along the view's edge";
}

TEST_F(Visualizers, TheContractsEdgeCases) {
    const OmbRef<OmbFeature> point = feature(new OmbPointGeometry(OmbPoint(10, 10)));
    // A visualizer given a geometry it cannot draw returns a null presentation, not an empty node.
    EXPECT_FALSE(visualizer("Coast")->createPresentation2(point.get(), params())) << "a line visualizer and a point";
    EXPECT_FALSE(visualizer("Land")->createPresentation2(point.get(), params()));

    // A set whose members' conditions all fail gives an empty set branch.
    OmbRef<OmbVisSet> set(new OmbVisSet);
    OmbRef<OmbLineVis> never(new OmbLineVis);
    // The square has no attribute called nothing, so this member's condition never holds.
    never->condition(OmbCondition::isNotNull(OmbAtoms::atom(OmbString("nothing"))));
    set->visualizers()->add(never);
    const OmbRef<OmbSGNode2> empty = set->createPresentation2(square(0, 0, 10).get(), params());
    auto* branch = dynamic_cast<OmbSGBranchNode2*>(empty.get());
    ASSERT_TRUE(branch);
    // The branch is still made and marked as a set node, so callers can tell an empty set from a
    // failure.
    EXPECT_TRUE(branch->visSetNode);
    EXPECT_TRUE(branch->children().empty());

    // Merging across classes gives nothing; within one, a's given values
    // win and b fills in the rest.
    EXPECT_FALSE(visualizer("Coast")->merge(visualizer("Land").get(), false));
    // Contour's own width variable and Coast's butt cap both survive, with Contour's values taking
    // precedence.
    const auto merged = visualizer("Contour")->merge(visualizer("Coast").get(), false);
    const auto* line = dynamic_cast<const OmbLineVis*>(merged.get());
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->width->asIndirect()) << "the contour's own width";
    EXPECT_TRUE(line->lineCap) << "the coast's cap, which the contour left at its default";

    // A feature attribute hides an update attribute of the same name.
    OmbRef<OmbAttributeSet> update(new OmbAttributeSet);
    update->set(OmbAtoms::atom(OmbString("colour")), OmbString("#00ff00"));
    OmbAttributeSetList context;
    context.push(update);
    OmbCreatePresParams p = params();
    // The update attributes reach the visualizer through the context list. The colour variable
    // looks there only when the feature lacks the attribute.
    p.context = &context;
    const OmbRef<OmbFeature> plain = feature(new OmbLineGeometry(points({{0, 0}, {10, 10}})));
    const OmbRef<OmbFeature> own = feature(new OmbLineGeometry(points({{0, 0}, {10, 10}})));
    own->attributes()->set(OmbAtoms::atom(OmbString("colour")), OmbString("#0000ff"));
    const auto colourOf = [&](const OmbRef<OmbFeature>& f) {
        const OmbRef<OmbSGNode2> node = visualizer("Contour")->createPresentation2(f.get(), p);
        // The reference cast throws if the presentation is not a leaf, so these features must each
        // give a single line leaf.
        return dynamic_cast<OmbSGLeafNode2&>(*node).state().pen->color;
    };
    EXPECT_EQ(colourOf(plain), OmbColor(0, 255, 0));
    EXPECT_EQ(colourOf(own), OmbColor(0, 0, 255));
}

TEST_F(Visualizers, LineStylesLayerDashAndCaseLines) {
    const auto line = [](std::initializer_list<OmbPoint> list) { return feature(new OmbLineGeometry(points(list))); };
    // World y 900 is pixel row 20. The railway starts at pixel x 20.
    visualizer("Railway")->draw(*line({{100, 900}, {900, 900}}), *drawable);
    visualizer("Track")->draw(*line({{100, 750}, {900, 750}}), *drawable);
    // Two roads in one drawing: both casings (pass 1) under both fills.
    OmbRef<OmbSGBranchNode2> roads(new OmbSGBranchNode2);
    roads->addChild(visualizer("Road")->createPresentation2(line({{100, 350}, {900, 350}}).get(), params()));
    roads->addChild(visualizer("Road")->createPresentation2(line({{500, 100}, {500, 600}}).get(), params()));
    OmbDrawVisitor2 visitor(*drawable);
    roads->accept(visitor);
    // The casing style draws in more than one pass. The fills are held back until here, so they
    // land over both casings, including at the crossing.
    visitor.renderRemainingPasses();
    EXPECT_TRUE(looksLikeReference(*drawable, "linestyles"));

    // The roads run along pixel row 130 and down pixel column 100, crossing at (100, 130).
    EXPECT_EQ(at(100, 130), OmbColor(0xff, 0xd0, 0x40)) << "the crossing, fill over both casings";
    // Row 125 is 5 pixels off the road's centre, past half of its fill width of 8, so it falls on
    // the casing.
    EXPECT_EQ(at(60, 125), OmbColor(0, 0, 0)) << "the casing along a road";
    EXPECT_EQ(at(50, 17), OmbColor(0, 0, 0)) << "the railway's black layer";
    // The white stroke is 6 * 0.5 = 3 pixels wide. "3 3" then gives 9 pixel dashes and 9 pixel
    // gaps from x 20, so x 24 falls in the first dash and x 33 in the first gap.
    EXPECT_EQ(at(24, 20), OmbColor(255, 255, 255)) << "its white dashes, 3 widths of 3 pixels long";
    EXPECT_EQ(at(33, 20), OmbColor(0, 0, 0)) << "and the gaps between them";
    // errorOf runs the block and returns the error text it raised. A negative gap makes the
    // configuration fail with the message searched for here.
    EXPECT_NE(errorOf([] {
                  OmbConfiguration::fromString(
                      OmbString(R"(<Configuration Namespace="X"><LineStyleStroke Dashes="3 -1"/></Configuration>)"));
              }).find("dash and gap lengths above 0, in pairs"),
              std::string::npos);
}

TEST_F(Visualizers, TextsAtTheirPositionsAlignedTurnedAndAlongLines) {
    OmbRef<OmbFeature> town = feature(new OmbPointGeometry(OmbPoint(250, 850)));
    town->attributes()->set(OmbAtoms::atom(OmbString("name")), OmbString("Harbour"));
    // The box sits behind the town's name so that its white halo shows against something.
    drawable->drawPolygon(OmbPolygonGeometry(OmbRect(150, 800, 350, 900)), nullptr, OmbBrush());
    visualizer("Name")->draw(*town, *drawable);
    visualizer("Boxed")->draw(*square(650, 650, 200), *drawable);
    visualizer("Km")->draw(*feature(new OmbLineGeometry(points({{100, 500}, {400, 600}, {450, 300}}))), *drawable);
    OmbPointArray river;
    // Twenty-one nodes sample a sine wave, giving the following text curves to bend along.
    for (int i = 0; i <= 20; ++i) river.push_back({100 + 40.0 * i, 150 + 80 * std::sin(i / 4.0)});
    visualizer("River")->draw(*feature(new OmbLineGeometry(river)), *drawable);
    EXPECT_TRUE(looksLikeReference(*drawable, "texts"));

    // The town's name is centred on it: its ink box about the point.
    OmbCreatePresParams p = params();
    const OmbRef<OmbSGNode2> label = visualizer("Name")->createPresentation2(town.get(), p);
    // Turning the label node into presentation objects gives the text's pixel box without drawing
    // it.
    OmbPresObjectCreator2 objects(*drawable);
    label->accept(objects);
    ASSERT_EQ(objects.presObjects().size(), 1u);
    const OmbRect box = objects.presObjects()[0]->bounds();
    // The town at world (250, 850) is pixel (50, 30), and the box is centred there.
    EXPECT_NEAR(box.center().x, 50, 1.5);
    EXPECT_NEAR(box.center().y, 30, 1.5);
    EXPECT_EQ(objects.presObjects()[0]->presType(), int(OmbPresType::Text));
}

TEST(InsertPositions, EveryRepeatModeOnALine) {
    // The line is 20 long: 10 east to (10, 0), then 10 north.
    OmbLineGeometry line(points({{0, 0}, {10, 0}, {10, 10}}));
    // The meaning of a changes with the mode: a node index for Node, a spacing for Interval and
    // Distributed.
    const auto at = [&](OmbRepeat repeat, double a) { return Omb_insertPositions(line, repeat, a, false); };
    EXPECT_EQ(at(OmbRepeat::Nodes, 0).size(), 3u);
    EXPECT_EQ(at(OmbRepeat::Node, -1).front().point, OmbPoint(10, 10)) << "counted from the end";
    EXPECT_EQ(at(OmbRepeat::Node, 7).front().point, OmbPoint(10, 10)) << "clamped to the last node";
    // The whole part picks node 0, and 0.5 moves half of the way to node 1.
    EXPECT_EQ(at(OmbRepeat::Node, 0.5).front().point, OmbPoint(5, 0)) << "half along the next segment";
    EXPECT_NEAR(at(OmbRepeat::Node, 0.5).front().direction, -M_PI / 2, 1e-12);
    // Positions start half an interval in and then go every 4.
    EXPECT_EQ(at(OmbRepeat::Interval, 4).size(), 5u) << "at 2, 6, 10, 14, 18 of 20";
    const auto spread = at(OmbRepeat::Distributed, 6);
    ASSERT_EQ(spread.size(), 3u) << "three whole intervals of 6 fit in 20";
    // Three positions share 20 equally at 20 / 3 apart, the first at half of that, 20 / 6.
    EXPECT_NEAR(spread[0].point.x, 20.0 / 6, 1e-12);
    EXPECT_EQ(at(OmbRepeat::Distributed, 30).size(), 1u) << "a shorter line: one, at its middle";
    // No repeat gives the middle by length, 10 of 20, which is the corner (10, 0).
    EXPECT_EQ(at(OmbRepeat::No, 0).front().point, OmbPoint(10, 0));
    // AtCenter gives (5, 5), the centre of the line's bounds, which is not on the line.
    EXPECT_EQ(Omb_insertPositions(line, OmbRepeat::Nodes, 0, true).front().point, OmbPoint(5, 5)) << "AtCenter";
    OmbLineGeometry ring(points({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    ring.closed(true);
    // The closing segment brings back node 0, and it is counted once, so four nodes give four
    // positions.
    EXPECT_EQ(Omb_insertPositions(ring, OmbRepeat::Nodes, 0, false).size(), 4u) << "the closing node once";
    // A point gives its single position whatever the repeat mode.
    EXPECT_EQ(Omb_insertPositions(OmbPointGeometry(OmbPoint(3, 4)), OmbRepeat::Interval, 1, false).size(), 1u);
}

TEST_F(Visualizers, RastersColourTheirValuesThroughAKeyedTable) {
    // Depths 0 (transparent), 5 (the class from 1), 15 (from 10), 200 (from 20).
    const std::vector<std::uint8_t> depths{0, 5, 15, 200};
    // The raster spans pixels 40 to 160 in two columns and two rows, each 60 pixels. Values run
    // row by row from the top: 0 and 5 above, 15 and 200 below.
    const OmbRef<OmbFeature> raster = feature(new OmbRasterGeometry(
        OmbRect(200, 200, 800, 800), 2, 2, std::make_shared<const std::vector<std::uint8_t>>(depths)));
    visualizer("Depth")->draw(*raster, *drawable);
    EXPECT_EQ(at(70, 70), OmbColor(255, 255, 255)) << "0 is transparent";
    // Each key is the lower bound of a class: 5 falls in the class from 1, 15 in the class from
    // 10, and 200 in the class from 20.
    EXPECT_EQ(at(130, 70), OmbColor(0xc0, 0xe0, 0xff));
    EXPECT_EQ(at(70, 130), OmbColor(0x60, 0x90, 0xd0));
    EXPECT_EQ(at(130, 130), OmbColor(0x20, 0x30, 0x80));
    EXPECT_FALSE(visualizer("Depth")->createPresentation2(square(0, 0, 1).get(), params())) << "not a raster";
}

TEST_F(Visualizers, AnUnknownFontFamilyIsSaidAndReplaced) {
    // Captures warnings while the test runs, so the missing-family message can be looked for
    // below.
    const LogCapture warnings(OmbLogWarning);
    // A font string, as a .px attribute gives it.
    const OmbRef<OmbConfiguration> c = OmbConfiguration::fromString(OmbString(
        R"(<Configuration Namespace="X"><TextVisualizer Name="T" Public="true" Font="No Such Family 20 bold"/></Configuration>)"));
    const OmbRef<OmbTextVis> text(dynamic_cast<OmbTextVis*>(c->getPublicObject(OmbString("X.T")).get()));
    ASSERT_TRUE(text && text->font && text->font->asDirect());
    const OmbFontFace& face = text->font->asDirect()->value()->face();
    EXPECT_EQ(face.size, 20);
    EXPECT_TRUE(face.bold);
    text->draw(*feature(new OmbPointGeometry(OmbPoint(100, 500))), *drawable);
    EXPECT_TRUE(warnings.said("Font family \"No Such Family\" is not installed; drawing with"));
    bool inked = false;
    // The point at world (100, 500) is pixel (20, 100), so the scan looks along the row just above
    // it, to the right.
    for (int x = 15; x < 80 && !inked; ++x) inked = at(x, 97) != OmbColor(255, 255, 255);
    EXPECT_TRUE(inked) << "the text is drawn all the same";
    OmbFontFace unnamed;
    // A font string with no family cannot be parsed, so fromString fails.
    EXPECT_FALSE(OmbFont::fromString(OmbString("12 bold"), unnamed)) << "no family";
}

namespace {

// A symbol file beside the test.
class Symbols : public Visualizers {
protected:
    void SetUp() override {
        Visualizers::SetUp();
        // A 24 by 24 picture: a blue disc with a white rim and a white mark through its middle.
        svg = dir.write("harbour.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24">
  <circle cx="12" cy="12" r="10" fill="#0060c0" stroke="white" stroke-width="2"/>
  <path d="M12 5 L12 19 M7 14 Q12 21 17 14" stroke="white" stroke-width="2" fill="none"/>
</svg>)");
        // A truncated file that no SVG reader can parse.
        broken = dir.write("broken.svg", "<svg><circle r=");
        // A red and white 8 x 8 picture written as PNG.
        const auto flag = OmbDrawableHandler::createBitmapDrawable(8, 8, OmbRenderer::Software);
        flag->background(OmbColor(220, 0, 0));
        flag->clear();
        OmbBrush white;
        white.color = OmbColor(255, 255, 255);
        flag->drawPolygon(std::vector<OmbPointArray>{points({{0, 0}, {8, 0}, {8, 4}, {0, 4}})}, nullptr, white);
        png = (dir / "flag.png").string();
        flag->save(OmbString(png));
        // Error capture starts only after the files are written. TearDown ends it before the base
        // fixture shuts the runtime down.
        errors = std::make_unique<LogCapture>(OmbLogError);
    }
    void TearDown() override {
        errors.reset();
        Visualizers::TearDown();
    }
    // Symbols named by the features' "symbol" attribute.
    static OmbRef<OmbSymbolVis> symbolVis() {
        OmbRef<OmbSymbolVis> v(new OmbSymbolVis);
        // The indirect variable reads the feature's symbol string and loads it as a file name.
        v->symbol = OmbRef<OmbAttributeVariable<OmbRef<OmbSymbol>>>(
            new OmbIndirectAttributeVariable<OmbRef<OmbSymbol>>(OmbAtoms::atom(OmbString("symbol"))));
        return v;
    }
    OmbRef<OmbFeature> placeWith(const std::string& symbol, double x, double y) const {
        OmbRef<OmbFeature> f = feature(new OmbPointGeometry(OmbPoint(x, y)));
        f->attributes()->set(OmbAtoms::atom(OmbString("symbol")), OmbString(symbol));
        return f;
    }
    bool logged(const std::string& text) const { return errors->said(text); }

    TempDir dir;
    std::string svg, broken, png;
    std::unique_ptr<LogCapture> errors;
};

}  // namespace

TEST_F(Symbols, SvgAndRasterSymbolsAtTheirPlacesAndTheDotForWhatCannotBeDrawn) {
    const OmbRef<OmbSymbolVis> v = symbolVis();
    // World points at y 800 fall on pixel row 40, at x 40, 100 and 160. The failing ones at y 400
    // fall on row 120, at x 40 to 160.
    v->draw(*placeWith(svg, 200, 800), *drawable);
    v->draw(*placeWith(png, 500, 800), *drawable);
    v->rotation = OmbRef<OmbAttributeVariable<double>>(new OmbDirectAttributeVariable<double>(45));
    v->scale = OmbRef<OmbAttributeVariable<double>>(new OmbDirectAttributeVariable<double>(2));
    v->draw(*placeWith(svg, 800, 800), *drawable);
    // Clearing both variables returns the later symbols to no rotation and scale 1.
    v->rotation = OmbRef<OmbAttributeVariable<double>>();
    v->scale = OmbRef<OmbAttributeVariable<double>>();
    v->draw(*placeWith((dir / "missing.png").string(), 200, 400), *drawable);
    v->draw(*placeWith(broken, 400, 400), *drawable);
    v->draw(*placeWith("harbour.abc", 600, 400), *drawable);
    v->draw(*placeWith("harbour", 800, 400), *drawable);
    EXPECT_TRUE(looksLikeReference(*drawable, "symbols"));

    // Pixel (34, 37) is 6 left of and 3 above the centre at (40, 40), inside the disc and beside
    // its vertical white mark.
    EXPECT_EQ(at(34, 37), OmbColor(0, 0x60, 0xc0)) << "the SVG's disc, off its white mark";
    // The 8 pixel flag centred on (100, 40) covers rows 36 to 43, so row 38 is in its top half and
    // row 42 in its bottom half.
    EXPECT_EQ(at(100, 38), OmbColor(255, 255, 255)) << "the PNG's top half";
    EXPECT_EQ(at(100, 42), OmbColor(220, 0, 0)) << "its bottom half, upright";
    EXPECT_TRUE(
        logged("IndirectAttributeVariable<Symbol>: failed to load the image file specified by string "
               "attribute \"" +
               (dir / "missing.png").string() + "\"."));
    EXPECT_TRUE(logged("failed to load the image file specified by string attribute \"" + broken + "\"."));
    EXPECT_TRUE(
        logged("IndirectAttributeVariable<Symbol>: failed to interpret the string attribute "
               "\"harbour.abc\" as the filename for a symbol. File extension was .abc but expected .bmp, "
               ".gif, .jif, .jpeg, .jpg, .png, .svg, .tif or .tiff."));
    EXPECT_TRUE(logged("\"harbour\" as the filename for a symbol. No file extension found, while expecting .bmp"));
    // Whatever could not be drawn shows the dot.
    for (const int x : {40, 80, 120, 160}) EXPECT_EQ(at(x, 120).a, 255) << x;
    // Surrounding spaces are trimmed, so both strings reach the same cached symbol.
    EXPECT_EQ(OmbSymbol::fromString(OmbString(svg)).get(), OmbSymbol::fromString(OmbString(" " + svg + " ")).get())
        << "parsed once, then from the cache";
    OmbPoint hotSpot;
    const OmbRef<OmbSymbol> flag = OmbSymbol::fromString(OmbString(png));
    const auto doubled = flag->image(2, hotSpot);
    ASSERT_TRUE(doubled);
    // Scale 2 doubles the 8 pixel flag to 16.
    EXPECT_EQ(doubled->width, 16);
    EXPECT_EQ(flag->image(2, hotSpot), doubled) << "each scale resampled once";

    // A symbol as a polygon's fill pattern, repeated from the surface's corner.
    OmbRef<OmbPolygonVis> fill(new OmbPolygonVis);
    fill->pattern = OmbRef<OmbAttributeVariable<OmbRef<OmbSymbol>>>(
        new OmbDirectAttributeVariable<OmbRef<OmbSymbol>>(OmbSymbol::fromString(OmbString(png))));
    // The square covers pixels 0 to 50 across and rows 150 to 200. Tiles are aligned to row 0, so
    // row 195 is row 3 of its tile (white) and row 199 is row 7 (red).
    fill->draw(*square(0, 0, 250), *drawable);
    EXPECT_EQ(at(10, 195), OmbColor(255, 255, 255)) << "the pattern's white rows";
    EXPECT_EQ(at(10, 199), OmbColor(220, 0, 0)) << "and its red ones";
}

TEST_F(Visualizers, APointVisualizerSetDrawsItsMembersAtEachCommonPosition) {
    const OmbRef<OmbFeature> line = feature(new OmbLineGeometry(points({{200, 500}, {500, 500}, {800, 500}})));
    // The nodes at world x 200, 500 and 800 fall at pixels 40, 100 and 160 on row 100.
    const OmbRef<OmbSGNode2> node = visualizer("Buoy")->createPresentation2(line.get(), params());
    auto* branch = dynamic_cast<OmbSGBranchNode2*>(node.get());
    ASSERT_TRUE(branch);
    ASSERT_EQ(branch->children().size(), 3u) << "one set branch per node";
    auto* first = dynamic_cast<OmbSGBranchNode2*>(branch->children()[0].get());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->visSetNode);
    EXPECT_EQ(first->children().size(), 2u) << "the symbol and the text";
    visualizer("Buoy")->draw(*line, *drawable);
    for (const int x : {40, 100, 160}) {
        EXPECT_EQ(at(x, 100).a, 255) << "a dot at " << x;
        bool letter = false;
        for (int dx = 8; dx < 16 && !letter; ++dx)
            for (int dy = -5; dy <= 5 && !letter; ++dy)
                letter = at(x + dx, 100 + dy).g > 60 && at(x + dx, 100 + dy).r < 60;
        EXPECT_TRUE(letter) << "its letter beside it at " << x;
    }
}

TEST_F(Visualizers, CompositeLinesFollowOnlyRealRings) {
    // The line runs east along world y 900, pixel row 20, before turning north.
    visualizer("Boundary")
        ->draw(*feature(new OmbLineGeometry(points({{100, 900}, {900, 900}, {900, 600}}))), *drawable);
    // A polygon reaching past the view's left edge.
    drawClipped("Boundary", square(-400, 100, 700));
    EXPECT_TRUE(looksLikeReference(*drawable, "composite"));

    const OmbColor purple(0x80, 0, 0x80);
    // Left of an eastward line is up, so the offset of 3 moves the first subline from row 20 to
    // 17.
    EXPECT_EQ(at(100, 17), purple) << "the upper subline, 3 pixels left of the line";
    EXPECT_EQ(at(100, 23), purple) << "the lower one";
    EXPECT_EQ(at(100, 20), OmbColor(255, 255, 255)) << "nothing between them";
    // Columns 0 to 5 of rows 50 to 169 lie on the cut edge, so no purple may appear there.
    for (int y = 50; y < 170; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_NE(at(x, y), purple) << "nothing along the view's edge, at " << x << ", " << y;
    // The composite has no line to follow in a point, so its presentation is null.
    EXPECT_FALSE(
        visualizer("Boundary")->createPresentation2(feature(new OmbPointGeometry(OmbPoint(1, 1))).get(), params()));
}

TEST_F(Visualizers, LineStylesChosenPerFeatureAndStylesOfOnesOwnSaved) {
    const auto path = [&](const char* kind) {
        OmbRef<OmbFeature> f = feature(new OmbLineGeometry(points({{100, 500}, {900, 500}})));
        f->attributes()->set(OmbAtoms::atom(OmbString("kind")), OmbString(kind));
        return visualizer("Path")->createPresentation2(f.get(), params());
    };
    const auto dashes = [](const OmbRef<OmbSGNode2>& node) {
        // With the identity transform the leaf's pen is read without any drawing.
        OmbLeafVisitor2 leaves(OmbTransform2::identity());
        node->accept(leaves);
        return leaves.leaves().at(0).leaf->state().pen->dashes;
    };
    // Widths of 2 give dashes of 8 and gaps of 4.
    EXPECT_EQ(dashes(path("track")), (std::vector<double>{8, 4})) << "dashes of four widths and gaps of two";
    EXPECT_EQ(dashes(path("foot")), (std::vector<double>{2, 3}));
    // road is not a key in the table, so the visualizer gives no presentation.
    EXPECT_FALSE(path("road")) << "a key without a style and no default";
    EXPECT_NE(errorOf([] {
                  OmbConfiguration::fromString(OmbString(R"(<Configuration Namespace="X">
  <IndirectAttributeVariable ValueType="LineStyle" Key="style"/></Configuration>)"));
              }),
              "")
        << "attributes never name a line style";

    // A style made in the file is saved with the visualizer and read back.
    const OmbString saved = visualizer("Railway")->save();
    const OmbRef<OmbConfiguration> again = OmbConfiguration::fromString(saved);
    OmbRef<OmbLineVis> railway;
    const OmbRef<OmbEngineObjectVec> objects = again->publicObjects();
    for (const OmbRef<OmbEngineObject>& object : *objects)
        if (auto* v = dynamic_cast<OmbLineVis*>(object.get())) railway = OmbRef<OmbLineVis>(v);
    ASSERT_TRUE(railway) << saved.view();
    const auto* direct = railway->style ? railway->style->asDirect() : nullptr;
    ASSERT_TRUE(direct) << saved.view();
    // Both strokes of Rail came back with the style.
    EXPECT_EQ(direct->value()->strokes()->size(), 2u);
}
