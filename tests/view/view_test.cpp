// The map view on real layers and drawables: the area and its scale, start
// positions, the update entry points and their events, partial updates,
// hit tests, selection, Crs changes, recentering across the antimeridian
// and the View element of configuration files.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "../core/tempdir.h"
#include "../errortext.h"
#include "../runtimescope.h"
#include "squares.h"

namespace {

// Reference colours for pixel checks; the background of a fresh bitmap drawable reads as white,
// and squares drawn without another colour read as black.
const OmbColor white(255, 255, 255), black(0, 0, 0);

// Every test gets its own 100 x 100 software bitmap drawable. The view events are static and
// shared by all views, so TearDown empties slot 0 of each one; otherwise a handler set in one test
// would keep firing in later tests.
class Views : public RuntimeScope {
protected:
    void SetUp() override {
        RuntimeScope::SetUp();
        // Made anew for each test, because tests resize, clear or replace the drawable.
        drawable = OmbDrawableHandler::createBitmapDrawable(100, 100, OmbRenderer::Software);
    }
    void TearDown() override {
        for (auto* event :
             {&OmbView::updatingEvent, &OmbView::updatedEvent, &OmbView::customDrawBackgroundEvent,
              &OmbView::customDrawEvent, &OmbView::idleEvent, &OmbView::areaChangedEvent,
              &OmbView::selectionChangedEvent, &OmbView::externalUpdateNeededEvent, &OmbView::dataReadyEvent})
            event->slots[0] = nullptr;
        // Kept out of the list above because its arguments are OmbBusyEventArgs, and an
        // initializer list holds pointers of a single type only.
        OmbView::busyEvent.slots[0] = nullptr;
        RuntimeScope::TearDown();
    }

    // A long/lat view of area over layers drawn into the 100 x 100 drawable.
    OmbRef<OmbView> viewOf(const std::vector<OmbRef<OmbLayer>>& layers, const OmbRect& area,
                           OmbViewAreaMode mode = OmbViewAreaMode::AdjustToDrawable) {
        // AdjustToDrawable is the default mode: the whole area stays visible and one side grows to
        // match the drawable's aspect.
        OmbViewParams params;
        params.name = OmbString("Map");
        params.crs = OmbCrs::wgs84LongLat();
        params.area = area;
        params.areaMode = mode;
        params.layers = layers;
        return OmbRef<OmbView>(new OmbView(params, drawable));
    }
    // Pixel (0, 0) is the top left corner, at the area's xmin and ymax.
    OmbColor at(int x, int y) const { return drawable->getRaster().pixel(x, y); }

    OmbRef<OmbBitmapDrawable> drawable;
};

// What the events of one update said, in order.
std::string eventLog;
// Names are joined by single spaces with none in front, so whole logs can be compared as strings.
void logEvent(const char* name) { eventLog += std::string(eventLog.empty() ? "" : " ") + name; }

}  // namespace

// The scale is ground metres over drawable metres: one degree averaged over both axes, spread over
// 100 pixels of 0.0254 / 96 m each.
TEST_F(Views, ScaleFollowsTheGroundAndTheDrawableSize) {
    OmbRef<OmbView> view = viewOf({}, OmbRect(0, 0, 1, 1));
    // A degree east and a degree north at the equator over 100 pixels of
    // 0.2646 mm: about 1:4.2 million.
    const double expected = (111319.49 + 110574.39) / 2 / (100 * 0.0254 / 96);
    EXPECT_NEAR(view->scale() / expected, 1, 1e-4);
    view->scale(-5);
    view->scale(0);
    EXPECT_NEAR(view->scale() / expected, 1, 1e-4) << "scales not above 0 are ignored";

    // A degenerate area, too small or too large, still gives the scale asked for.
    view->crs(OmbCrs::wgs84MercatorWeb());
    for (const double width : {1e-12, 1e12}) {
        view->area(OmbRect(1e6 - width / 2, 6e6 - width / 2, 1e6 + width / 2, 6e6 + width / 2));
        // The scale is met from the centre and the drawable, not from the degenerate area, so it
        // holds to 1e-9 and the centre stays put.
        view->scale(50000);
        EXPECT_NEAR(view->scale() / 50000, 1, 1e-9) << width;
        EXPECT_NEAR(view->center().x, 1e6, 1e-3);
    }

    // No pixels, no scale (drawables always have a pixel; the area may not).
    OmbView::GeoArea area = view->getUpdateArea();
    // A copy of the update area, given zero pixels across, answers 0 for both scales rather than
    // dividing by zero.
    area.drawableDim(0, 40);
    EXPECT_EQ(area.scale(), 0);
    EXPECT_EQ(area.nominalScale(), 0);
}

