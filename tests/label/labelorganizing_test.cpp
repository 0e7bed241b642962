// The label organizing layer in a real view: labels of a memory data set,
// coloured by feature, found on the drawn picture where the organizer put
// them.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include "../errortext.h"
#include "../runtimescope.h"

namespace {

// Builds a variable that reads the named attribute from each feature, so every label can get its
// own value.
template <class T>
OmbRef<OmbAttributeVariable<T>> fromAttribute(const char* key) {
    return OmbRef<OmbAttributeVariable<T>>(new OmbIndirectAttributeVariable<T>(OmbAtoms::atom(OmbString(key))));
}

// Builds a variable with one constant value for all features.
template <class T>
OmbRef<OmbAttributeVariable<T>> fixed(const T& value) {
    return OmbRef<OmbAttributeVariable<T>>(new OmbDirectAttributeVariable<T>(value));
}

// Pixels: 10 a degree, y down; labels start at their point and sit on it.
class OrganizedLabels : public RuntimeScope {
protected:
    // Wires data set, read, project and render with a text visualizer into an ordinary layer
    // inside the organizing layer. The view draws long/lat 0..20 on a 200 x 200 bitmap: 10 pixels
    // a degree.
    void SetUp() override {
        RuntimeScope::SetUp();
        data = OmbRef<OmbMemoryDataSet>(new OmbMemoryDataSet);
        OmbRef<OmbLabelOrganizingSettings> settings(new OmbLabelOrganizingSettings);
        settings->count = fromAttribute<std::int64_t>("count");
        settings->priority = fromAttribute<double>("priority");
        // Both conflict and duplicate removal read the same "removes" attribute, so one flag per
        // feature sets both.
        settings->removeConflicts = fromAttribute<bool>("removes");
        settings->removeDuplicates = fromAttribute<bool>("removes");
        settings->duplicateAttribute = fixed(OmbString("name"));
        // The 20-pixel offsets are what put the ring places 20 pixels above and below the own
        // place.
        settings->dx = settings->dy = fixed(20.0);
        OmbRef<OmbTextVis> text(new OmbTextVis);
        text->text = fromAttribute<OmbString>("name");
        text->color(fromAttribute<OmbColor>("colour"));
        text->labelOrganizingSettings = settings;
        OmbRef<OmbRenderOp> render(new OmbRenderOp(
            OmbRef<OmbOperator>(new OmbProjectOp(OmbRef<OmbOperator>(new OmbReadOp(OmbRef<OmbDataSet>(data.get())))))));
        render->visualizers()->add(text);
        OmbRef<OmbOrdinaryLayer> labels(new OmbOrdinaryLayer);
        labels->input(render);
        organizer = OmbRef<OmbLabelOrganizingLayer>(new OmbLabelOrganizingLayer);
        organizer->layers()->add(labels);
        drawable = OmbDrawableHandler::createBitmapDrawable(200, 200, OmbRenderer::Software);
        OmbViewParams params;
        params.crs = OmbCrs::wgs84LongLat();
        params.area = OmbRect(0, 0, 20, 20);
        params.layers = {organizer};
        view = OmbRef<OmbView>(new OmbView(params, drawable));
    }
    void TearDown() override {
        // The view is released before RuntimeScope::TearDown runs, so it is gone before the
        // runtime scope ends.
        view = nullptr;
        RuntimeScope::TearDown();
    }
    // Adds a point feature in the data set's system carrying every attribute the settings read;
    // the returned id lets a test remove it later.
    OmbId add(double x, double y, const char* name, const char* colour, double priority, std::int64_t count,
              bool removes = true) {
        OmbRef<OmbFeature> f(new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(x, y)), data->crs()));
        const auto set = [&](const char* key, auto value) {
            f->attributes()->set(OmbAtoms::atom(OmbString(key)), value);
        };
        set("name", OmbString(name));
        set("colour", OmbString(colour));
        set("priority", priority);
        set("count", count);
        // Stored with setBool, so the bool variable for "removes" finds a bool value.
        f->attributes()->setBool(OmbAtoms::atom(OmbString("removes")), removes);
        return data->insert(f);
    }
    // Whether text of the colour's dominant channel (0 red, 2 blue) is drawn
    // within the pixel box.
    bool inkIn(int channel, const OmbRect& box) const {
        // Fetches the whole raster each time, so each call sees the latest drawing.
        const OmbImage image = drawable->getRaster();
        for (int y = int(box.ymin); y < int(box.ymax); ++y)
            for (int x = int(box.xmin); x < int(box.xmax); ++x) {
                const OmbColor c = image.pixel(x, y);
                const int value[3] = {c.r, c.g, c.b};
                // The colour's channel must be strong and both green and the other of red and blue
                // weak. Pure red (255, 0, 0) passes for channel 0, while grey or white edge pixels
                // do not.
                if (value[channel] > 150 && value[1] < 120 && value[2 - channel] < 120) return true;
            }
        return false;
    }
    static constexpr int red = 0, blue = 2;
    // Where a label of the point at pixel (100, 100) stands: its own place,
    // and the first two of the ring around it (20 pixels above, below).
    const OmbRect own{100, 86, 160, 101}, above{100, 66, 160, 81}, below{100, 106, 160, 121};

    OmbRef<OmbMemoryDataSet> data;
    OmbRef<OmbLabelOrganizingLayer> organizer;
    OmbRef<OmbBitmapDrawable> drawable;
    OmbRef<OmbView> view;
};

}  // namespace

