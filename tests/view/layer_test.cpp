// Layers over real chains and drawables: activity by scale, quick updates
// and conditions, opacity down the tree, change reporting, moving layers,
// and the kept presentation of static and dynamic layers.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include "../core/tempdir.h"
#include "../errortext.h"
#include "../logcapture.h"
#include "../runtimescope.h"
#include "squares.h"

namespace {

// Owns one 100 × 100 software drawable per test; updateOf and draw both use it, so every test
// draws into and reads back from the same picture.
class Layers : public RuntimeScope {
protected:
    void SetUp() override {
        RuntimeScope::SetUp();
        drawable = OmbDrawableHandler::createBitmapDrawable(100, 100, OmbRenderer::Software);
    }

    // An update of 100 x 100 pixels showing area (a tenth of a unit a
    // pixel) at a scale, with the bounds twice the area's size.
    OmbLayer::UpdateInfo updateOf(const OmbRect& area, double scale = 25000) {
        // For area (0, 0, 10, 10) this gives bounds (-5, -5, 15, 15) and 0.1 units a pixel.
        OmbLayer::UpdateInfo info;
        info.layerInfo = OmbRef<OmbLayerInfo>(new OmbLayerInfo);
        OmbLayerInfo& l = *info.layerInfo;
        l.crs = OmbCrs::wgs84LongLat();
        l.area = l.updateRect = area;
        l.bounds = OmbRect(area.xmin - area.width() / 2, area.ymin - area.height() / 2, area.xmax + area.width() / 2,
                           area.ymax + area.height() / 2);
        // View and data scale are the same value; the default 25000 lies inside the 10000 to 50000
        // range the first test gives its layer.
        l.viewScale = l.dataScale = scale;
        l.pixelWidth = l.pixelHeight = 100;
        l.unitsPerPixelX = area.width() / 100;
        l.unitsPerPixelY = area.height() / 100;
        // The layer info holds a plain pointer; the fixture's drawable member keeps the drawable
        // alive for as long as the info is used.
        l.drawable = drawable.get();
        l.viewTransform = OmbTransform2::screenTransform(area, 100, 100);
        info.drawable = drawable;
        // The drawable's transform is set when the info is built, not in draw, so building another
        // info before drawing this one would draw with the other's transform.
        drawable->transform2(l.viewTransform);
        return info;
    }
    // One update of a layer as a view does it: prepare, draw, complete.
    OmbLayer::PrepareResult draw(OmbLayer& layer, OmbLayer::UpdateInfo info) {
        // Cleared before every draw so a pixel shows only this update; the tests read white where
        // nothing was drawn.
        drawable->clear();
        // The visitor lives in this frame, and info is a copy taken by value, so the pointer
        // stored in it never outlives the call.
        OmbDrawVisitor2 visitor(*drawable);
        info.visitor = &visitor;
        // The prepare result is returned so tests can check its changed flag after the whole
        // update has run.
        const OmbLayer::PrepareResult result = layer.initialPrepare(info);
        layer.update(info);
        layer.updateCompleted();
        return result;
    }
    // Reads the whole raster on each call.
    OmbColor at(int x, int y) const { return drawable->getRaster().pixel(x, y); }

    OmbRef<OmbBitmapDrawable> drawable;
};

}  // namespace

