// Operator chains over real memory data sets: the protocol, the read chain
// and the operators that cut, project, route and share the stream.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../core/tempdir.h"
#include "../errortext.h"
#include "../runtimescope.h"
#include "chains.h"

namespace {

class Chains : public RuntimeScope {};

TEST_F(Chains, AFunnelYieldsItsInputsOneAfterTheOther) {
    const auto a = pointSet({{1, 1}, {2, 2}}), b = pointSet({{3, 3}, {4, 4}, {5, 5}});
    OmbRef<OmbFunnelOp> funnel(new OmbFunnelOp);
    funnel->addInput(readOf(a));
    funnel->addInput(readOf(b));
    // The funnel drains its inputs in the order they were added, so all of a's points (x 1, 2)
    // come before any of b's (x 3, 4, 5).
    EXPECT_EQ(xsOf(pullAll(funnel, request(OmbRect(0, 0, 10, 10)))), (std::vector<double>{1, 2, 3, 4, 5}));

    OmbRef<OmbFunnelOp> broken(new OmbFunnelOp);
    OmbRef<OmbFunnelOp::Inputs> list(new OmbFunnelOp::Inputs);
    // A null reference sits in the input list, so the funnel only finds the gap when it is pulled.
    list->add(OmbRef<OmbOperator>());
    broken->inputs(list);
    broken->name(OmbString("Roads"));
    // The error text names the operator by the name set just above, so a missing input can be
    // traced to its place in the chain.
    EXPECT_EQ(errorOf([&] { pullAll(broken, request(OmbRect(0, 0, 1, 1))); }), "Input to operator Roads is missing.");
}

TEST_F(Chains, AnOperatorFeedsOneConsumerUnlessASplitSharesIt) {
    const OmbRef<OmbOperator> read = readOf(pointSet({{1, 1}, {2, 2}}));
    // The project operator takes ownership of read, so read now counts as owned.
    OmbRef<OmbProjectOp> first(new OmbProjectOp(read));
    // Every kind of consumer claims its inputs: a one-input operator, a
    // funnel and an operator of fixed arity.
    EXPECT_EQ(errorOf([&] { OmbRef<OmbProjectOp> second(new OmbProjectOp(read)); }),
              "The input is owned by another object.");
    OmbRef<OmbFunnelOp> funnel(new OmbFunnelOp);
    EXPECT_EQ(errorOf([&] { funnel->addInput(read); }), "The input is owned by another object.");
    OmbRef<OmbRasterMergeOp> merge(new OmbRasterMergeOp);
    // A raster merge rejects the owned input with the typed OmbXSharingViolation exception rather
    // than through a checked message.
    EXPECT_THROW(merge->addInput(read), OmbXSharingViolation);
    // Released with its consumer, it is free again.
    first = OmbRef<OmbProjectOp>();
    EXPECT_FALSE(read->isOwned());

    // The split can take read only because first no longer holds it.
    OmbRef<OmbSplitOp> split(new OmbSplitOp(read));
    // Two consumers may both take the split; it is the operator that allows a shared input.
    OmbRef<OmbProjectOp> a(new OmbProjectOp(split)), b(new OmbProjectOp(split));
    const auto info = request(OmbRect(0, 0, 10, 10));
    // Both consumers prepare before either reads, as the layers of a view do.
    a->prepare(info, {}, nullptr);
    b->prepare(info, {}, nullptr);
    EXPECT_EQ(xsOf(drain(a)), (std::vector<double>{1, 2}));
    EXPECT_EQ(xsOf(drain(b)), (std::vector<double>{1, 2}));
    // Both consumers prepared with the same request, so one pull of read served both, and the
    // second consumer reads what the split cached.
    EXPECT_EQ(split->pulls(), 1u);
    // Another request is another pull; an alike one in another system too.
    b->prepare(request(OmbRect(0, 0, 1.5, 1.5)), {}, nullptr);
    EXPECT_EQ(xsOf(drain(b)), (std::vector<double>{1}));
    auto elsewhere = request(OmbRect(0, 0, 10, 10));
    elsewhere->crs = OmbCrs::wgs84MercatorWeb();
    elsewhere->area = OmbRect(0, 0, 1e6, 1e6);
    // Same rectangle numbers as the first request but a web Mercator system and area, so the split
    // must not treat it as the cached request; this is the third pull.
    a->prepare(elsewhere, {}, nullptr);
    EXPECT_EQ(drain(a).size(), 2u);
    EXPECT_EQ(split->pulls(), 3u);
}

TEST_F(Chains, ASplitTellsSelectionPassesFromFullOnes) {
    const auto set = pointSet({{1, 1}, {2, 2}, {3, 3}});
    OmbRef<OmbSplitOp> split(new OmbSplitOp(readOf(set)));
    OmbRef<OmbProjectOp> all(new OmbProjectOp(split)), selected(new OmbProjectOp(split));
    const auto info = request(OmbRect(0, 0, 10, 10));
    OmbRef<OmbOperator::Ids> ids(new OmbOperator::Ids);
    // Goids count from 1 in insertion order, so goid 2 is the point at (2, 2).
    ids->add(OmbId(set->iid(), 2));
    all->prepare(info, {}, nullptr);
    // Only this consumer passes the ids, so the split must serve one selection pass and one full
    // pass from the same prepared state.
    selected->prepare(info, ids, nullptr);
    EXPECT_EQ(xsOf(drain(all)), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(xsOf(drain(selected)), (std::vector<double>{2}));
}

TEST_F(Chains, ASplitRecoversFromAnErrorOrAnAbortHalfwayThroughAPull) {
    // Without a data set the pull fails; the split's lock is free after.
    OmbRef<OmbReadOp> read(new OmbReadOp);
    OmbRef<OmbSplitOp> split(new OmbSplitOp(read));
    OmbRef<OmbProjectOp> a(new OmbProjectOp(split)), b(new OmbProjectOp(split));
    const auto info = request(OmbRect(0, 0, 10, 10));
    a->prepare(info, {}, nullptr);
    b->prepare(info, {}, nullptr);
    OmbGeoHolder holder;
    // The first get starts the split's pull and fails inside it; the exception reaches the caller
    // of the consumer.
    EXPECT_THROW(a->get(holder, nullptr), OmbXReadOpNoDataSet);
    read->dataSet(pointSet({{1, 1}, {2, 2}}));
    // The other consumer still gets both points, so the failed pull neither kept the split's lock
    // nor cached an empty result.
    EXPECT_EQ(drain(b).size(), 2u);
    // An abort while caching ends the pull; the next try reads it all.
    a->prepare(request(OmbRect(0, 0, 5, 5)), {}, nullptr);
    Omb_requestAbort(0);
    // The pending abort is seen while the split caches, and the get throws OmbXAbort instead of
    // returning a partial result.
    EXPECT_THROW(a->get(holder, nullptr), OmbXAbort);
    // No new prepare is made; the request prepared before the abort still stands and reads both
    // points.
    EXPECT_EQ(drain(a).size(), 2u);
}

TEST_F(Chains, AFeatureTurnsAboutAPoint) {
    const auto line = lineSet({{{1, 0}, {2, 0}}})->features()->get(0);
    // The rotation works on a clone so the feature held by the data set stays unchanged.
    OmbRef<OmbFeature> copy(line->clone());
    // A 90-degree turn about the origin moves the end point (2, 0) to (0, 2), which is
    // counterclockwise.
    OmbRectClipOp::rotateGeoObject(*copy, 90, OmbPoint(0, 0));
    // A tolerance is used because the turn goes through trigonometry, which leaves tiny rounding
    // errors instead of an exact zero.
    EXPECT_NEAR(copy->asLine()->points()[1].x, 0, 1e-12);
    EXPECT_NEAR(copy->asLine()->points()[1].y, 2, 1e-12);
    copy->markReadOnly();
    // Once marked read-only the feature refuses to be turned and throws OmbXReadOnly.
    EXPECT_THROW(OmbRectClipOp::rotateGeoObject(*copy, 90, OmbPoint(0, 0)), OmbXReadOnly);
}

// Counts the flushes that reach it.
class FlushCounter : public OmbFunnelOp {
public:
    // The clone copies the counters along with the funnel.
    FlushCounter* clone() const override { return new FlushCounter(*this); }
    // Counts of the flushes that ran, one for deep flushes and one for shallow ones.
    int shallow = 0, deep = 0;

protected:
    // Counts each flush by kind instead of dropping any cache.
    void doFlushCache(bool isDeep) override { ++(isDeep ? deep : shallow); }
};

TEST_F(Chains, ADeepFlushRequestStaysDeepUntilAFlushIsDone) {
    OmbRef<FlushCounter> op(new FlushCounter);
    op->flushCache(true);
    // A shallow request after a deep one must not downgrade it.
    op->flushCache(false);
    EXPECT_EQ(op->deep + op->shallow, 0) << "a flush runs at the next prepare, not at the request";
    pullAll(op, request(OmbRect(0, 0, 1, 1)));
    // Both requests were merged into a single deep flush at the next prepare.
    EXPECT_EQ(op->deep, 1);
    EXPECT_EQ(op->shallow, 0);
    op->flushCache(false);
    pullAll(op, request(OmbRect(0, 0, 1, 1)));
    // The second pull finds no pending request, so only one shallow flush runs for the single
    // request made before.
    pullAll(op, request(OmbRect(0, 0, 1, 1)));
    EXPECT_EQ(op->shallow, 1);
}

TEST_F(Chains, ASwitchIsOnFromItsMinScaleToBelowItsMaxScale) {
    OmbRef<OmbSwitchOp> gate(new OmbSwitchOp);
    gate->addInput(readOf(pointSet({{1, 1}})));
    gate->minScale = 1000;
    gate->maxScale = 50000;
    const auto at = [&](double scale) {
        auto info = request(OmbRect(0, 0, 10, 10));
        info->dataScale = scale;
        return pullAll(gate, info).size();
    };
    // The switch's range includes its min and excludes its max: 999 is below 1000 and gives
    // nothing, 1000 gives the point, 49999 gives it, 50000 gives nothing.
    EXPECT_EQ(at(999), 0u);
    EXPECT_EQ(at(1000), 1u);
    EXPECT_EQ(at(49999), 1u);
    EXPECT_EQ(at(50000), 0u);
    // The condition reads the update context.
    gate->condition = OmbRef<OmbCondition>(new OmbCondition(OmbString("updateDataScale < 20000")));
    // 10000 is inside the scale range and below 20000, so the point passes; 30000 is inside the
    // range but fails the condition, so the condition adds to the scale range rather than
    // replacing it.
    EXPECT_EQ(at(10000), 1u);
    EXPECT_EQ(at(30000), 0u);
}

TEST_F(Chains, TheFeatureBudgetIsSharedByTheReadsOfARequest) {
    OmbRef<OmbFunnelOp> funnel(new OmbFunnelOp);
    funnel->addInput(readOf(pointSet({{1, 1}, {2, 2}, {3, 3}})));
    funnel->addInput(readOf(pointSet({{4, 4}, {5, 5}, {6, 6}})));
    OmbRef<OmbProjectOp> top(new OmbProjectOp(funnel));
    auto info = request(OmbRect(0, 0, 10, 10));
    info->featureBudget(4);
    // With a budget of 4 the first read takes its three points and the second read only one, so
    // the budget spans the reads of a request rather than limiting each read.
    EXPECT_EQ(xsOf(pullAll(top, info)), (std::vector<double>{1, 2, 3, 4}));
    // A clone of the request draws on the same budget.
    OmbRef<OmbLayerInfo> clone(info->clone());
    // The first pull used the whole budget, so a pull with the cloned request yields nothing.
    EXPECT_EQ(pullAll(top, clone).size(), 0u);
}

TEST_F(Chains, TheExtendedAreaDeliversNoFeatureTwice) {
    // Lines: one inside the first area, one crossing its edge, one beyond
    // it in the extended area, one outside both.
    const auto lines = lineSet({{{1, 1}, {2, 2}}, {{4, 4}, {6, 6}}, {{7, 7}, {8, 8}}, {{20, 20}, {21, 21}}});
    auto info = request(OmbRect(0, 0, 5, 5));
    // The extended area reaches beyond the first area, so features in the extra band are wanted
    // too.
    info->extendedArea = OmbRect(0, 0, 10, 10);
    // A memory data set answers both areas in one query; another data set
    // is asked twice and the operator skips what the first area gave.
    OmbRef<OmbDataSetSet> wrapped(new OmbDataSetSet);
    wrapped->add(lines);
    for (const OmbRef<OmbDataSet>& dataSet : {OmbRef<OmbDataSet>(lines), OmbRef<OmbDataSet>(wrapped)}) {
        // Marks which of the two data sets a failing expectation came from.
        SCOPED_TRACE(dataSet->myRuntimeClassName());
        // Expected x values 1, 4, 7: the inside line, the crossing line given once, and the line
        // in the extended band; the line at 20 lies outside both areas.
        EXPECT_EQ(xsOf(pullAll(readOf(dataSet), info)), (std::vector<double>{1, 4, 7}));
    }
}

TEST_F(Chains, AClipCutsToTheAreaGrownByThePixelMargin) {
    const auto lines = lineSet({{{-10, 5}, {20, 5}}, {{30, 30}, {40, 40}}, {{2, 2}, {3, 3}}});
    OmbRef<OmbRectClipOp> clip(new OmbRectClipOp(readOf(lines)));
    // A margin of 2 pixels at 0.5 units per pixel grows the area by 1 unit on each side, to (-1,
    // -1, 11, 11).
    clip->pixelMargin = 2;
    auto info = request(OmbRect(0, 0, 10, 10));
    info->unitsPerPixelX = info->unitsPerPixelY = 0.5;
    const auto features = pullAll(clip, info);
    // The line at (30, 30) lies outside the grown area and is dropped; the other two remain.
    ASSERT_EQ(features.size(), 2u);
    const OmbPointArray& cut = features[0]->asLine()->points();
    // The line from x -10 to 20 is cut at the grown edges x -1 and x 11, not at 0 and 10.
    EXPECT_EQ(cut.front(), OmbPoint(-1, 5));
    EXPECT_EQ(cut.back(), OmbPoint(11, 5));
    // The short inside line keeps both its points.
    EXPECT_EQ(features[1]->asLine()->points().size(), 2u);

    // The rectangle of the argument, in another system than the features'.
    clip->rectangleSource = OmbRectangleSource::Argument;
    clip->pixelMargin = 0;
    OmbPoint corner(5, 6);
    OmbCrs::wgs84LongLat()->projectTo(*OmbCrs::wgs84MercatorWeb(), corner);
    // The clip rectangle is given in web Mercator, the projected form of the long/lat corner (5,
    // 6).
    clip->rectangle = OmbRect(0, 0, corner.x, corner.y);
    info->crs = OmbCrs::wgs84MercatorWeb();
    // The request area is the long/lat box (-20, -20, 20, 20) projected into Mercator, wide enough
    // to hold all lines but the one at (30, 30).
    OmbCrs::wgs84LongLat()->projectTo(*info->crs, OmbRect(-20, -20, 20, 20), info->area);
    const auto argument = pullAll(clip, info);
    ASSERT_EQ(argument.size(), 2u);
    // The long/lat line is cut at the Mercator rectangle's edge, which maps back to x 5; the
    // tolerance covers rounding in the projection round trip.
    EXPECT_NEAR(argument[0]->asLine()->points().back().x, 5, 1e-9);
}

TEST_F(Chains, ARasterIsCutToWholePixelsWhenRealigned) {
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(100);
    // Each pixel holds its own index, so a value shows where in the source grid a pixel came from.
    for (std::size_t i = 0; i < 100; ++i) (*pixels)[i] = std::uint8_t(i);
    const OmbRef<OmbFeature> raster(new OmbFeature(
        OmbRef<OmbGeometry>(new OmbRasterGeometry(OmbRect(0, 0, 10, 10), 10, 10, pixels)), OmbCrs::wgs84LongLat()));
    bool clipped = false;
    std::vector<OmbRef<OmbFeature>> pieces;
    // The last argument asks for realignment; the fractional rectangle (2.5, 0.5, 4.5, 9.5) is
    // widened to whole pixels.
    OmbRectClipOp::clipGeoObjectByRect(raster.get(), OmbRect(2.5, 0.5, 4.5, 9.5), 0, OmbString(), clipped, pieces,
                                       true);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(clipped);
    const OmbRef<OmbRasterGeometry> cut = pieces[0]->asRaster();
    // x 2.5 to 4.5 widens to columns 2 to 5, three pixels wide, and y 0.5 to 9.5 widens to the
    // full 0 to 10.
    EXPECT_EQ(cut->placement(), OmbRect(2, 0, 5, 10));
    ASSERT_EQ(cut->width(), 3);
    // Row 0 (the top) starts at column 2 of the source.
    EXPECT_EQ((*cut->pixels())[0], 2);
    // The cut is three pixels wide, so index 3 starts its second row, which is source row 1 at
    // column 2, that is 10 + 2 = 12.
    EXPECT_EQ((*cut->pixels())[3], 12);
    // Without realignment the raster stays whole.
    pieces.clear();
    OmbRectClipOp::clipGeoObjectByRect(raster.get(), OmbRect(2.5, 0.5, 4.5, 9.5), 0, OmbString(), clipped, pieces,
                                       false);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->asRaster()->width(), 10);
}

TEST_F(Chains, AProjectionSplitsAtTheAntimeridianAndKeepsTheVisualizers) {
    const OmbRef<OmbCrs>& zone60 = OmbCrs::wgs84Utm(60, OmbUTMHemisphere::North);
    OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet(zone60));
    // Both geometries run from longitude 178 to -178 and so cross the antimeridian; the box is a
    // polygon across it.
    OmbPointArray across{{178, 10}, {-178, 12}}, box{{178, 10}, {-178, 10}, {-178, 12}, {178, 12}};
    OmbCrs::wgs84LongLat()->projectTo(*zone60, across);
    OmbCrs::wgs84LongLat()->projectTo(*zone60, box);
    // The features are stored in UTM zone 60 coordinates, so the projection operator must bring
    // them back to long/lat.
    set->insert(OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(new OmbLineGeometry(across)), zone60)));
    set->insert(OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(box)), zone60)));
    // Beyond the pole: it does not convert, and is skipped.
    set->insert(OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(1e6, 1e9)), zone60)));

    OmbRef<OmbRenderOp> visualize(new OmbRenderOp(readOf(set)));
    visualize->visualizers()->add(OmbRef<OmbVisualizerBase>(new TestVisualizer("road")));
    OmbRef<OmbProjectOp> project(new OmbProjectOp(visualize));
    auto info = request(OmbRect(-180, -90, 180, 90));
    // An infinite area overrides the helper's area, so nothing is culled by area before
    // projection.
    info->area = OmbRect::infinite();
    project->prepare(info, {}, nullptr);
    std::vector<OmbGeoHolder> items;
    for (OmbGeoHolder holder; project->get(holder, nullptr);) items.push_back(holder);
    project->layerCompleted();
    // Four items: the line split into two lines and the box into two polygons; the point that does
    // not convert is not among them.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].geoReadOnly()->isLine() && items[1].geoReadOnly()->isLine());
    EXPECT_TRUE(items[2].geoReadOnly()->isPolygon() && items[3].geoReadOnly()->isPolygon());
    for (const OmbGeoHolder& item : items) {
        ASSERT_EQ(item.nVisualizers(), 1u);
        EXPECT_EQ(item.visualizer(0)->name(), OmbString("road"));
        // Every piece comes out in the request's long/lat system.
        EXPECT_TRUE(*item.geoReadOnly()->crs() == *OmbCrs::wgs84LongLat());
    }
    // The point beyond the pole is counted as skipped rather than raised as an error.
    EXPECT_EQ(project->skippedFeatures(), 1u);
}