TEST_F(Views, AreaModesOnResize) {
    drawable->size(200, 100);
    OmbRef<OmbView> adjust = viewOf({}, OmbRect(0, 0, 100, 100));
    // The whole rectangle stays visible: the width grows to the drawable's aspect.
    EXPECT_EQ(adjust->area(), OmbRect(-50, 0, 150, 100));
    drawable->size(100, 100);
    // A forced update is needed before the view adapts to the new drawable size.
    adjust->update(true);
    EXPECT_EQ(adjust->area(), OmbRect(-50, -50, 150, 150)) << "centre and width kept, height follows";

    // Exact keeps 100 x 40 even though the drawable is 300 x 100, so the map is stretched.
    OmbRef<OmbView> exact = viewOf({}, OmbRect(0, 0, 100, 40), OmbViewAreaMode::Exact);
    drawable->size(300, 100);
    exact->update(true);
    EXPECT_EQ(exact->area(), OmbRect(0, 0, 100, 40));
    exact->width(50);
    // Halving the width from 100 to 50 about the centre (50, 20) gives 25..75 and a height of 20,
    // so 10..30.
    EXPECT_EQ(exact->area(), OmbRect(25, 10, 75, 30)) << "the height scales with the width";
    const double nan = std::nan(""), inf = INFINITY;
    exact->width(inf);
    exact->center(OmbPoint(nan, 0));
    exact->rotation(nan);
    exact->area(OmbRect(0, 0, inf, 1));
    EXPECT_EQ(exact->area(), OmbRect(25, 10, 75, 30)) << "values that are not finite are ignored";
    EXPECT_EQ(exact->rotation(), 0);

    // Pixels map both ways, y down; a rotation turns the map about its centre.
    OmbRef<OmbView> plain = viewOf({}, OmbRect(0, 0, 300, 100));
    EXPECT_EQ(plain->crsToPixel(0, 100), OmbPoint(0, 0));
    EXPECT_EQ(plain->pixelToCrs(150, 50), OmbPoint(150, 50));
    EXPECT_EQ(plain->groundAt(OmbPoint(150, 50)), OmbPoint(150, 50));
    EXPECT_TRUE(std::isnan(plain->elevation(OmbPoint(150, 50)))) << "a 2D view knows no heights";
    plain->rotation(90);
    // The top middle of the area lies 50 units north of the centre; after the turn it sits 50
    // pixels left of the centre pixel (150, 50).
    const OmbPoint p = plain->crsToPixel(150, 100);
    EXPECT_NEAR(p.x, 100, 1e-9) << "north points left after a quarter turn counter-clockwise";
    EXPECT_NEAR(p.y, 50, 1e-9);
    // Turned a quarter, the 300 unit width now runs up and down the screen.
    EXPECT_NEAR(plain->getUpdateArea().bounds().height(), 300, 1e-9);
}

TEST_F(Views, PendingScaleAndStartPositions) {
    // Built with a scale before the drawable has its size: the first update
    // applies the scale again.
    drawable->size(1, 1);
    OmbViewParams params;
    params.crs = OmbCrs::wgs84MercatorWeb();
    params.center = OmbPoint(1e6, 6e6);
    params.scale = 25000;
    OmbRef<OmbView> view(new OmbView(params, drawable));
    drawable->size(400, 300);
    view->update(true);
    EXPECT_NEAR(view->scale() / 25000, 1, 1e-9);
    EXPECT_EQ(view->center(), OmbPoint(1e6, 6e6));

    // ExtentOfData drops the pending scale and shows all the data.
    OmbViewParams extent = params;
    // The copy still carries scale 25000, which ExtentOfData must ignore.
    extent.crs = OmbCrs::wgs84LongLat();
    extent.startPosition = OmbViewStartPosition::ExtentOfData;
    extent.layers = {layerOf(squares({{2, 2}, {6, 8}}))};
    OmbRef<OmbView> all(new OmbView(extent, drawable));
    all->update(true);
    EXPECT_TRUE(all->area().covers(OmbRect(2, 2, 7, 9)));
    // The data spans 2..7 by 2..9; its 5:7 shape is narrower than the 4:3 drawable, so the height
    // of 7 fits and the width grows.
    EXPECT_NEAR(all->area().height(), 7, 1e-9);

    // CenterOfData keeps the size.
    extent.startPosition = OmbViewStartPosition::CenterOfData;
    // With no scale, the width of 2 sets the size.
    extent.scale = 0;
    extent.width = 2;
    // A fresh layer, since the first one still belongs to the view all.
    extent.layers = {layerOf(squares({{2, 2}, {6, 8}}))};
    OmbRef<OmbView> centred(new OmbView(extent, drawable));
    centred->update(true);
    // The centre of the data bounds 2..7 by 2..9.
    EXPECT_EQ(centred->center(), OmbPoint(4.5, 5.5));
    EXPECT_NEAR(centred->width(), 2, 1e-12);
}