TEST_F(Layers, ScaleRangesConditionsAndQuickUpdates) {
    // One square from (2, 2) to (3, 3); its centre (2.5, 2.5) is pixel x 25 and, counted from the
    // top of 10 units, row 100 − 25 = 75.
    OmbRef<OmbOrdinaryLayer> layer = layerOf(squares({{2, 2}}));
    layer->minScale(10000);
    layer->maxScale(50000);
    // The view snaps a scale of exactly 1:50 000 just above it.
    const double snapped50000 = OmbLayerInfo::snappedScale(50000), snapped10000 = OmbLayerInfo::snappedScale(10000);
    EXPECT_GT(snapped50000, 50000);
    EXPECT_EQ(OmbLayerInfo::snappedScale(12345.6), 12345.6);
    EXPECT_FALSE(layer->isActive(snapped50000, false));
    EXPECT_TRUE(layer->isActive(snapped10000, false));
    // The two-scale form is active when the given range overlaps the layer's; 5000 to 20000
    // reaches into 10000 to 50000, while 50000 to 90000 only meets its end and is not active.
    EXPECT_TRUE(layer->isActive(5000, 20000, false)) << "a range reaching into the layer's";
    EXPECT_FALSE(layer->isActive(50000, 90000, false));

    const OmbRect area(0, 0, 10, 10);
    draw(*layer, updateOf(area, snapped10000));
    EXPECT_EQ(at(25, 75), OmbColor(0, 0, 0)) << "drawn at 1:10 000";
    draw(*layer, updateOf(area, snapped50000));
    EXPECT_EQ(at(25, 75), OmbColor(255, 255, 255)) << "not at 1:50 000";

    // A quick update leaves out layers not enabled for them.
    OmbLayer::UpdateInfo quick = updateOf(area);
    // The quick flag sits in the update's attributes, not on the layer, so the same layer is drawn
    // normally by any other update.
    quick.layerInfo->updateAttributes()->setBool(OmbLayerInfo::quickUpdateKey, true);
    draw(*layer, quick);
    EXPECT_EQ(at(25, 75), OmbColor(0, 0, 0));
    // From here on the layer is skipped whenever an update carries the quick flag.
    layer->enabledDuringQuickUpdates(false);
    draw(*layer, quick);
    EXPECT_EQ(at(25, 75), OmbColor(255, 255, 255));

    // A set's attributes reach the conditions of its layers.
    const OmbAtom night = OmbAtoms::atom(OmbString("night"));
    // The lights square at (6, 6) has its centre at pixel (65, 35).
    OmbRef<OmbOrdinaryLayer> lights = layerOf(squares({{6, 6}}), "Lights");
    // The layer is drawn only while the attribute named night is not null where the condition
    // looks it up.
    lights->condition(OmbCondition::isNotNull(night));
    OmbRef<OmbLayerSet> set(new OmbLayerSet({lights}));
    draw(*set, updateOf(area));
    EXPECT_EQ(at(65, 35), OmbColor(255, 255, 255)) << "no night, no lights";
    // Set on the set, not on the lights layer, yet it satisfies the layer's condition.
    set->layerAttributes()->setBool(night, true);
    draw(*set, updateOf(area));
    EXPECT_EQ(at(65, 35), OmbColor(0, 0, 0));
}

TEST_F(Layers, OpacityMultipliesDownTheTree) {
    OmbRef<OmbOrdinaryLayer> layer = layerOf(squares({{2, 2}}));
    // Opacities of 0.5 on the layer and 0.5 on its set multiply to 0.25, so black over white
    // leaves 255 × 0.75 ≈ 191 in red.
    layer->opacity(0.5);
    OmbRef<OmbLayerSet> set(new OmbLayerSet({layer}));
    set->opacity(0.5);
    draw(*set, updateOf(OmbRect(0, 0, 10, 10)));
    EXPECT_NEAR(at(25, 75).r, 255 * 0.75, 1.5) << "black at a quarter over white";
    // Opacity is applied through the drawable's global alpha, which the draw must set back to 1
    // afterwards.
    EXPECT_EQ(drawable->globalAlpha(), 1) << "the drawable's own alpha is restored";
    // An opacity above 1 is read back as 1.
    layer->opacity(7);
    EXPECT_EQ(layer->opacity(), 1);
}

TEST_F(Layers, ChangesAreReportedOnceWhenActivityOrOpacityChanges) {
    OmbRef<OmbOrdinaryLayer> layer = layerOf(squares({{2, 2}}));
    const OmbRect area(0, 0, 10, 10);
    // The first draw always reports a change; a second draw with nothing different reports none.
    EXPECT_TRUE(draw(*layer, updateOf(area)).changed) << "first shown";
    EXPECT_FALSE(draw(*layer, updateOf(area)).changed);
    // A maximum of 1000 lies below the update's 25000, so the layer turns inactive.
    layer->maxScale(1000);
    EXPECT_TRUE(draw(*layer, updateOf(area)).changed) << "became inactive";
    EXPECT_FALSE(draw(*layer, updateOf(area)).changed) << "stayed inactive";
    // The largest double lifts the limit again, and becoming active is a change too.
    layer->maxScale(std::numeric_limits<double>::max());
    EXPECT_TRUE(draw(*layer, updateOf(area)).changed);
    layer->opacity(0.5);
    EXPECT_TRUE(draw(*layer, updateOf(area)).changed) << "another opacity";
    // flushCache(false) only marks a flush as pending; the next draw carries it out, reports a
    // change and clears the mark.
    layer->flushCache(false);
    EXPECT_TRUE(layer->hasPendingFlush());
    EXPECT_TRUE(draw(*layer, updateOf(area)).changed) << "flushed";
    EXPECT_FALSE(layer->hasPendingFlush());

    // A set reports what its layers report.
    OmbRef<OmbLayerSet> set(new OmbLayerSet({layer}));
    // The set's first draw reports a change even though the layer in it was drawn before.
    EXPECT_TRUE(draw(*set, updateOf(area)).changed);
    EXPECT_FALSE(draw(*set, updateOf(area)).changed);
    // Disabling a member is enough for the set to report a change.
    layer->enabled(false);
    EXPECT_TRUE(draw(*set, updateOf(area)).changed);
}

