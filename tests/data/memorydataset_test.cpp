/*
 * Exercises OmbMemoryDataSet: insertion checks and id numbering, queries that return copies
 * filtered by geometry kind and by id, events, the guard and frozen properties, and loading and
 * saving through XML configuration. Alongside it the tests cover failed initialisation, combined
 * query results, OmbDataSetSet, condition queries with world wrapping, attribute schemas, and
 * sampling raster values. SquareRaster and BrokenDataSet override only the hooks their tests
 * reach. The counters inserted and removed are shared globals: one test wires them into the static
 * event slots, resets them, and clears the slots before it ends.
 */
#include <oecore/config/configuration.h>
#include <oecore/config/xmlparser.h>
#include <oecore/data/datasetset.h>
#include <oecore/data/memorydataset.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/polygongeometry.h>

#include <gtest/gtest.h>

#include "../errortext.h"
#include "../runtimescope.h"

namespace {

class MemoryDataSet : public RuntimeScope {};

// The default long/lat system matches a default-constructed set. A feature in another system is
// refused on insert.
OmbRef<OmbFeature> pointAt(double x, double y, const OmbRef<OmbCrs>& crs = OmbCrs::wgs84LongLat()) {
    return OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(x, y)), crs));
}

// Calls getNext until it gives null, so the result is exhausted afterwards.
std::vector<OmbRef<OmbFeature>> drain(const OmbRef<OmbQueryResult>& result) {
    std::vector<OmbRef<OmbFeature>> out;
    while (OmbRef<OmbFeature> f = result->getNext()) out.push_back(f);
    return out;
}

// The counters are globals because the event slots hold plain functions, which cannot capture
// state.
int inserted = 0, removed = 0;
void countInsert(OmbMemoryDataSet*, const OmbMemoryDataSetEventArgs&) { ++inserted; }
void countRemove(OmbMemoryDataSet*, const OmbMemoryDataSetEventArgs&) { ++removed; }

// A raster of one value (7, 0.5 as a float, a quarter of its range) over
// the unit square.
class SquareRaster : public OmbDataSet {
    OMB_ENGINE_CLASS_INLINE(OmbDataSet, "SquareRaster", 0)
public:
    SquareRaster() : OmbDataSet(OmbCrs::wgs84LongLat()) { name(OmbString("square")); }
    // Clones by copy construction, so the copy keeps the name "square".
    SquareRaster* clone() const override { return new SquareRaster(*this); }

protected:
    OmbRect doBounds() override { return {0, 0, 1, 1}; }
    OmbRef<OmbQueryResult> doQuery(const OmbLayerInfo*, const OmbRect&, const OmbRef<OmbQuery>&,
                                   const std::vector<OmbId>*) override {
        // An empty result: the raster gives values only through sampling, never as features.
        return OmbRef<OmbQueryResult>(new OmbSimpleResult);
    }

private:
    // The tests expect a point on the edge, such as (1, 1), to count as inside and (2, 2) not.
    // Outside, a default sample is returned, and callers report it as not found.
    OmbRasterSample queryForRasterValue(const OmbPoint& p) override {
        if (!OmbRect(0, 0, 1, 1).inside(p)) return {};
        // The fields are found, the integer value, the float value and the normalised value, as
        // the raster test reads them back.
        return {true, 7, 0.5f, 0.25f};
    }
};

// A data set whose opening fails.
class BrokenDataSet : public OmbDataSet {
    OMB_ENGINE_CLASS_INLINE(OmbDataSet, "BrokenDataSet", 0)
public:
    BrokenDataSet() : OmbDataSet(OmbCrs::wgs84LongLat()) { name(OmbString("broken")); }
    BrokenDataSet* clone() const override { return new BrokenDataSet(*this); }

protected:
    // Every initialisation throws. The test expects a query to report this, or to return an empty
    // result when errors are suppressed.
    void doInitialize() override { OMB_THROW(IOException, "no such file"); }
    OmbRect doBounds() override { return {0, 0, 1, 1}; }
    OmbRef<OmbQueryResult> doQuery(const OmbLayerInfo*, const OmbRect&, const OmbRef<OmbQuery>&,
                                   const std::vector<OmbId>*) override {
        // The suppressed case expects an empty result, so this point at the origin must not be
        // returned after a failed initialisation.
        return OmbRef<OmbQueryResult>(new OmbSingleResult(pointAt(0, 0)));
    }
};

}  // namespace