// Same point and count 8: the blue label of priority 2 wins the own place, and red moves to the
// ring.
TEST_F(OrganizedLabels, TheHigherPriorityTakesTheOwnPlaceTheOtherTheFirstFreeOne) {
    add(10, 10, "Lower", "#ff0000", 1, 8);
    add(10, 10, "Higher", "#0000ff", 2, 8);
    view->update(true);
    EXPECT_EQ(organizer->placedLabels(), 2u);
    EXPECT_TRUE(inkIn(blue, own));
    EXPECT_FALSE(inkIn(red, own));
    EXPECT_TRUE(inkIn(red, above)) << "the first free place of the ring";
}

// Count 0 gives no other place, so with equal priorities only the first added is placed.
TEST_F(OrganizedLabels, WithoutAlternativesTheLaterOfEqualPrioritiesIsDropped) {
    add(10, 10, "First", "#ff0000", 1, 0);
    add(10, 10, "Second", "#0000ff", 1, 0);
    view->update(true);
    EXPECT_EQ(organizer->placedLabels(), 1u);
    EXPECT_EQ(organizer->droppedLabels(), 1u);
    EXPECT_TRUE(inkIn(red, own));
    EXPECT_FALSE(inkIn(blue, own) || inkIn(blue, above) || inkIn(blue, below));
}

// Removes false: although its priority is -100, the red label is placed first and the important
// blue one is dropped.
TEST_F(OrganizedLabels, ALabelThatKeepsItsConflictsIsPlacedFirstAndAlwaysDrawn) {
    add(10, 10, "Important", "#0000ff", 100, 0);
    add(10, 10, "Always", "#ff0000", -100, 0, false);
    view->update(true);
    EXPECT_TRUE(inkIn(red, own)) << "placed before the higher priority";
    EXPECT_FALSE(inkIn(blue, own));
    EXPECT_EQ(organizer->droppedLabels(), 1u);
}

TEST_F(OrganizedLabels, DuplicatesCloserThanTheMinimumDistanceShowOnce) {
    add(2, 10, "Twin", "#ff0000", 1, 0);
    // The points map to pixels 20 and 120, 100 apart; the 150 minimum keeps only the priority 2
    // label.
    add(12, 10, "Twin", "#0000ff", 2, 0);  // 100 pixels to the right
    organizer->minimumDuplicateDistance = 150;
    view->update(true);
    EXPECT_EQ(organizer->placedLabels(), 1u);
    EXPECT_TRUE(inkIn(blue, OmbRect(120, 86, 200, 101))) << "the higher priority";
    EXPECT_FALSE(inkIn(red, OmbRect(0, 0, 110, 200)));

    organizer->minimumDuplicateDistance = 50;
    // The cache is flushed before redrawing, so the shorter 50-pixel distance is applied and both
    // twins are placed.
    organizer->flushCache(false);
    view->update(true);
    EXPECT_EQ(organizer->placedLabels(), 2u);
}

TEST_F(OrganizedLabels, KeptWhilePanningInsideReorganizedAfterAZoom) {
    add(10, 10, "Label", "#ff0000", 1, 8);
    // Buffered: an organization is kept for later updates that stay within the area it covers.
    organizer->buffered = true;
    view->update(true);
    EXPECT_EQ(organizer->organizations(), 1u);
    view->update(OmbRect(90, 80, 150, 110), true);
    EXPECT_EQ(organizer->organizations(), 1u) << "a partial redraw";
    // Centre moves 3 degrees east and 2 north, so the point moves 30 pixels left and 20 down, to
    // (70, 120).
    view->center(OmbPoint(13, 12));
    view->update(true);
    EXPECT_EQ(organizer->organizations(), 1u) << "a pan within the organized half screen around";
    EXPECT_TRUE(inkIn(red, OmbRect(70, 106, 130, 121))) << "drawn where the map moved it";
    // Any scale change, even 0.1 %, organizes again.
    view->scale(view->scale() * 1.001);
    view->update(true);
    EXPECT_EQ(organizer->organizations(), 2u) << "a zoom by 0.1 %";
    view->center(OmbPoint(40, 40));
    view->update(true);
    EXPECT_EQ(organizer->organizations(), 3u) << "a pan beyond";

    organizer->buffered = false;
    view->update(true);
    view->update(true);
    EXPECT_EQ(organizer->organizations(), 4u) << "neither buffered nor selectable: nothing kept";
}

