// Update regions on a real view over a memory data set: which places are
// redrawn, how often, and that a partial redraw leaves the same pixels as a
// full one.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <limits>

#include "../runtimescope.h"
#include "squares.h"

namespace {

// Counts the view's updated events; at file scope so the capture-free handler can reach it, and
// reset to 0 by the fixture and the tests.
int redraws = 0;

class UpdateRegions : public RuntimeScope {
protected:
    void SetUp() override {
        RuntimeScope::SetUp();
        drawable = OmbDrawableHandler::createBitmapDrawable(100, 100, OmbRenderer::Software);
        OmbViewParams params;
        params.crs = OmbCrs::wgs84LongLat();
        params.area = OmbRect(0, 0, 10, 10);
        // squares fills data with its memory data set, so tests can query, move and remove the
        // squares later.
        params.layers = {layerOf(squares({{2, 2}, {6, 6}}, "black", OmbCrs::wgs84LongLat(), &data))};
        view = OmbRef<OmbView>(new OmbView(params, drawable));
        // The first full draw happens before the count is reset, so it is not counted.
        view->update(true);
        redraws = 0;
        // Takes slot 0 of the view's updated event; TearDown clears it so no other test is
        // counted.
        OmbView::updatedEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { ++redraws; };
    }
    void TearDown() override {
        // The slot is cleared before the view is let go, so nothing counts during teardown.
        OmbView::updatedEvent.slots[0] = nullptr;
        view = nullptr;
        RuntimeScope::TearDown();
    }
    // A region with rectangles of the data set (long/lat).
    OmbRef<OmbUpdateRegion> regionOf(const std::vector<OmbRect>& rects) const {
        OmbRef<OmbUpdateRegion> region(new OmbUpdateRegion);
        // Each rectangle is added with a feature of data, which ties it to the data set the view's
        // layer draws.
        OmbRef<OmbFeature> any = data->query(nullptr, OmbRect(0, 0, 10, 10), {})->getNext();
        for (const OmbRect& r : rects) region->addBounds(any, r);
        return region;
    }

    OmbRef<OmbMemoryDataSet> data;
    OmbRef<OmbBitmapDrawable> drawable;
    OmbRef<OmbView> view;
};

}  // namespace

TEST(ClusterRectangles, TouchingJoinDisjointStay) {
    using R = OmbIntRect;
    // The rectangles hold their last pixel, so 0 to 9 and 10 to 19 share an edge and join, while
    // 11 leaves pixel 10 between them and both stay; empty rectangles are dropped.
    EXPECT_EQ(OmbUpdateRegion::clusterRectangles({R{0, 0, 9, 9}, R{5, 5, 20, 20}}), (std::vector<R>{R{0, 0, 20, 20}}));
    EXPECT_EQ(OmbUpdateRegion::clusterRectangles({R{0, 0, 9, 9}, R{10, 0, 19, 9}}), (std::vector<R>{R{0, 0, 19, 9}}))
        << "sharing an edge";
    EXPECT_EQ(OmbUpdateRegion::clusterRectangles({R{0, 0, 9, 9}, R{11, 0, 19, 9}}),
              (std::vector<R>{R{0, 0, 9, 9}, R{11, 0, 19, 9}}));
    EXPECT_EQ(OmbUpdateRegion::clusterRectangles({R{0, 0, 9, 9}, R{}, R{30, 30, 31, 31}, R{8, 8, 12, 12}}),
              (std::vector<R>{R{0, 0, 12, 12}, R{30, 30, 31, 31}}))
        << "empty rectangles are dropped";
}

TEST_F(UpdateRegions, OverlappingRectanglesOneRedrawDisjointTwoOutsideNone) {
    // Overlapping rectangles give one redraw; 2 to 3 and 6 to 7 lie apart and give two.
    view->update(regionOf({OmbRect(2, 2, 3, 3), OmbRect(2.5, 2.5, 4, 4)}), true);
    EXPECT_EQ(redraws, 1);
    redraws = 0;
    view->update(regionOf({OmbRect(2, 2, 3, 3), OmbRect(6, 6, 7, 7)}), true);
    EXPECT_EQ(redraws, 2);
    redraws = 0;
    // A place outside the view's area of 0 to 10 causes no redraw.
    view->update(regionOf({OmbRect(20, 20, 21, 21)}), true);
    EXPECT_EQ(redraws, 0) << "outside the view";
    view->update(OmbRef<OmbUpdateRegion>(new OmbUpdateRegion), true);
    EXPECT_EQ(redraws, 0) << "an empty region";
    // An infinite right edge is cut at the view's edge, so one redraw still happens.
    view->update(regionOf({OmbRect(5, 5, std::numeric_limits<double>::infinity(), 6)}), true);
    EXPECT_EQ(redraws, 1) << "a place without end is redrawn where it is on the view, not lost";
}