TEST_F(MemoryDataSet, InsertClaimsAndNumbersFeatures) {
    const OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    // Each set registers under its iid and can be found again by it.
    EXPECT_EQ(OmbDataSet::dataSet(set->iid()).get(), set.get());
    const auto a = pointAt(1, 1), b = pointAt(2, 2);
    // Ids pair the set's iid with a number counted from 1 in insertion order.
    EXPECT_EQ(set->insert(a), OmbId(set->iid(), 1));
    EXPECT_EQ(set->insert(b), OmbId(set->iid(), 2));
    EXPECT_EQ(a->id(), OmbId(set->iid(), 1));
    EXPECT_TRUE(a->isOwned());

    // Refused, the data set unchanged.
    EXPECT_EQ(errorOf([&] { set->insert(a); }), "The Feature is owned by another object.");
    EXPECT_EQ(errorOf([&] { set->insert(pointAt(0, 0, OmbCrs::wgs84MercatorWeb())); }),
              "The feature does not use the same coordinate reference system as the MemoryDataSet.");
    const OmbRef<OmbMemoryDataSet> bounded(new OmbMemoryDataSet);
    bounded->name(OmbString("harbour"));
    bounded->bounds(OmbRect(0, 0, 10, 10));
    EXPECT_EQ(errorOf([&] { bounded->insert(pointAt(20, 20)); }),
              "The feature is outside the bounds of the MemoryDataSet harbour.");
    // A point on the bounds' edge is accepted.
    EXPECT_NO_THROW(bounded->insert(pointAt(10, 10)));  // touching counts
    const auto readOnly = pointAt(3, 3);
    readOnly->markReadOnly();
    // A read-only feature is refused with the same message as an owned one.
    EXPECT_EQ(errorOf([&] { set->insert(readOnly); }), "The Feature is owned by another object.");
    // The refused inserts left the count at the two accepted features.
    EXPECT_EQ(set->featureCount(), 2u);

    // A null system is refused in the base class constructor.
    EXPECT_EQ(errorOf([] { OmbMemoryDataSet(OmbRef<OmbCrs>()); }), "Value \"crs\" is null in OmbDataSet::OmbDataSet.");
}

TEST_F(MemoryDataSet, QueriesReturnCopiesOfWhatTheyAskFor) {
    const OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    const auto inside = pointAt(1, 1);
    set->insert(inside);
    set->insert(pointAt(50, 50));
    const OmbId area = set->insert(OmbRef<OmbFeature>(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(0, 0, 5, 5))), OmbCrs::wgs84LongLat())));
    // The window takes in the point at (1, 1) and the polygon, not the point at (50, 50).
    auto hits = drain(set->query(nullptr, OmbRect(0, 0, 10, 10), OmbRef<OmbQuery>()));
    ASSERT_EQ(hits.size(), 2u);
    // The hit is a different object with the same id and no owner.
    EXPECT_NE(hits[0].get(), inside.get());
    EXPECT_EQ(hits[0]->id(), inside->id());
    EXPECT_FALSE(hits[0]->isOwned());

    const OmbRef<OmbQuery> polygons(new OmbQuery);
    // With points switched off, only the polygon is left.
    polygons->readPoints = false;
    hits = drain(set->query(nullptr, OmbRect(0, 0, 10, 10), polygons));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->id(), area);
    polygons->readPolygons = false;
    // Every geometry kind is switched off, so even an infinite window finds nothing.
    polygons->readLines = polygons->readRasters = polygons->readMeshes = polygons->readMultiPoints =
        polygons->readMultiLines = polygons->readMultiPolygons = polygons->readMultiGeometries = false;
    EXPECT_TRUE(drain(set->query(nullptr, OmbRect::infinite(), polygons)).empty());

    // By ids: only this data set's.
    const std::vector<OmbId> ids{OmbId(set->iid(), 2), OmbId(set->iid() + 1000, 1)};
    hits = drain(set->query(nullptr, OmbRect::infinite(), OmbRef<OmbQuery>(), &ids));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->id().goid, 2u);
    // queryAtomic counts all three features.
    EXPECT_EQ(set->queryAtomic(nullptr, OmbRect::infinite(), OmbRef<OmbQuery>())->featureCount(), 3);
    EXPECT_EQ(set->getFeature(area)->id(), area);
    // By id the stored feature itself, not a copy: callers edit it in place.
    EXPECT_EQ(set->getFeature(inside->id()).get(), inside.get());
    EXPECT_FALSE(set->getFeature(OmbId(set->iid() + 1000, 3)));
    // The bounds are the union of the three geometries, from (0, 0) to the point at (50, 50).
    EXPECT_EQ(set->bounds(), OmbRect(0, 0, 50, 50));
    // Coverage is the window clipped to the bounds.
    EXPECT_EQ(set->getDataCoverage(OmbRect(40, 40, 60, 60)).rect, OmbRect(40, 40, 50, 50));
    EXPECT_TRUE(set->getDataCoverage(OmbRect(60, 60, 70, 70)).rect.isInvalid());
}

