// Update regions on a real view over a memory data set: which places are
// redrawn, how often, and that a partial redraw leaves the same pixels as a
// full one.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include "../runtimescope.h"
#include "squares.h"

namespace {

int redraws = 0;

class UpdateRegions : public RuntimeScope {
protected:
    void SetUp() override {
        RuntimeScope::SetUp();
        drawable = OmbDrawableHandler::createBitmapDrawable(100, 100, OmbRenderer::Software);
        OmbViewParams params;
        params.crs = OmbCrs::wgs84LongLat();
        params.area = OmbRect(0, 0, 10, 10);
        params.layers = {layerOf(squares({{2, 2}, {6, 6}}, "black", OmbCrs::wgs84LongLat(), &data))};
        view = OmbRef<OmbView>(new OmbView(params, drawable));
        view->update(true);
        redraws = 0;
        OmbView::updatedEvent.slots[0] = [](OmbView*, const OmbNoEventArgs&) { ++redraws; };
    }
    void TearDown() override {
        OmbView::updatedEvent.slots[0] = nullptr;
        view = nullptr;
        RuntimeScope::TearDown();
    }
    // A region with rectangles of the data set (long/lat).
    OmbRef<OmbUpdateRegion> regionOf(const std::vector<OmbRect>& rects) const {
        OmbRef<OmbUpdateRegion> region(new OmbUpdateRegion);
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
    view->update(regionOf({OmbRect(2, 2, 3, 3), OmbRect(2.5, 2.5, 4, 4)}), true);
    EXPECT_EQ(redraws, 1);
    redraws = 0;
    view->update(regionOf({OmbRect(2, 2, 3, 3), OmbRect(6, 6, 7, 7)}), true);
    EXPECT_EQ(redraws, 2);
    redraws = 0;
    view->update(regionOf({OmbRect(20, 20, 21, 21)}), true);
    EXPECT_EQ(redraws, 0) << "outside the view";
    view->update(OmbRef<OmbUpdateRegion>(new OmbUpdateRegion), true);
    EXPECT_EQ(redraws, 0) << "an empty region";
}

TEST_F(UpdateRegions, DataSetsThatAreGoneOrNotDrawnArePassedOver) {
    OmbRef<OmbUpdateRegion> region(new OmbUpdateRegion);
    {
        OmbRef<OmbMemoryDataSet> other(new OmbMemoryDataSet);
        OmbRef<OmbFeature> f(
            new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(2, 2, 3, 3))), other->crs()));
        other->insert(f);
        region->addBounds(f);
        view->update(region, true);
        EXPECT_EQ(redraws, 0) << "no layer draws it";
    }
    view->update(region, true);
    EXPECT_EQ(redraws, 0) << "it no longer exists";
}

TEST_F(UpdateRegions, APartialRedrawLeavesTheSamePixelsAsAFullOne) {
    // A square moves: its old and new places are redrawn.
    OmbRef<OmbFeature> moving = data->query(nullptr, OmbRect(2, 2, 3, 3), {})->getNext();
    OmbRef<OmbUpdateRegion> region(new OmbUpdateRegion);
    region->addBounds(moving);
    data->remove(moving->id());
    OmbRef<OmbFeature> moved(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(2.25, 3, 3.25, 4))), data->crs()));
    data->insert(moved);
    region->addBounds(moved);
    view->update(region, true);
    EXPECT_EQ(redraws, 1) << "the two places touch: one redraw";
    const OmbImage partial = drawable->getRaster();

    view->update(true);
    EXPECT_TRUE(partial.pixels == drawable->getRaster().pixels);
    EXPECT_EQ(partial.pixel(25, 75), OmbColor(255, 255, 255)) << "the old place is cleared";
}