TEST_F(Chains, VisualizersJoinAsTheModeSays) {
    const auto set = pointSet({{1, 1}});
    OmbRef<OmbRenderOp> inner(new OmbRenderOp(readOf(set)));
    inner->visualizers()->add(OmbRef<OmbVisualizerBase>(new TestVisualizer("a")));
    OmbRef<OmbRenderOp> outer(new OmbRenderOp(inner));
    outer->visualizers()->add(OmbRef<OmbVisualizerBase>(new TestVisualizer("b")));
    OmbRef<TestVisualizer> never(new TestVisualizer("never"));
    // The condition is false for the point, so this visualizer appears in none of the lists below.
    never->condition(OmbRef<OmbCondition>(new OmbCondition(OmbString("x > 100"))));
    outer->visualizers()->add(never);
    outer->selectionVisualizers()->add(OmbRef<OmbVisualizerBase>(new TestVisualizer("selected")));
    const auto names = [&](OmbVisualizationMode mode, bool selection = false) {
        outer->mode = mode;
        auto info = request(OmbRect(0, 0, 10, 10));
        info->selectionVisualization = selection;
        outer->prepare(info, {}, nullptr);
        OmbGeoHolder holder;
        EXPECT_TRUE(outer->get(holder, nullptr));
        outer->layerCompleted();
        std::string list;
        // Joins the names in holder order, each followed by a space.
        for (const auto& v : holder.visualizers()) list += std::string(v->name().view()) + " ";
        return list;
    };
    // Append puts the outer operator's b after the inner operator's a; Prepend reverses that;
    // Replace keeps only b.
    EXPECT_EQ(names(OmbVisualizationMode::Append), "a b ");
    EXPECT_EQ(names(OmbVisualizationMode::Prepend), "b a ");
    EXPECT_EQ(names(OmbVisualizationMode::Replace), "b ");
    // Merge and ExtendedMerge combine a and b through TestVisualizer::merge, which gives one
    // visualizer named with + or ++.
    EXPECT_EQ(names(OmbVisualizationMode::Merge), "a+b ");
    EXPECT_EQ(names(OmbVisualizationMode::ExtendedMerge), "a++b ");
    // A selection pass takes the selection visualizers, in every operator.
    EXPECT_EQ(names(OmbVisualizationMode::Append, true), "selected ");
}