TEST_F(Views, EventsOfAnUpdateInOrder) {
    OmbRef<OmbView> view = viewOf({layerOf(squares({{2, 2}}))}, OmbRect(0, 0, 10, 10));
    OmbView::updatingEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { logEvent("updating"); };
    OmbView::busyEvent.slots[0] = [](OmbView*, const OmbBusyEventArgs& a) {
        logEvent(a.busyObjects()->size() ? "busy(1)" : "busy");
    };
    OmbView::customDrawBackgroundEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { logEvent("background"); };
    OmbView::customDrawEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { logEvent("custom"); };
    OmbView::updatedEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { logEvent("updated"); };
    OmbView::idleEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { logEvent("idle"); };
    OmbView::areaChangedEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { logEvent("area"); };
    OmbView::dataReadyEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { logEvent("ready"); };
    eventLog.clear();
    view->update(true);
    // The first update reports the area before anything else, because the view has not announced
    // it yet; busy comes with no objects.
    EXPECT_EQ(eventLog, "area updating busy background custom updated idle");
    // The unit square at (2, 2) covers pixels 20..30 across and 70..80 down.
    EXPECT_EQ(at(25, 75), black);

    eventLog.clear();
    view->update(true);
    EXPECT_EQ(eventLog, "updating busy background custom updated idle") << "no area change this time";

    // Objects still loading are reported at the end; data arriving later
    // raises data ready, unless the view is gone.
    eventLog.clear();
    // A busy object plus a new centre: the area is announced again, and the closing busy report
    // lists the object where idle came before.
    view->progressiveUpdateHandler().addBusyObject(OmbRef<OmbEngineObject>(new OmbAttributeSet));
    view->center(OmbPoint(5, 6));
    view->update(true);
    EXPECT_EQ(eventLog, "area updating busy background custom updated busy(1)");
    eventLog.clear();
    // dataReady is raised from the thread that calls sendDataReady, so the log is complete once
    // join returns.
    std::thread([&] { view->progressiveUpdateHandler().sendDataReady(); }).join();
    EXPECT_EQ(eventLog, "ready");
}

namespace {

// A tool that counts what the view tells it.
class CountingTool : public OmbTool {
public:
    int areas = 0, draws = 0;
    void onNewGeoRect(OmbView&) override { ++areas; }
    void onCustomDraw(OmbView&, OmbDrawable& drawable) override {
        ++draws;
        // The diagonal from (0, 0) to (10, 10) in map units crosses the middle pixel (50, 50).
        drawable.drawLine(OmbPointArray{{0, 0}, {10, 10}}, false, OmbPen());
    }
};

}  // namespace

TEST_F(Views, ToolsAndLayerOwnership) {
    OmbRef<OmbOrdinaryLayer> layer = layerOf(squares({{2, 2}}));
    OmbRef<OmbView> view = viewOf({layer}, OmbRect(0, 0, 10, 10));
    OmbRef<CountingTool> tool(new CountingTool);
    view->tool(tool);
    view->update(true);
    view->update(true);
    // The area is the same for both updates, so onNewGeoRect runs only on the first.
    EXPECT_EQ(tool->areas, 1) << "told once of the new area";
    EXPECT_EQ(tool->draws, 2);
    EXPECT_NE(at(50, 50), white) << "the tool drew on top, in map units";
    tool.reset();
    view->update(true);  // a tool that is gone is not called

    // A layer belongs to one view.
    EXPECT_THROW(viewOf({layer}, OmbRect(0, 0, 10, 10)), OmbXSharingViolation);
    // Dropping the last reference to the view releases its layers.
    view = nullptr;
    EXPECT_NO_THROW(viewOf({layer}, OmbRect(0, 0, 10, 10))) << "free again once its view is gone";
}