TEST_F(Layers, MovingLayersWithinASetAndOwnership) {
    const OmbRef<OmbOrdinaryLayer> a = layerOf(squares({{1, 1}}), "A"), b = layerOf(squares({{2, 2}}), "B"),
                                   c = layerOf(squares({{3, 3}}), "C");
    OmbRef<OmbLayerSet> set(new OmbLayerSet({a, b, c}));
    // moveLayer returns false when nothing moves: b is already at 1, index 3 is past the end of
    // three layers, and D is not a member.
    EXPECT_FALSE(set->moveLayer(b, 1)) << "already there";
    EXPECT_FALSE(set->moveLayer(b, 3)) << "past the end";
    EXPECT_FALSE(set->moveLayer(layerOf(squares({}), "D"), 0)) << "not in the set";
    // Moving c to the front shifts a and b up by one, giving c, a, b.
    ASSERT_TRUE(set->moveLayer(c, 0));
    EXPECT_EQ(set->layers()->get(0), c);
    EXPECT_EQ(set->layers()->get(1), a);
    EXPECT_EQ(set->layers()->get(2), b);

    // Belonging to the set marks the layer as owned.
    EXPECT_TRUE(a->isOwned());
    // errorOf gives the error text; b cannot take a's attribute set because it already belongs to
    // a.
    EXPECT_NE(errorOf([&] { b->userProperties(a->userProperties()); }).find("AttributeSet"), std::string::npos)
        << "user properties belong to one layer";
    // a is already in set, so building a second set with it fails.
    EXPECT_NE(errorOf([&] { OmbLayerSet other({a}); }).find("Layer"), std::string::npos)
        << "a layer belongs to one set";
    // a's chain already feeds a, so it cannot become the input of a new layer.
    EXPECT_NE(errorOf([&] { layerOf(a->input(), "E"); }).find("input"), std::string::npos) << "a chain feeds one layer";
}

TEST_F(Layers, AStaticLayerDrawsFromItsBufferUntilTheViewChanges) {
    // Squares at 2 and 12; the one at 12 lies outside the first area but inside its bounds of -5
    // to 15.
    OmbRef<OmbOrdinaryLayer> layer = layerOf(squares({{2, 2}, {12, 2}}));
    layer->cacheMode(OmbOrdinaryLayerCacheMode::Static);
    // A static layer reads its chain once for the whole bounds and keeps the result.
    draw(*layer, updateOf(OmbRect(0, 0, 10, 10)));
    EXPECT_EQ(layer->chainReads(), 1u);
    // A pan within the buffered bounds at the same scale: drawn from the
    // buffer, in the new place.
    draw(*layer, updateOf(OmbRect(4, 0, 14, 10)));
    EXPECT_EQ(layer->chainReads(), 1u);
    EXPECT_EQ(at(85, 75), OmbColor(0, 0, 0)) << "the square at 12, now in view";
    EXPECT_EQ(at(25, 75), OmbColor(255, 255, 255));
    // A zoom just within 0.05 % keeps the buffer; one beyond rebuilds it.
    draw(*layer, updateOf(OmbRect(4, 0, 14, 10), 25000 * 1.0004));
    EXPECT_EQ(layer->chainReads(), 1u);
    draw(*layer, updateOf(OmbRect(4, 0, 14, 10), 25000 * 1.0006));
    EXPECT_EQ(layer->chainReads(), 2u);
    // A pan past the bounds rebuilds too, and so does a flush.
    draw(*layer, updateOf(OmbRect(40, 0, 50, 10), 25000 * 1.0006));
    EXPECT_EQ(layer->chainReads(), 3u);
    // After a flush the same view is read again.
    layer->flushCache(true);
    draw(*layer, updateOf(OmbRect(40, 0, 50, 10), 25000 * 1.0006));
    EXPECT_EQ(layer->chainReads(), 4u);
}