TEST_F(UpdateRegions, DataSetsThatAreGoneOrNotDrawnArePassedOver) {
    // Created outside the block so the region outlives the other data set and its feature.
    OmbRef<OmbUpdateRegion> region(new OmbUpdateRegion);
    {
        OmbRef<OmbMemoryDataSet> other(new OmbMemoryDataSet);
        OmbRef<OmbFeature> f(
            new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(2, 2, 3, 3))), other->crs()));
        other->insert(f);
        // With only a feature, the feature's own bounds are added.
        region->addBounds(f);
        view->update(region, true);
        EXPECT_EQ(redraws, 0) << "no layer draws it";
    }
    // The other data set is gone by now; the region still names it and is passed over.
    view->update(region, true);
    EXPECT_EQ(redraws, 0) << "it no longer exists";
}

TEST_F(UpdateRegions, APartialRedrawLeavesTheSamePixelsAsAFullOne) {
    // A square moves: its old and new places are redrawn.
    OmbRef<OmbFeature> moving = data->query(nullptr, OmbRect(2, 2, 3, 3), {})->getNext();
    OmbRef<OmbUpdateRegion> region(new OmbUpdateRegion);
    // Its old place goes into the region before it is removed, so that place is cleared.
    region->addBounds(moving);
    data->remove(moving->id());
    OmbRef<OmbFeature> moved(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(2.25, 3, 3.25, 4))), data->crs()));
    data->insert(moved);
    region->addBounds(moved);
    view->update(region, true);
    EXPECT_EQ(redraws, 1) << "the two places touch: one redraw";
    const OmbImage partial = drawable->getRaster();

    // A full redraw gives the pixels the partial one must match.
    view->update(true);
    EXPECT_TRUE(partial.pixels == drawable->getRaster().pixels);
    // Pixel (25, 75) is the old square's centre (2.5, 2.5), outside the moved square's 3 to 4 in
    // y.
    EXPECT_EQ(partial.pixel(25, 75), OmbColor(255, 255, 255)) << "the old place is cleared";
}

namespace {

// A point labelled far to its right, in a layer without margins: only the
// presentation tells how far the redraw of a change must reach.
class LabelledPoints : public RuntimeScope {
protected:
    // Area 20 × 10 on 200 × 100 pixels gives 10 pixels a unit, so a point at y 5 is row 50 and at
    // y 1.5 row 85.
    void SetUp() override {
        RuntimeScope::SetUp();
        data = OmbRef<OmbMemoryDataSet>(new OmbMemoryDataSet);
        OmbRef<OmbTextVis> label(new OmbTextVis);
        label->text = OmbRef<OmbAttributeVariable<OmbString>>(
            new OmbDirectAttributeVariable<OmbString>(OmbString("A label that reaches far")));
        OmbRef<OmbRenderOp> render(new OmbRenderOp);
        render->input(OmbRef<OmbOperator>(new OmbProjectOp(OmbRef<OmbOperator>(new OmbReadOp(data)))));
        render->visualizers()->add(label);
        drawable = OmbDrawableHandler::createBitmapDrawable(200, 100, OmbRenderer::Software);
        OmbViewParams params;
        params.crs = OmbCrs::wgs84LongLat();
        params.area = OmbRect(0, 0, 20, 10);
        params.layers = {layerOf(render, "Labels")};
        view = OmbRef<OmbView>(new OmbView(params, drawable));
        // The collector records the data set's changes, and take hands them to the view as an
        // update region.
        changes = OmbRef<OmbChangeCollector>(new OmbChangeCollector);
        changes->watch(data);
        view->update(true);
    }
    void TearDown() override {
        view = nullptr;
        RuntimeScope::TearDown();
    }
    OmbRef<OmbFeature> point(double x, double y) const {
        return OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(x, y)), data->crs()));
    }
    // Redraws what the data set reported; the pixels must be those of a
    // full redraw.
    void expectPartialEqualsFull(const char* step) {
        // Stops the step when the data set reported nothing, since an empty region would prove
        // nothing.
        ASSERT_FALSE(changes->empty()) << step;
        // take empties the collector, which the next line checks.
        view->update(changes->take(), true);
        EXPECT_TRUE(changes->empty());
        const OmbImage partial = drawable->getRaster();
        view->update(true);
        EXPECT_TRUE(partial.pixels == drawable->getRaster().pixels) << step;
    }
    // True when any pixel in row y is other than white.
    bool inkInRow(int y) const {
        const OmbImage image = drawable->getRaster();
        for (int x = 0; x < image.width; ++x)
            if (image.pixel(x, y) != OmbColor(255, 255, 255)) return true;
        return false;
    }

    OmbRef<OmbMemoryDataSet> data;
    OmbRef<OmbBitmapDrawable> drawable;
    OmbRef<OmbView> view;
    OmbRef<OmbChangeCollector> changes;
};

}  // namespace