TEST_F(Views, UpdateEntryPoints) {
    OmbRef<OmbMemoryDataSet> data;
    OmbRef<OmbView> view =
        viewOf({layerOf(squares({{2, 2}}, "black", OmbCrs::wgs84LongLat(), &data))}, OmbRect(0, 0, 10, 10));
    OmbView::updatedEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { logEvent("updated"); };

    // With an invalidate function, an update that is not forced only asks
    // the application to paint.
    static int invalidated = 0;
    drawable->registerInvalidateFunc([](void*, void*, int, int, int, int) { ++invalidated; }, nullptr, nullptr);
    eventLog.clear();
    // The update is not forced, so only the invalidate function runs and no updated event is
    // raised.
    view->update(false);
    EXPECT_EQ(invalidated, 1);
    EXPECT_EQ(eventLog, "");
    view->update(true);
    EXPECT_EQ(eventLog, "updated");

    // A pixel rectangle redraws only itself, even where features reach
    // beyond it.
    OmbRef<OmbMemoryDataSet> wide;
    // A second view on the same drawable. Its squares at (4, 4) and (5, 4) cover pixels 40..60
    // across and 50..60 down.
    OmbRef<OmbView> across =
        viewOf({layerOf(squares({{4, 4}, {5, 4}}, "black", OmbCrs::wgs84LongLat(), &wide))}, OmbRect(0, 0, 10, 10));
    across->update(true);
    // The ids are gathered first and removed only after the query has been read to its end.
    std::vector<OmbId> old;
    const OmbRef<OmbQueryResult> all = wide->query(nullptr, OmbRect(0, 0, 10, 10), {});
    while (const OmbRef<OmbFeature> f = all->getNext()) old.push_back(f->id());
    for (const OmbId& id : old) wide->remove(id);
    // The new 3..7 by 6..7 rectangle covers pixels 30..70 across and 30..40 down; the left-half
    // update below cuts it at pixel 50.
    wide->insert(OmbRef<OmbFeature>(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(3, 6, 7, 7))), OmbCrs::wgs84LongLat())));
    across->update(0, 0, 50, 100, true);
    EXPECT_EQ(at(35, 35), black) << "the new square's left part";
    EXPECT_EQ(at(65, 35), white) << "its right part waits for its own update";
    EXPECT_EQ(at(55, 55), black) << "the old squares stay outside the rectangle";
    EXPECT_EQ(at(45, 55), white) << "and are gone inside it";
    // Redraws the first view over what across left in the shared drawable, so the next checks
    // start from its picture.
    view->update(true);

    // A square added on the right shows after the right half is redrawn,
    // not after the left.
    data->insert(OmbRef<OmbFeature>(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(7, 2, 8, 3))), OmbCrs::wgs84LongLat())));
    view->update(0, 0, 50, 100, true);
    EXPECT_EQ(at(75, 75), white);
    EXPECT_EQ(at(25, 75), black) << "the left half drawn again";
    view->update(50, 0, 100, 100, true);
    EXPECT_EQ(at(75, 75), black);
    // Rectangles off the drawable or not finite draw nothing.
    eventLog.clear();
    for (const OmbRect& r :
         {OmbRect(200, 200, 300, 300), OmbRect(std::nan(""), 0, 10, 10), OmbRect(0, 0, 1e308, 1e308)})
        view->update(r, true);
    EXPECT_EQ(eventLog, "updated") << "only the one that reaches the drawable, clipped to it";
    // A hit test rectangle with a NaN corner finds nothing.
    EXPECT_TRUE(view->whatsIn(OmbRect(-1e308, -1e308, std::nan(""), 5)).empty());

    // Disabled updates draw nothing.
    view->updateEnabled(false);
    eventLog.clear();
    view->update(true);
    EXPECT_EQ(eventLog, "");

    // External updates belong to external drawables.
    EXPECT_EQ(errorOf([&] { view->externalUpdate(true); }),
              "View Map: ExternalUpdate() can only be called for a view with an ExternalDrawable.");
    // 20 x 20 pixels of 4 bytes each; the stride of 80 bytes is one row.
    std::vector<std::uint8_t> pixels(20 * 20 * 4);
    OmbPixelBuffer buffer;
    buffer.data = pixels.data();
    buffer.width = buffer.height = 20;
    buffer.stride = 80;
    OmbRef<OmbExternalDrawable> external(new OmbExternalDrawable(buffer));
    view->drawable(external);
    // Updates were disabled above and must be enabled again before the next checks.
    view->updateEnabled(true);
    OmbView::externalUpdateNeededEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { logEvent("external"); };
    eventLog.clear();
    view->update(true);
    // On an external drawable, update only asks the application, through externalUpdateNeeded, to
    // call externalUpdate.
    EXPECT_EQ(eventLog, "external");
    view->externalUpdate(true);
    // externalUpdate does the drawing and raises updated.
    EXPECT_EQ(eventLog, "external updated");
}

