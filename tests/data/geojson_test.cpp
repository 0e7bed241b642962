/*
 * Round trips OmbMemoryDataSet features through GeoJSON files with save and load. It covers
 * attributes and polygon holes, splitting multi-part geometries into separate features, and
 * conversion from the file's Web Mercator system into long/lat. It also checks that damaged files,
 * features that cannot be read whole and unwritable geometries are refused without leaving files
 * behind, and that concurrent saves to one target all succeed. Each fixture makes its own folder
 * as it is constructed and removes it in TearDown, and the tests count the folder's entries to
 * check what saves leave behind.
 */
#include <oecore/data/memorydataset.h>
#include <oecore/geometry/meshgeometry.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/polygongeometry.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../errortext.h"
#include "../runtimescope.h"

namespace {

class GeoJson : public RuntimeScope {
protected:
    // TearDown runs even after failed expectations, so the folder is removed whatever the test's
    // outcome.
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        RuntimeScope::TearDown();
    }
    OmbString path(const char* name) const { return OmbString((dir_ / name).string()); }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next line reads it.
    void write(const char* name, const char* text) const { std::ofstream(dir_ / name) << text; }

    // The folder is initialised as a member while the fixture is constructed, before SetUp, and
    // takes the running test's name.
    std::filesystem::path dir_ = [] {
        // One folder a test: ctest runs them in parallel processes.
        auto d = std::filesystem::path(::testing::TempDir()) /
                 (std::string("oecore_geojson_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(d);
        return d;
    }();
};

// Takes ownership of the raw geometry. The default long/lat system is the one a
// default-constructed OmbMemoryDataSet expects in these tests.
OmbRef<OmbFeature> featureOf(OmbGeometry* g, const OmbRef<OmbCrs>& crs = OmbCrs::wgs84LongLat()) {
    return OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(g), crs));
}

// An infinite window and a null query read every feature, in the order the result yields them.
std::vector<OmbRef<OmbFeature>> all(OmbMemoryDataSet& set) {
    std::vector<OmbRef<OmbFeature>> out;
    const auto result = set.query(nullptr, OmbRect::infinite(), OmbRef<OmbQuery>());
    while (OmbRef<OmbFeature> f = result->getNext()) out.push_back(f);
    return out;
}

}  // namespace

TEST_F(GeoJson, FeaturesGoOutAndComeBack) {
    OmbMemoryDataSet set;
    // The second vertex carries a third coordinate, 4, and the line comparison below expects it to
    // survive the file.
    const auto pier = featureOf(new OmbLineGeometry(OmbPointArray{{10, 53}, {10.1, 53.1, 4}}));
    OmbAttributeSet& a = *pier->attributes();
    a.set(OmbAtoms::atom(OmbString("name")), OmbString("Pier 7"));
    // String, 64-bit integer, double and bool values are all set, so compare checks that each type
    // comes back as written.
    a.set(OmbAtoms::atom(OmbString("berths")), std::int64_t(12));
    a.set(OmbAtoms::atom(OmbString("depth")), 8.5);
    a.setBool(OmbAtoms::atom(OmbString("lit")), true);
    set.insert(pier);
    set.insert(featureOf(new OmbPolygonGeometry(
        std::vector<OmbPointArray>{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {2, 2}}})));
    set.insert(featureOf(new OmbPointGeometry(5, 6)));
    set.save(path("harbour.geojson"));
    // After the save, harbour.geojson is the only entry in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no temporary left

    OmbMemoryDataSet back;
    back.load(path("harbour.geojson"));
    const auto features = all(back);
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[0]->asLine()->points(), pier->asLine()->points());
    EXPECT_TRUE(OmbAttributeSet::compare(*features[0]->attributes(), *pier->attributes()));
    EXPECT_EQ(features[1]->asPolygon()->ringCount(), 2u);
    // The 4 by 4 outer ring has area 16, minus the triangular hole of 0.5, giving 15.5.
    EXPECT_EQ(features[1]->asPolygon()->area(), 15.5);
    EXPECT_EQ(features[2]->asPoint()->point(), OmbPoint(5, 6));
}

TEST_F(GeoJson, MultiPartsBecomeFeaturesAndSystemsAreConverted) {
    write("parts.geojson", R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"kind": "islands"}, "geometry": {"type": "MultiPolygon",
         "coordinates": [[[[0,0],[1,0],[1,1],[0,0]]], [[[5,5],[6,5],[6,6],[5,5]]]]}},
        {"type": "Feature", "properties": {}, "geometry": {"type": "GeometryCollection",
         "geometries": [{"type": "Point", "coordinates": [3, 3]}, {"type": "LineString", "coordinates": [[0,0],[2,2]]}]}}
    ]})");
    OmbMemoryDataSet set;
    set.load(path("parts.geojson"));
    const auto features = all(set);
    // Four features: the two islands of the MultiPolygon, plus the point and the line of the
    // GeometryCollection. features[1], the second island, still carries the part's properties.
    ASSERT_EQ(features.size(), 4u);
    OmbString kind;
    EXPECT_TRUE(features[1]->attributes()->get(OmbAtoms::atom(OmbString("kind")), kind));
    EXPECT_EQ(kind, OmbString("islands"));
    EXPECT_TRUE(features[2]->isPoint());
    EXPECT_TRUE(features[3]->isLine());

    // Written in web Mercator (the file names its system), read into long/lat.
    OmbMemoryDataSet web(OmbCrs::wgs84MercatorWeb());
    OmbPoint hamburg(10, 53.5);
    // projectTo rewrites hamburg in place into Web Mercator coordinates.
    OmbCrs::wgs84LongLat()->projectTo(*OmbCrs::wgs84MercatorWeb(), hamburg);
    web.insert(featureOf(new OmbPointGeometry(hamburg), OmbCrs::wgs84MercatorWeb()));
    web.save(path("web.geojson"));
    // A default set is in long/lat, so loading converts the Web Mercator file back.
    OmbMemoryDataSet lola;
    lola.load(path("web.geojson"));
    const OmbPoint back = all(lola)[0]->asPoint()->point();
    EXPECT_NEAR(back.x, 10, 1e-9);
    EXPECT_NEAR(back.y, 53.5, 1e-9);
}