// Records what a spy tells.
class Recorder : public OmbSpyOpSink {
public:
    void sendPrepare(const OmbRef<OmbCrs>&, const std::vector<OmbRect>& rects) override {
        // Logs how many rectangles the prepare carried.
        log << "prepare " << rects.size() << ";";
    }
    // Logs the iid of each feature that passes.
    void sendGeoObject(const OmbRef<OmbFeature>& feature) override { log << "feature " << feature->iid() << ";"; }
    void sendFinish() override { log << "finish;"; }
    std::ostringstream log;
};

TEST_F(Chains, ASpyTellsItsListenersAndItsLog) {
    const TempDir dir;
    OmbRef<OmbSpyOp> spy(new OmbSpyOp(readOf(pointSet({{1, 1}, {2, 2}}))));
    spy->name(OmbString("Watch"));
    spy->fileName = OmbString((dir / "spy.log").string());
    spy->points = true;
    OmbRef<Recorder> recorder(new Recorder);
    spy->addDependent(recorder);
    auto info = request(OmbRect(0, 0, 10, 10));
    // With an extended area the prepare carries two rectangles, hence "prepare 2".
    info->extendedArea = OmbRect(0, 0, 20, 20);
    EXPECT_EQ(pullAll(spy, info).size(), 2u);
    // The listener sees the prepare, each point's iid in order, and the finish.
    EXPECT_EQ(recorder->log.str(), "prepare 2;feature 1;feature 2;finish;");
    std::ifstream in(dir / "spy.log");
    std::stringstream log;
    log << in.rdbuf();
    // The file log names the operator, the system, both areas and the scale of the request.
    EXPECT_NE(log.str().find("prepare Watch: crs Wgs84LongLat, area 0 0 10 10, extended area 0 0 20 20, scale 0\n"),
              std::string::npos)
        << log.str();
    // With points on, the file lists each point's coordinates, such as the second point at (2, 2).
    EXPECT_NE(log.str().find("  2 2\n"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("summary: 2 features, 2 points"), std::string::npos) << log.str();
    spy->removeDependent(recorder);
    pullAll(spy, info);
    // After removal the listener's log is unchanged by a further pull.
    EXPECT_EQ(recorder->log.str(), "prepare 2;feature 1;feature 2;finish;");

    spy->fileName = OmbString("/proc/no/such/spy.log");
    // A log path that cannot be written makes the pull throw OmbXIOException.
    EXPECT_THROW(pullAll(spy, info), OmbXIOException);
}

TEST_F(Chains, CopiesKeepASharedInputShared) {
    OmbRef<OmbSplitOp> split(new OmbSplitOp(readOf(pointSet({{1, 1}}))));
    OmbRef<OmbFunnelOp> funnel(new OmbFunnelOp);
    // The split is shared by two consumers inside the funnel, a project and a clip.
    funnel->addInput(OmbRef<OmbOperator>(new OmbProjectOp(split)));
    funnel->addInput(OmbRef<OmbOperator>(new OmbRectClipOp(split)));
    OmbOperatorMap map;
    // The map records each original operator against its copy, so the shared split is copied once
    // and reused.
    const OmbRef<OmbOperator> copy = funnel->cloneWithMap(&map);
    // Follows the copied funnel's first input, the project copy, to its input, the split copy.
    const OmbRef<OmbOperator>& splitCopy = copy->getInputAt(0)->getInputAt(0);
    EXPECT_NE(splitCopy.get(), split.get());
    EXPECT_EQ(splitCopy.get(), copy->getInputAt(1)->getInputAt(0).get());
    EXPECT_EQ(map.find(split.get()).get(), splitCopy.get());
    // A plain clone shares the same way, and reads the same.
    const OmbRef<OmbOperator> clone(static_cast<OmbOperator*>(funnel->clone()));
    EXPECT_EQ(clone->getInputAt(0)->getInputAt(0).get(), clone->getInputAt(1)->getInputAt(0).get());
    // Both branches read the one point through the shared split, so the funnel yields two
    // features.
    EXPECT_EQ(pullAll(clone, request(OmbRect(0, 0, 10, 10))).size(), 2u);
}

TEST_F(Chains, ApplicationsSearchAChainOutsideAnUpdate) {
    const auto depths = pointSet({{1, 1}, {2, 2}, {30, 3}});
    // Feature index 1 is the second point, (2, 2); it is the only one with a depth.
    depths->features()->get(1)->attributes()->set(OmbAtoms::atom(OmbString("depth")), 12.0);
    OmbRef<OmbProjectOp> chain(new OmbProjectOp(readOf(depths)));
    // The query keeps features inside (0, 0, 10, 10) for which the condition holds: (30, 3) lies
    // outside, and (1, 1) has no depth.
    const auto deep = chain->getFeatures(
        OmbCrs::wgs84LongLat(),
        OmbRef<OmbFeatureQuery>(new OmbFeatureQuery(OmbRect(0, 0, 10, 10),
                                                    OmbRef<OmbCondition>(new OmbCondition(OmbString("depth > 10"))))));
    ASSERT_EQ(deep->count(), 1u);
    EXPECT_EQ(deep->next()->points()[0].x, 2);
    // The chain holds only points, so no raster feature is found.
    EXPECT_FALSE(chain->getRasterFeature(OmbCrs::wgs84LongLat(), OmbRect(0, 0, 10, 10)));

    std::vector<std::uint64_t> sources;
    chain->getDataSources(sources);
    // The chain reports the iid of its single data set as its one source.
    EXPECT_EQ(sources, std::vector<std::uint64_t>{depths->iid()});
    // The bounds cover all three points, x from 1 to 30 and y from 1 to 3, whatever a query would
    // select.
    EXPECT_EQ(chain->getBoundsCalculator()->bounds(OmbCrs::wgs84LongLat()), OmbRect(1, 1, 30, 3));
    OmbRef<OmbFeatureAttributeSchema> schema(new OmbFeatureAttributeSchema);
    chain->getAttributeSchema(schema);
    // The only attribute any feature has is depth.
    EXPECT_EQ(schema->attributes()->size(), 1u);
}

TEST_F(Chains, DiagnosticModeAnswersWithASyntheticRaster) {
    OmbRef<OmbProjectOp> op(new OmbProjectOp(readOf(pointSet({{1, 1}}))));
    op->diagnostic(true);
    auto info = request(OmbRect(0, 0, 10, 10));
    // Diagnostic mode on the operator alone leaves the output unchanged.
    EXPECT_TRUE(pullAll(op, info)[0]->isPoint());
    info->diagnostic = true;
    // With the request also marked diagnostic, the operator returns one raster covering the
    // request area in place of the data.
    const auto features = pullAll(op, info);
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0]->asRaster()->width(), 10);
    EXPECT_EQ(features[0]->bounds(), OmbRect(0, 0, 10, 10));
}