TEST_F(LabelledPoints, InsertedMovedAndRemovedFeaturesRedrawTheirWholePresentation) {
    const OmbId id = data->insert(point(2, 5));
    expectPartialEqualsFull("inserted");
    ASSERT_TRUE(inkInRow(50)) << "the label is drawn";

    {
        // Moved in place under the data set's lock, then reported.
        const OmbMemoryDataSetGuard guard(data);
        data->getFeature(id)->asPoint()->point(OmbPoint(2, 1.5));
        data->fireFeatureChanged(data->getFeature(id));
    }
    expectPartialEqualsFull("moved");
    EXPECT_FALSE(inkInRow(50)) << "the label left its old place";

    data->remove(id);
    expectPartialEqualsFull("removed");
    EXPECT_FALSE(inkInRow(85));

    // After unwatch, inserts are no longer collected.
    changes->unwatch(data);
    data->insert(point(2, 5));
    EXPECT_TRUE(changes->empty()) << "no longer watched";
}

TEST_F(UpdateRegions, ScreenDataSetsAreRedrawnWhereTheirPixelsAre) {
    OmbRef<OmbMemoryDataSet> marks;
    OmbRef<OmbScreenLayer> screen(new OmbScreenLayer);
    // Red squares at pixels 10 and 80 in screen coordinates; marks receives their data set.
    screen->input(squares({{10, 10}, {80, 80}}, "red", OmbCrs::screenCoordinateSystem(), &marks));
    view->layers()->add(screen);
    view->update(true);
    OmbRef<OmbChangeCollector> changes(new OmbChangeCollector);
    changes->watch(marks);
    // The mark at pixel 10, replaced below by one at pixels 40 to 45.
    const OmbRef<OmbFeature> first = marks->query(nullptr, OmbRect(0, 0, 20, 20), {})->getNext();
    marks->remove(first->id());
    marks->insert(OmbRef<OmbFeature>(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(40, 10, 45, 15))), marks->crs())));

    redraws = 0;
    view->update(changes->take(), true);
    // The old place at 10 to 11 and the new one at 40 to 45 lie apart, so two redraws.
    EXPECT_EQ(redraws, 2) << "the old and the new place, apart";
    const OmbImage partial = drawable->getRaster();
    EXPECT_EQ(partial.pixel(10, 10), OmbColor(255, 255, 255)) << "the old mark is cleared";
    view->update(true);
    EXPECT_TRUE(partial.pixels == drawable->getRaster().pixels);
}

TEST(ChangeCollectors, NeedAFreeEventSlot) {
    auto& slots = OmbMemoryDataSet::featureChangedEvent.slots;
    // A copy of the slots, written back at the end.
    const auto saved = std::to_array(slots);
    const auto ignore = [](OmbMemoryDataSet*, const OmbMemoryDataSetEventArgs&) {};
    // The process's collector handler holds a slot once one was made; the
    // application takes all three here.
    for (auto& slot : slots) slot = ignore;
    EXPECT_THROW(OmbChangeCollector(), OmbXInvalidOperation);
    // Restores the slots, so handlers held before the test are back for later tests.
    std::copy(saved.begin(), saved.end(), slots);
}