TEST_F(MemoryDataSet, RemovalEventsLocksAndFrozenProperties) {
    const OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    // Slot 0 of these static events is shared by every set. It is set here and cleared again below
    // so other tests are not counted.
    OmbMemoryDataSet::featureInsertedEvent.slots[0] = countInsert;
    OmbMemoryDataSet::featureRemovedEvent.slots[0] = countRemove;
    inserted = removed = 0;
    const auto a = pointAt(1, 1);
    // This insert raises no event, so only the later insert is counted.
    set->insert(a);  // events are off at first
    set->enableEvents(true);
    const OmbId b = set->insert(pointAt(2, 2));
    EXPECT_TRUE(set->remove(b));
    EXPECT_FALSE(set->remove(b));
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 1);
    set->clear();
    // clear raises no removal event, and removed stays at 1.
    EXPECT_EQ(removed, 1);
    // Clearing gives the feature up; it has no owner afterwards.
    EXPECT_FALSE(a->isOwned());
    EXPECT_EQ(set->featureCount(), 0u);
    OmbMemoryDataSet::featureInsertedEvent.slots[0] = nullptr;
    OmbMemoryDataSet::featureRemovedEvent.slots[0] = nullptr;

    {
        // The guard takes one lock for its lifetime.
        const OmbMemoryDataSetGuard guard(set);
        EXPECT_EQ(set->lockCount(), 1u);
        set->insert(pointAt(3, 3));  // the same thread may edit under its guard
    }
    // Initialising freezes the system and bounds, so the setters below throw.
    set->initialize();
    EXPECT_EQ(errorOf([&] { set->crs(OmbCrs::wgs84MercatorWeb()); }),
              "The property \"DataSet.Crs\" can not be changed after the object has been initialized.");
    EXPECT_EQ(errorOf([&] { set->bounds(OmbRect(0, 0, 1, 1)); }),
              "The property \"MemoryDataSet.Bounds\" can not be changed after the object has been initialized.");
}

TEST_F(MemoryDataSet, FailedInitialisationIsReportedOrSuppressed) {
    const OmbRef<BrokenDataSet> broken(new BrokenDataSet);
    EXPECT_EQ(errorOf([&] { broken->query(nullptr, OmbRect::infinite(), OmbRef<OmbQuery>()); }),
              "Initialization of dataset 'broken' failed:no such file");
    const OmbRef<BrokenDataSet> quiet(new BrokenDataSet);
    // With errors suppressed, the same failure makes queries empty and lookups null.
    quiet->suppressInitializationErrors(true);
    EXPECT_TRUE(drain(quiet->query(nullptr, OmbRect::infinite(), OmbRef<OmbQuery>())).empty());
    EXPECT_FALSE(quiet->getFeature(OmbId(quiet->iid(), 1)));
}