TEST_F(OrganizedLabels, ReadFromPxAndOffWhenNotOrganizing) {
    // Obstacles are polygons separated by ";", each a list of x,y pairs: here one of 3 points and
    // one of 4.
    const OmbRef<OmbConfiguration> c = OmbConfiguration::fromString(OmbString(
        R"(<Configuration Namespace="X"><LabelOrganizingLayer Name="L" Public="true" Buffered="true"
            MinimumDuplicateDistance="40" Organize="false" Obstacles="0,0,1,0,1,1;5,5,6,5,6,6,5,6"/></Configuration>)"));
    const auto read = omb_dynamic_cast<OmbLabelOrganizingLayer>(c->getPublicObject(OmbString("X.L")));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->buffered);
    EXPECT_EQ(read->minimumDuplicateDistance, 40);
    EXPECT_FALSE(read->organize);
    ASSERT_EQ(read->obstacles.size(), 2u);
    EXPECT_EQ(read->obstacles[1].size(), 4u);
    // A second polygon of a single number is rejected, and the error message names the bad value.
    EXPECT_NE(errorOf([] {
                  OmbConfiguration::fromString(OmbString(
                      R"(<Configuration Namespace="Y"><LabelOrganizingLayer Obstacles="0,0,1,0;2"/></Configuration>)"));
              }).find("Obstacles: \"0,0,1,0;2\" is not polygons of three or more x,y points"),
              std::string::npos);

    add(10, 10, "First", "#ff0000", 1, 0);
    add(10, 10, "Second", "#0000ff", 1, 0);
    // With organizing off, no organization runs and both labels stay at their own place,
    // overlapping.
    organizer->organize = false;
    view->update(true);
    EXPECT_EQ(organizer->organizations(), 0u);
    EXPECT_TRUE(inkIn(red, own) && inkIn(blue, own)) << "both where their visualizer put them";
}

TEST_F(OrganizedLabels, StickyLabelsKeepTheirPlaceAndAreFoundWhereTheyStand) {
    const OmbId blocker = add(10, 10, "Blocker", "#0000ff", 2, 0);
    // This label is given a count of 1000008; the test shows it keeps its ring place over later
    // organizations.
    add(10, 10, "Sticky", "#ff0000", 1, 1000008);
    // Selectable, so whatsAt can find labels where the organizer put them.
    organizer->selectable(true);
    view->update(true);
    ASSERT_TRUE(inkIn(red, above));
    const auto names = [&](int x, int y) {
        std::vector<std::string> found;
        for (const auto& hit : view->whatsAt(x, y, 1)) {
            OmbString name;
            if (hit->feature() && hit->feature()->attributes()->get(OmbAtoms::atom(OmbString("name")), name))
                found.push_back(std::string(name));
        }
        return found;
    };
    // Pixel (115, 75) lies in the above box, where the sticky label was moved by the blocker.
    EXPECT_EQ(names(115, 75), std::vector<std::string>{"Sticky"}) << "the label where it was placed";

    // With its own place free again, the label stays where it was.
    data->remove(blocker);
    // The zoom forces a second organization, yet the label stays above even though its own place
    // is now free.
    view->scale(view->scale() * 1.01);
    view->update(true);
    EXPECT_EQ(organizer->organizations(), 2u);
    EXPECT_TRUE(inkIn(red, above));
    EXPECT_FALSE(inkIn(red, own));
}

TEST_F(OrganizedLabels, AnEditedLabelDataSetOrganizesAndRedrawsTheWholeView) {
    add(10, 10, "Staying", "#ff0000", 1, 8);
    organizer->buffered = true;
    OmbRef<OmbChangeCollector> changes(new OmbChangeCollector);
    // Collects the data set's edits, which update passes on to the view.
    changes->watch(data);
    view->update(true);
    ASSERT_TRUE(inkIn(red, own));

    // A new label of higher priority takes the first one's place, which
    // moves beyond the new label's own pixels: the whole view is
    // organized and redrawn.
    add(10, 10, "Newcomer", "#0000ff", 2, 8);
    // Passing the changes makes the view organize and redraw the whole view, not only the new
    // label's pixels.
    view->update(changes->take(), true);
    EXPECT_EQ(organizer->organizations(), 2u);
    EXPECT_TRUE(inkIn(blue, own));
    EXPECT_TRUE(inkIn(red, above));
    EXPECT_FALSE(inkIn(red, own));
}

TEST_F(OrganizedLabels, TheLayersOpacityAppliesToTheLabels) {
    add(10, 10, "Faint", "#ff0000", 1, 0);
    // At 0.4 over white, red (255, 0, 0) becomes about (255, 153, 153): green 153 is over 120, so
    // inkIn sees no red, though the pixels are no longer white.
    organizer->opacity(0.4);
    view->update(true);
    EXPECT_FALSE(inkIn(red, own)) << "no full red";
    const OmbImage image = drawable->getRaster();
    bool faint = false;
    for (int y = int(own.ymin); y < int(own.ymax); ++y)
        for (int x = int(own.xmin); x < int(own.xmax); ++x)
            faint = faint || image.pixel(x, y) != OmbColor(255, 255, 255);
    EXPECT_TRUE(faint);
}