namespace {

// A layer that holds its update until released.
class HeldLayer : public OmbOrdinaryLayer {
public:
    std::promise<void> entered;
    std::promise<void> release;

protected:
    void doUpdate(const UpdateInfo& info) override {
        entered.set_value();
        // Blocks the updating thread inside the view's update until the test sets release.
        release.get_future().wait();
        OmbOrdinaryLayer::doUpdate(info);
    }
};

}  // namespace

TEST_F(Views, AnUpdateAskedForWhileOneRunsIsDropped) {
    OmbRef<HeldLayer> held(new HeldLayer);
    held->input(squares({{2, 2}}));
    OmbRef<OmbView> view = viewOf({held}, OmbRect(0, 0, 10, 10));
    OmbView::updatedEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { logEvent("updated"); };
    eventLog.clear();
    std::thread first([&] { view->update(true); });
    // From here the first update is known to be running inside the layer.
    held->entered.get_future().wait();
    view->update(true);  // returns at once
    EXPECT_EQ(eventLog, "");
    held->release.set_value();
    first.join();
    // Only the first update ran to its end.
    EXPECT_EQ(eventLog, "updated");
}

TEST_F(Views, HitTestsAndSelection) {
    // A selectable layer of black squares under a blue one covering the first.
    OmbRef<OmbMemoryDataSet> data;
    OmbRef<OmbOperator> below = squares({{2, 2}, {6, 6}}, "black", OmbCrs::wgs84LongLat(), &data);
    // Red visualizer that the render operator uses for selected features.
    OmbRef<OmbPolygonVis> selected(new OmbPolygonVis);
    selected->color(
        OmbRef<OmbAttributeVariable<OmbColor>>(new OmbDirectAttributeVariable<OmbColor>(OmbColor(255, 0, 0))));
    static_cast<OmbRenderOp&>(*below).selectionVisualizers()->add(selected);
    // The blue square on top covers the first black one exactly.
    OmbRef<OmbOrdinaryLayer> bottom = layerOf(below, "Bottom"), top = layerOf(squares({{2, 2}}, "blue"), "Top");
    bottom->selectable(true);
    top->selectable(true);
    OmbRef<OmbView> view = viewOf({bottom, top}, OmbRect(0, 0, 10, 10));
    view->update(true);
    EXPECT_EQ(at(25, 75), OmbColor(0, 0, 255));

    // Topmost first.
    const std::vector<OmbRef<OmbPresentationObject>> hits = view->whatsAt(25, 75, 2);
    ASSERT_EQ(hits.size(), 2u);
    // The id of the black square at (2, 2), found by querying its data set at its own rectangle.
    const OmbId first = data->query(nullptr, OmbRect(2, 2, 3, 3), {})->getNext()->id();
    EXPECT_NE(hits[0]->feature()->id(), first) << "the blue square lies on top";
    EXPECT_EQ(hits[1]->feature()->id(), first);
    // Pixels 40..50 both ways are map x 4..5 and y 5..6, between the squares.
    EXPECT_TRUE(view->whatsIn(40, 40, 50, 50).empty());
    EXPECT_EQ(at(25, 75), OmbColor(0, 0, 255)) << "hit tests draw nothing";

    // The selected square is drawn again, over everything.
    static int changes = 0;
    // Counted on a static because the slot holds a lambda without captures.
    OmbView::selectionChangedEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { ++changes; };
    view->select(first, OmbSelectMode::Replace);
    view->update(true);
    EXPECT_EQ(at(25, 75), OmbColor(255, 0, 0));
    EXPECT_EQ(at(65, 35), black) << "the other square is not selected";
    // Adds the id that is already selected.
    view->select(hits[1]->feature()->id(), OmbSelectMode::Add);
    EXPECT_EQ(view->getSelectedIds().size(), 1u) << "ids are selected once";
    view->deselectAll();
    view->update(true);
    EXPECT_EQ(at(25, 75), OmbColor(0, 0, 255));
    // Three calls, three events, including the Add that left the selection unchanged.
    EXPECT_EQ(changes, 3);
}