TEST_F(MemoryDataSet, ResultsAndConfiguration) {
    // 1 + 0 + 2 features make the count of 3.
    OmbRef<OmbQueryResultSuperSet> all(new OmbQueryResultSuperSet);
    all->addQueryResult(OmbRef<OmbQueryResult>(new OmbSingleResult(pointAt(1, 1))));
    all->addQueryResult(OmbRef<OmbQueryResult>(new OmbSimpleResult()));
    all->addQueryResult(OmbRef<OmbQueryResult>(new OmbSimpleResult({pointAt(2, 2), pointAt(3, 3)})));
    EXPECT_EQ(all->featureCount(), 3);
    EXPECT_EQ(drain(all).size(), 3u);

    const auto c = OmbXmlParser::loadString(
        OmbString("<Configuration Namespace='D'>"
                  "<MemoryDataSet Name='pier' Public='true' BoundsXMin='0' BoundsYMin='0' BoundsXMax='10' "
                  "BoundsYMax='10'/><Query Name='q' Public='true' ReadLines='false'/></Configuration>"),
        {}, OmbDataSetInitialization::Delayed, {});
    const auto pier = omb_dynamic_cast<OmbMemoryDataSet>(c->getPublicObject(OmbString("pier")));
    ASSERT_TRUE(pier);
    EXPECT_FALSE(pier->initialized());
    // Read with immediate initialisation, a data set is initialised as it is
    // created: its Crs is frozen by the time the load returns.
    const auto immediate = OmbXmlParser::loadString(
        OmbString("<Configuration Namespace='D'><MemoryDataSet Name='pier' Public='true'/></Configuration>"), {},
        OmbDataSetInitialization::Immediate, {});
    const auto frozen = omb_dynamic_cast<OmbMemoryDataSet>(immediate->getPublicObject(OmbString("pier")));
    ASSERT_TRUE(frozen);
    EXPECT_TRUE(frozen->initialized());
    EXPECT_THROW(frozen->crs(OmbCrs::wgs84MercatorWeb()), OmbXPropertyFrozen);
    // userBounds comes from the four Bounds attributes.
    EXPECT_EQ(pier->userBounds(), OmbRect(0, 0, 10, 10));
    EXPECT_TRUE(*pier->crs() == *OmbCrs::wgs84LongLat());
    const auto q = omb_dynamic_cast<OmbQuery>(c->getPublicObject(OmbString("q")));
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->readLines);
    // Points stay read, because only ReadLines was set.
    EXPECT_TRUE(q->readPoints);

    // A query owns its attribute set.
    OmbRef<OmbAttributeSet> attributes(new OmbAttributeSet);
    // q now owns the attribute set, so a second query cannot take it.
    q->attributes(attributes);
    EXPECT_EQ(errorOf([&] { OmbQuery().attributes(attributes); }), "The AttributeSet is owned by another object.");
}

TEST_F(MemoryDataSet, SetsOfDataSetsAnswerAsOne) {
    const OmbRef<OmbMemoryDataSet> a(new OmbMemoryDataSet), b(new OmbMemoryDataSet);
    a->insert(pointAt(1, 1));
    b->insert(pointAt(2, 2));
    b->insert(pointAt(80, 80));
    const OmbRef<OmbDataSetSet> both(new OmbDataSetSet);
    both->add(a);
    both->add(b);
    // The window takes in a's point and b's (2, 2), in the order the sets were added.
    const auto hits = drain(both->query(nullptr, OmbRect(0, 0, 10, 10), OmbRef<OmbQuery>()));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1]->id().dsid, b->iid());
    EXPECT_EQ(OmbDataSet::dataSet(hits[1]->id().dsid)->getFeature(hits[1]->id())->id(), hits[1]->id());
    // The bounds are the union of the members' points, from (1, 1) to (80, 80).
    EXPECT_EQ(both->bounds(), OmbRect(1, 1, 80, 80));
    std::vector<std::uint64_t> iids;
    both->iids(iids);
    // The set's own iid comes first, then its members' in the order added.
    EXPECT_EQ(iids, (std::vector<std::uint64_t>{both->iid(), a->iid(), b->iid()}));
    const OmbRef<OmbMemoryDataSet> web(new OmbMemoryDataSet(OmbCrs::wgs84MercatorWeb()));
    web->name(OmbString("tiles"));
    // A member in another system is refused.
    EXPECT_EQ(errorOf([&] { both->add(web); }),
              "The Crs of data set tiles can not be set to Wgs84LongLat: the members of a DataSetSet must use its "
              "coordinate reference system");
}