TEST_F(Layers, ADynamicLayerReadsOnlyWhatItHasNotSeen) {
    // Half-transparent black, so a square drawn twice would show darker than one drawn once.
    OmbRef<OmbOrdinaryLayer> layer = layerOf(squares({{2, 2}, {12, 2}, {22, 2}}, "#00000080"));
    layer->cacheMode(OmbOrdinaryLayerCacheMode::Dynamic);
    // Each reading takes the update's bounds, 5 units round the area.
    draw(*layer, updateOf(OmbRect(0, 0, 10, 10)));
    // Area 2 to 12 lies within the -5 to 15 already read, so nothing is read although its own
    // bounds reach 17.
    draw(*layer, updateOf(OmbRect(2, 0, 12, 10)));
    EXPECT_EQ(layer->chainReads(), 1u) << "within what was read";
    // Area 8 to 18 passes 15, so the layer reads again with bounds 3 to 23.
    draw(*layer, updateOf(OmbRect(8, 0, 18, 10)));
    EXPECT_EQ(layer->chainReads(), 2u) << "a part not read before";
    // Area 10 to 20 lies within -5 to 23, read by now.
    draw(*layer, updateOf(OmbRect(10, 0, 20, 10)));
    EXPECT_EQ(layer->chainReads(), 2u);
    // The square at 12 now sits at x 2.5, pixel 25; alpha 0x80 over white leaves about 127 in red,
    // and a double draw would be darker.
    EXPECT_NEAR(at(25, 75).r, 127, 2) << "the square at 12 drawn once, though read twice";
    draw(*layer, updateOf(OmbRect(10, 0, 20, 10), 30000));
    EXPECT_EQ(layer->chainReads(), 3u) << "another scale starts over";

    OmbLayer::UpdateInfo cached = updateOf(OmbRect(0, 0, 10, 10));
    // A cache level of 2 in the layer info makes the dynamic layer refuse to draw with the error
    // below, which names the layer.
    cached.layerInfo->cacheLevel = 2;
    EXPECT_EQ(errorOf([&] { draw(*layer, cached); }),
              "Squares: Cache mode Dynamic not supported under another cached layer.");
}