TEST_F(Chains, OperatorsReadFromAConfiguration) {
    const auto configuration = OmbXmlParser::loadString(OmbString(R"(<Configuration Namespace='T'>
  <MemoryDataSet Name='Harbour'/>
  <SwitchOperator Name='Top' Public='true' MinScale='100' MaxScale='5000'>
    <SwitchOperator.Inputs><OperatorCollection>
      <RectangleClipOperator RectangleSource='Argument' Rectangle='0,0,10,5' PixelMargin='1'>
        <RectangleClipOperator.Input>
          <ProjectOperator><ProjectOperator.Input>
            <ReadOperator DataSet='{ResourceReference Value=Harbour}'/>
          </ProjectOperator.Input></ProjectOperator>
        </RectangleClipOperator.Input>
      </RectangleClipOperator>
      <LevelOfDetailOperator LevelOfDetails='25000 100000' Criteria='Coverage'/>
    </OperatorCollection></SwitchOperator.Inputs>
  </SwitchOperator>
</Configuration>)"),
                                                        {}, OmbDataSetInitialization::Immediate, {});
    // Only an object marked Public is found by name in the configuration.
    const auto top = omb_dynamic_cast<OmbSwitchOp>(configuration->getPublicObject(OmbString("Top")));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->maxScale, 5000);
    const auto clip = omb_dynamic_cast<OmbRectClipOp>(top->getInputAt(0));
    ASSERT_TRUE(clip);
    // The Rectangle attribute text is read as the clip's rectangle.
    EXPECT_EQ(clip->rectangle, OmbRect(0, 0, 10, 5));
    EXPECT_EQ(clip->rectangleSource, OmbRectangleSource::Argument);
    // input() gives the clip's project operator, whose first input is the read operator.
    EXPECT_TRUE(omb_dynamic_cast<OmbReadOp>(clip->input()->getInputAt(0)));
    const auto lod = omb_dynamic_cast<OmbLevelOfDetailOp>(top->getInputAt(1));
    ASSERT_TRUE(lod);
    // The LevelOfDetails text reads back exactly as it was written.
    EXPECT_EQ(lod->levelOfDetails(), OmbString("25000 100000"));
    OmbRef<OmbLevelOfDetailOp> levels(new OmbLevelOfDetailOp);
    // A value that is not blank-separated positive scales is refused, and the message names the
    // value and the property.
    EXPECT_EQ(errorOf([&] { levels->levelOfDetails(OmbString("1 x")); }),
              "Value \"1 x\" is illegal in LevelOfDetailOperator.LevelOfDetails (positive scales, blank-separated)");
}

}  // namespace