TEST_F(MemoryDataSet, FeatureQueriesFilterByConditionAndSchemasListAttributes) {
    const OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    for (int depth : {3, 8, 12}) {
        const auto f = pointAt(depth, 1);
        f->attributes()->set(OmbAtoms::atom(OmbString("depth")), std::int64_t(depth));
        set->insert(f);
    }
    // This point has no depth attribute.
    set->insert(pointAt(-170, 1));
    const OmbRef<OmbFeatureQuery> deep(
        new OmbFeatureQuery(OmbRect::infinite(), OmbRef<OmbCondition>(new OmbCondition(OmbString("depth > 5")))));
    // Only depths 8 and 12 are over 5.
    EXPECT_EQ(set->getFeatures(deep, OmbRef<OmbQuery>())->count(), 2u);
    // Without a condition, the whole plane; a window past 180 degrees is
    // brought into the world first.
    EXPECT_EQ(set->getFeatures(OmbRef<OmbFeatureQuery>(), OmbRef<OmbQuery>())->count(), 4u);
    // Shifted by 360, the window spans x -175 to -165, which takes in the point at -170.
    const OmbRef<OmbFeatureQuery> past(new OmbFeatureQuery(OmbRect(185, 0, 195, 2), OmbRef<OmbCondition>()));
    const auto wrapped = set->getFeatures(past, OmbRef<OmbQuery>());
    ASSERT_EQ(wrapped->count(), 1u);
    EXPECT_EQ(wrapped->next()->asPoint()->point().x, -170);
    EXPECT_FALSE(wrapped->next());

    const OmbRef<OmbFeatureAttributeSchema> schema(new OmbFeatureAttributeSchema);
    // Three features carry depth, but the schema lists it once.
    set->getAttributeSchema(schema, OmbRef<OmbQuery>());
    ASSERT_EQ(schema->attributes()->size(), 1u);
    EXPECT_TRUE(schema->contains(OmbAtoms::atom(OmbString("depth"))));
}

TEST_F(MemoryDataSet, FeaturesAreSavedOnlyWhenAskedFor) {
    const OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    set->name(OmbString("quays"));
    set->insert(pointAt(1, 2));
    set->insert(OmbRef<OmbFeature>(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(0, 0, 3, 3))), OmbCrs::wgs84LongLat())));
    // A plain save writes no features.
    EXPECT_EQ(std::string(OmbConfiguration::save(set).view()).find("Feature"), std::string::npos);
    const OmbString withFeatures = OmbConfiguration::save(set, OmbSaveMode::IncludeFeatures);
    // Saved with its features, the set is loaded back from the XML text.
    const auto c = OmbXmlParser::loadString(withFeatures, {}, OmbDataSetInitialization::Delayed, {});
    const auto back = omb_dynamic_cast<OmbMemoryDataSet>(c->getPublicObject(OmbString("quays")));
    ASSERT_TRUE(back);
    const auto features = drain(back->query(nullptr, OmbRect::infinite(), OmbRef<OmbQuery>()));
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[0]->asPoint()->point(), OmbPoint(1, 2));
    EXPECT_EQ(features[1]->asPolygon()->area(), 9);
    // Loaded features take the new set's iid.
    EXPECT_EQ(features[1]->id().dsid, back->iid());
}

TEST_F(MemoryDataSet, RasterValuesAreSampledWhereThereAreAny) {
    const OmbRef<SquareRaster> raster(new SquareRaster);
    EXPECT_EQ(raster->getValueAt({0.5, 0.5}), 7u);
    EXPECT_EQ(raster->getNormalizedFloatValueAt({0.5, 0.5}), 0.25f);
    float value = 0;
    // (1, 1) lies on the edge and counts as inside.
    EXPECT_TRUE(raster->tryGetFloatValueAt({1, 1}, value));
    EXPECT_EQ(value, 0.5f);
    EXPECT_FALSE(raster->tryGetFloatValueAt({2, 2}, value));
    EXPECT_EQ(raster->getValuesAt(OmbPointArray{{0, 0}, {0.5, 1}}), (std::vector<std::uint32_t>{7, 7}));
    EXPECT_EQ(errorOf([&] {
                  // One point outside fails the whole call, and the error names the point and the
                  // raster.
                  raster->getFloatValuesAt(OmbPointArray{{0, 0}, {3, 0.5}});
              }),
              "The value at (3, 0.5) was not found in raster square.");
    // Vector data has no values.
    std::uint32_t v = 0;
    // A memory set holds vector data only, so no value is found.
    EXPECT_FALSE(OmbRef<OmbMemoryDataSet>(new OmbMemoryDataSet)->tryGetValueAt({0, 0}, v));
}