TEST_F(Views, ChangingTheCrsKeepsTheGroundSize) {
    OmbRef<OmbView> view = viewOf({}, OmbRect(9.5, 49.5, 10.5, 50.5));
    // Ground width in metres: the width in degrees times the metres per degree at the centre.
    const double groundWidth = view->width() * OmbCrs::wgs84LongLat()->metersX(view->center());
    // Setting the system already in use gives a ratio of 1.
    EXPECT_EQ(view->crs(OmbCrs::wgs84LongLat()), 1);
    const double ratio = view->crs(OmbCrs::wgs84MercatorWeb());
    OmbPoint c = view->center();
    // The new width in Web Mercator units, times its metres per unit at the new centre, is the
    // same ground width.
    EXPECT_NEAR(view->width() * OmbCrs::wgs84MercatorWeb()->metersX(c), groundWidth, groundWidth * 1e-9);
    OmbCrs::wgs84MercatorWeb()->unproject(c);
    EXPECT_NEAR(c.x, 10, 1e-9);
    EXPECT_NEAR(c.y, 50, 1e-9);
    EXPECT_GT(ratio, 0);
    // A null system is refused rather than applied.
    EXPECT_THROW(view->crs(OmbRef<OmbCrs>()), OmbXArgument);
}

TEST_F(Views, PanningAcrossTheAntimeridian) {
    // Squares just west and just east of 180 degrees.
    const auto layers = [] { return std::vector<OmbRef<OmbLayer>>{layerOf(squares({{179, 0}, {-180, 0}}))}; };
    // Long/lat: the area runs from 175 to 185 degrees east.
    OmbRef<OmbView> lola = viewOf(layers(), OmbRect(175, -5, 185, 5));
    lola->update(true);
    EXPECT_EQ(at(45, 45), black) << "179..180 east";
    EXPECT_EQ(at(55, 45), black) << "180..179 west, drawn at 180..181";
    // The area reaches past 180 degrees, so the view draws in a recentred system.
    EXPECT_NE(lola->recenteredCrs(), lola->crs());
    // The area becomes 165..175, inside the world.
    lola->center(OmbPoint(170, 0));
    lola->update(true);
    EXPECT_EQ(lola->recenteredCrs(), lola->crs()) << "back inside the world";

    // Web Mercator, panned to the west across the border.
    drawable->clear();
    OmbViewParams params;
    params.crs = OmbCrs::wgs84MercatorWeb();
    // east is the x of 180 degrees in Web Mercator; degree is one degree of longitude in those
    // metres along the equator.
    const double east = 20037508.342789244, degree = east / 180;
    // The area spans -185..-175 degrees of longitude, so -180 falls on pixel 50.
    params.area = OmbRect(-east - 5 * degree, -5 * degree, -east + 5 * degree, 5 * degree);
    params.layers = layers();
    OmbRef<OmbView> mercator(new OmbView(params, drawable));
    mercator->update(true);
    EXPECT_EQ(at(45, 45), black) << "179..180 east, drawn west of -180";
    EXPECT_EQ(at(55, 45), black);
    // Pixels 35 and 65 are 1.5 degrees beyond the squares on either side, where nothing lies.
    EXPECT_EQ(at(35, 45), white);
    EXPECT_EQ(at(65, 45), white);
}