TEST_F(GeoJson, DamagedFilesAndUnwritableGeometriesAreRefused) {
    write("broken.geojson", R"({"type": "FeatureCollection", "features": [ {"type": "Feature", "geometry": {"type": )");
    OmbMemoryDataSet set;
    set.insert(featureOf(new OmbPointGeometry(1, 1)));
    // The set already holds one feature, and a refused load must leave it untouched.
    const std::string error = errorOf([&] { set.load(path("broken.geojson")); });
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // the prefix.
    EXPECT_EQ(error.rfind("Cannot read the GeoJSON file \"" + std::string(path("broken.geojson")) + "\": ", 0), 0u)
        << error;
    // errorOf yields the text "no error" when nothing is thrown.
    EXPECT_NE(errorOf([&] { set.load(path("missing.geojson")); }), "no error");
    EXPECT_EQ(set.featureCount(), 1u);

    set.insert(featureOf(new OmbMeshGeometry(OmbPointArray{{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2})));
    EXPECT_NE(errorOf([&] { set.save(path("mesh.geojson")); }).find("only points, lines and polygons"),
              std::string::npos);
    // The refused save leaves neither the target file nor a temporary file.
    EXPECT_FALSE(std::filesystem::exists(std::string(path("mesh.geojson"))));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // only broken.geojson
}

// A feature that cannot be read whole refuses the file, by its index and id:
// OGR would leave out its geometry (or read NaN as an empty point) and
// load the rest.
TEST_F(GeoJson, FeaturesThatCannotBeReadWholeRefuseTheFile) {
    const std::string good = R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[1,2]}})";
    // Each case pairs a geometry text with the reason the error must give for it.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type":"Point","coordinates":"x"})", "its geometry cannot be read"},
        {R"({"type":"Blob","coordinates":[1,2]})", "its geometry cannot be read"},
        {R"({"type":"Point","coordinates":[1]})", "its geometry cannot be read"},
        {R"({"type":"MultiPoint","coordinates":[[1,2],[3]]})", "its geometry cannot be read"},
        {R"({"type":"Point","coordinates":[NaN,2]})", "its geometry is empty or not a number"},
        {R"({"type":"Point","coordinates":[1e400,2]})", "a coordinate is not finite"},
        {R"({"type":"LineString","coordinates":[[0,0],[Infinity,1]]})", "a coordinate is not finite"},
    };
    for (const auto& [geometry, reason] : cases) {
        SCOPED_TRACE(geometry);
        // The good feature is index 0, so the bad feature is reported as feature 1.
        write("bad.geojson", (R"({"type":"FeatureCollection","features":[)" + good +
                              R"(,{"type":"Feature","id":"pier-7","properties":{},"geometry":)" + geometry + "}]}")
                                 .c_str());
        OmbMemoryDataSet set;
        const std::string error = errorOf([&] { set.load(path("bad.geojson")); });
        EXPECT_NE(error.find(std::string("feature 1 (id pier-7) is refused: ") + reason), std::string::npos) << error;
        // The good feature is not loaded either; the whole file is refused.
        EXPECT_EQ(set.featureCount(), 0u);
    }
    // A feature without geometry is no fault: it has nothing to draw.
    write("empty.geojson", (R"({"type":"FeatureCollection","features":[)" + good +
                            R"(,{"type":"Feature","properties":{},"geometry":null}]})")
                               .c_str());
    OmbMemoryDataSet set;
    set.load(path("empty.geojson"));
    EXPECT_EQ(set.featureCount(), 1u);
}

// Saves write a temporary of their own: a stale file of another save's
// name is no obstacle, and two saves to one target both complete.
TEST_F(GeoJson, SavesNeverSpoilEachOther) {
    // A stale file with the temporary name is present before any save.
    write("harbour.geojson.partial", "left over");
    OmbMemoryDataSet set;
    for (int i = 0; i < 200; ++i) set.insert(featureOf(new OmbPointGeometry(i * 0.1, 1)));
    set.save(path("harbour.geojson"));
    EXPECT_TRUE(std::filesystem::exists(std::string(path("harbour.geojson.partial"))));  // not ours to remove
    std::vector<std::thread> savers;
    std::atomic<int> failures{0};
    // Four threads save the same set to one target at once, and every save is expected to
    // complete.
    for (int t = 0; t < 4; ++t)
        savers.emplace_back([&] {
            try {
                set.save(path("harbour.geojson"));
            } catch (const OmbException&) {
                ++failures;
            }
        });
    for (std::thread& saver : savers) saver.join();
    EXPECT_EQ(failures, 0);
    OmbMemoryDataSet back;
    back.load(path("harbour.geojson"));
    EXPECT_EQ(back.featureCount(), 200u);
    // Two entries remain: the target and the stale temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}