TEST_F(Layers, LayersFromAConfiguration) {
    // Public objects are named with the configuration's namespace, so the set Chart is found as
    // M.Chart.
    const OmbRef<OmbConfiguration> configuration =
        OmbConfiguration::fromString(OmbString(R"(<Configuration Namespace="M">
  <MemoryDataSet Name="Data"/>
  <LayerSet Name="Chart" Public="true" Opacity="0.8" Selectable="true">
    <LayerSet.UserProperties><AttributeSet><Attribute Key="owner"><Attribute.Value><AttributeValue Value="Harbour office" Type="String"/></Attribute.Value></Attribute></AttributeSet></LayerSet.UserProperties>
    <LayerSet.Layers>
      <OrdinaryLayer Name="Depths" MinScale="1000" MaxScale="50000" CacheMode="Static" PixelMarginLeft="4"
                     GeographicMargin="100" EnabledDuringQuickUpdates="false">
        <OrdinaryLayer.Input><ReadOperator DataSet="{ResourceReference Value=Data}"/></OrdinaryLayer.Input>
      </OrdinaryLayer>
      <OrdinaryLayer Name="Names" Enabled="false"/>
    </LayerSet.Layers>
  </LayerSet>
</Configuration>)"));
    const auto chart = omb_dynamic_cast<OmbLayerSet>(configuration->getPublicObject(OmbString("M.Chart")));
    ASSERT_TRUE(chart);
    // The XML attributes reach the objects' properties: opacity 0.8, selectable and the user
    // properties.
    EXPECT_DOUBLE_EQ(chart->opacity(), 0.8);
    EXPECT_TRUE(chart->selectable());
    OmbString owner;
    EXPECT_TRUE(chart->userProperties()->get(OmbAtoms::atom(OmbString("owner")), owner));
    EXPECT_EQ(owner, OmbString("Harbour office"));
    ASSERT_EQ(chart->layers()->size(), 2u);
    const auto depths = omb_dynamic_cast<OmbOrdinaryLayer>(chart->layers()->get(0));
    ASSERT_TRUE(depths);
    EXPECT_EQ(depths->maxScale(), 50000);
    EXPECT_EQ(depths->cacheMode(), OmbOrdinaryLayerCacheMode::Static);
    EXPECT_FALSE(depths->enabledDuringQuickUpdates());
    EXPECT_TRUE(depths->input());
    // The second layer, Names, has Enabled set to false in the XML.
    EXPECT_FALSE(chart->layers()->get(1)->enabled());

    // Margins: 4 pixels to the left, 100 metres all round.
    OmbRef<OmbLayerInfo> info(new OmbLayerInfo);
    info->crs = OmbCrs::wgs84LongLat();
    info->unitsPerPixelX = info->unitsPerPixelY = 0.01;
    OmbRect area(0, 0, 1, 1);
    // Widens the given area in place, using the info's system and units per pixel.
    depths->addMarginGet(area, info);
    EXPECT_NEAR(area.xmin, -0.04 - 100 / 111319.5, 1e-5);
    EXPECT_NEAR(area.ymax, 1 + 100 / 110574.0, 1e-5);

    // Saved and read back.
    const OmbRef<OmbConfiguration> again = OmbConfiguration::fromString(chart->save());
    const auto copy = omb_dynamic_cast<OmbLayerSet>(again->publicObjects()->get(0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->layers()->size(), 2u);
}

TEST_F(Layers, AScreenLayerStaysWhereItIsOnTheScreen) {
    OmbRef<OmbScreenLayer> frame(new OmbScreenLayer);
    // The square lies in screen coordinates, from pixel 10 to 11, so the view's area and scale do
    // not move it.
    frame->input(squares({{10, 10}}, "black", OmbCrs::screenCoordinateSystem()));
    for (const double x : {0.0, 30.0}) {
        // Two areas 30 units apart at different scales; the same pixels must be black both times.
        draw(*frame, updateOf(OmbRect(x, 0, x + 10, 10), 25000 + x));
        EXPECT_EQ(at(10, 10), OmbColor(0, 0, 0)) << "pixels 10 to 11, wherever the view is: " << x;
        EXPECT_EQ(at(12, 12), OmbColor(255, 255, 255));
    }
}

TEST_F(Layers, ABitmapLayerKeepsItsPictureAndBlendsIt) {
    // Black below at (2, 2); the bitmap layer holds a grey square at (6, 6) drawn into its own
    // picture.
    OmbRef<OmbOrdinaryLayer> below = layerOf(squares({{2, 2}}), "Below");
    OmbRef<OmbBitmapLayer> picture(new OmbBitmapLayer);
    picture->layers()->add(layerOf(squares({{6, 6}}, "#808080"), "Shade"));
    OmbRef<OmbLayerSet> map(new OmbLayerSet({below, picture}));

    draw(*map, updateOf(OmbRect(0, 0, 10, 10)));
    // While the picture is opaque, its white background covers the black square below.
    EXPECT_EQ(at(25, 75), OmbColor(255, 255, 255)) << "an opaque picture hides what is below";
    EXPECT_EQ(at(65, 35), OmbColor(128, 128, 128));
    // transparent is a plain field, so flushCache(false) is needed for the next draw to redraw the
    // picture.
    picture->transparent = true;
    picture->flushCache(false);
    draw(*map, updateOf(OmbRect(0, 0, 10, 10)));
    EXPECT_EQ(at(25, 75), OmbColor(0, 0, 0)) << "a transparent one shows it";
    // Two redraws: the first draw and the one after the flush.
    EXPECT_EQ(picture->redraws(), 2u);

    // Drawn again only when the view changes, unless it scrolls.
    draw(*map, updateOf(OmbRect(0, 0, 10, 10)));
    EXPECT_EQ(picture->redraws(), 2u);
    // A pan of one unit is a change of view, and while the picture is not scrollable it is
    // redrawn.
    draw(*map, updateOf(OmbRect(1, 0, 11, 10)));
    EXPECT_EQ(picture->redraws(), 3u);
    picture->scrollable = true;
    picture->flushCache(false);
    draw(*map, updateOf(OmbRect(0, 0, 10, 10)));
    // Scrollable now: after the redraw at 0, a pan of 3 units, 30 pixels, moves the shade from
    // pixel 65 to 35 without a redraw.
    draw(*map, updateOf(OmbRect(3, 0, 13, 10)));
    EXPECT_EQ(picture->redraws(), 4u) << "a pan of 30 pixels within the picture's reach";
    EXPECT_EQ(at(35, 35), OmbColor(128, 128, 128)) << "the shade, moved with the map";
    EXPECT_EQ(at(65, 35), OmbColor(255, 255, 255));
    // A pan of 9 units, 90 pixels, is beyond what the picture can shift, so it is redrawn.
    draw(*map, updateOf(OmbRect(9, 0, 19, 10)));
    EXPECT_EQ(picture->redraws(), 5u) << "beyond its reach";

    // Modulate darkens what is below by the picture.
    picture->blendOperation = OmbBlendOperation::Modulate;
    picture->layers()->add(layerOf(squares({{2, 2}}, "#80808080"), "HalfShade"));
    draw(*map, updateOf(OmbRect(0, 0, 10, 10)));
    EXPECT_NEAR(at(65, 35).r, 128, 1);
    EXPECT_NEAR(at(25, 75).r, 0, 1) << "black stays black";
    EXPECT_EQ(at(45, 55), OmbColor(255, 255, 255)) << "nothing where the picture is transparent";
}

TEST_F(Layers, LayerFilesThatAreMissingOrBrokenAreSaidAndLeftOut) {
    const TempDir dir;
    std::filesystem::create_directory(dir / "layers");
    dir.write("layers/good.px", R"(<Configuration Namespace="Chart1">
  <LoadableLayer Name="Chart1" Public="true">
    <LoadableLayer.Layers><OrdinaryLayer Name="Soundings"/></LoadableLayer.Layers>
  </LoadableLayer>
</Configuration>)");
    // Cut off in the middle of an element, so the file cannot be read.
    dir.write("layers/broken.px", "<Configuration Namespace='Chart2'><LoadableLayer Name='Chart2'");
    // This file loads itself by name, so reading it leads back into itself.
    dir.write("layers/self.px", R"(<Configuration Namespace="Self">
  <LoadLayerSet Name="Again" Public="true" FileName="self.px"/>
</Configuration>)");
    // Four layers: one ordinary layer, a folder of layer files, a file that is missing and a
    // folder that is missing.
    const std::string map = dir.write("map.px", R"(<Configuration Namespace="Map">
  <LayerSet Name="All" Public="true">
    <LayerSet.Layers>
      <OrdinaryLayer Name="Land"/>
      <LoadLayerSet Name="Charts" Path="layers"/>
      <LoadLayerSet Name="Extra" FileName="missing.px"/>
      <LoadLayerSet Name="Elsewhere" Path="nowhere"/>
    </LayerSet.Layers>
  </LayerSet>
</Configuration>)");
    // The messages logged at OmbLogError are looked up with said below.
    const LogCapture log(OmbLogError);
    const OmbRef<OmbConfiguration> loaded(new OmbConfiguration(OmbString(map), OmbDataSetInitialization::Delayed));
    const auto all = omb_dynamic_cast<OmbLayerSet>(loaded->getPublicObject(OmbString("Map.All")));
    ASSERT_TRUE(all);
    // Four layers although three of the load sets fail in part or whole: failures leave the map
    // standing.
    ASSERT_EQ(all->layers()->size(), 4u) << "the map is whole";
    const auto charts = omb_dynamic_cast<OmbLoadLayerSet>(all->layers()->get(1));
    ASSERT_TRUE(charts);
    // From the folder, good.px's Chart1 and self.px's Again, whose own file fails to load;
    // broken.px gives nothing.
    ASSERT_EQ(charts->layers()->size(), 2u) << "the good file's layer, and the one that names itself";
    EXPECT_EQ(charts->layers()->get(0)->name(), OmbString("Chart1"));
    EXPECT_TRUE(
        log.said("Again: Layer file '" + (dir / "layers/self.px").string() + "' not loaded: it is being read already"));
    EXPECT_TRUE(log.said("Charts: Layer file '" + (dir / "layers/broken.px").string() + "' not loaded"));
    EXPECT_TRUE(log.said("Extra: Layer file '" + (dir / "missing.px").string() + "' not loaded"));
    // Row 6 of the map file is the Extra element, and column 7 is its opening bracket after six
    // spaces.
    EXPECT_TRUE(log.said("Row 6, Column 7")) << "where the set stands in the map";
    EXPECT_TRUE(log.said("Elsewhere: Layer folder '" + (dir / "nowhere").string() + "' not found"));
    // The Extra set, whose file is missing, ends up with no layers.
    EXPECT_TRUE(omb_dynamic_cast<OmbLoadLayerSet>(all->layers()->get(2))->layers()->empty());
    // Saving the map does not write in the layers that came from the files.
    EXPECT_EQ(std::string(charts->save().view()).find("Soundings"), std::string::npos)
        << "the files' layers stay in their files";
}