TEST_F(Views, ViewElementsOfConfigurationFiles) {
    TempDir dir;
    // Map has an explicit Crs, rotation and Exact area; Scaled has only a centre and a scale and
    // relies on the defaults.
    const std::string file = dir.write("map.px", R"(<Configuration Namespace="Test">
  <View Name="Map" Public="true" Area="0,0,20,10" AreaMode="Exact" Rotation="10" RenderingHint="MovingMap"
        StartPosition="Manual" PartialUpdateEnabled="false" Crs="{ResourceReference Predefined=true, Value=Crs.Wgs84LongLat}">
    <View.Drawable><BitmapDrawable Width="200" Height="50" Background="#102030"/></View.Drawable>
    <View.SunPosition><SunPosition Azimuth="200" Elevation="30"/></View.SunPosition>
  </View>
  <View Name="Scaled" Public="true" Center="1000000,6000000" Scale="50000">
    <View.Drawable><BitmapDrawable Width="300" Height="200"/></View.Drawable>
  </View>
</Configuration>)");
    OmbRef<OmbConfiguration> configuration(new OmbConfiguration(OmbString(file), OmbDataSetInitialization::Immediate));
    auto* map = dynamic_cast<OmbView*>(configuration->getPublicObject(OmbString("Test.Map")).get());
    ASSERT_TRUE(map);
    // Exact keeps 0..20 by 0..10 although the 200 x 50 drawable is 4:1.
    EXPECT_EQ(map->area(), OmbRect(0, 0, 20, 10));
    EXPECT_EQ(map->rotation(), 10);
    EXPECT_EQ(map->renderingHint(), OmbRenderingHint::MovingMap);
    EXPECT_FALSE(map->partialUpdateEnabled());
    EXPECT_TRUE(map->drawable()->fullRedraw());
    EXPECT_EQ(map->sunPosition()->azimuth(), 200);
    auto* scaled = dynamic_cast<OmbView*>(configuration->getPublicObject(OmbString("Test.Scaled")).get());
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->crs(), OmbCrs::wgs84MercatorWeb()) << "the default system";
    EXPECT_NEAR(scaled->scale() / 50000, 1, 1e-9);

    // Saved and read again: the same area.
    configuration->savePublicObjects(OmbString((dir / "again.px").string()));
    OmbRef<OmbConfiguration> again(
        new OmbConfiguration(OmbString((dir / "again.px").string()), OmbDataSetInitialization::Immediate));
    // The name is built from the saved file's default namespace.
    auto* reread = dynamic_cast<OmbView*>(again->getPublicObject(again->defaultNamespace() + ".Scaled").get());
    ASSERT_TRUE(reread);
    // Only the corners are compared, and within 1e-6, since the area goes through text and back.
    for (const auto& [a, b] :
         {std::pair{reread->area().xmin, scaled->area().xmin}, std::pair{reread->area().ymax, scaled->area().ymax}})
        EXPECT_NEAR(a, b, 1e-6);

    // A malformed area names the property.
    const std::string broken =
        dir.write("broken.px", R"(<Configuration Namespace="B"><View Area="0,0,1"/></Configuration>)");
    EXPECT_EQ(placedErrorOf([&] { OmbConfiguration c(OmbString(broken), OmbDataSetInitialization::Immediate); }),
              broken + ": Illegal argument: Area: \"0,0,1\" is not 4 numbers separated by commas Row 1, Column 30.");
}

TEST_F(Views, MemoryDiagnosticsGoToTheNamedFile) {
    TempDir dir;
    const std::string log = (dir / "memory.log").string();
    // The runtime is restarted so that init sees the variable; it is removed again right after
    // init, so later runtimes start without it.
    OmbRuntime::shutdown();
    setenv("OMBRAVEL_ENGINE_MEMORY_FRAGMENTATION_LOG", log.c_str(), 1);
    OmbRuntime::init();
    unsetenv("OMBRAVEL_ENGINE_MEMORY_FRAGMENTATION_LOG");
    // The drawable from SetUp was made under the runtime shut down above, so a new one is made.
    drawable = OmbDrawableHandler::createBitmapDrawable(100, 100, OmbRenderer::Software);
    OmbRef<OmbView> view = viewOf({}, OmbRect(0, 0, 1, 1));
    view->update(true);
    view->update(true);  // within ten seconds: not again
    std::ifstream in(log);
    std::stringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    EXPECT_NE(text.find("]: Largest free address ranges (MB): "), std::string::npos) << text;
    EXPECT_NE(text.find("]: Largest reserved address ranges (MB): "), std::string::npos);
    // Two lines in all: free and reserved ranges from the first update, and nothing from the
    // second.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}
