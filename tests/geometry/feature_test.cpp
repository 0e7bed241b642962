/*
 * Tests how an OmbFeature claims its geometry and attribute set, how its read-only status and
 * dataset id change, and what bounds, sizes and dumps it reports. It also tests how features and
 * geometries load from and save to XML configurations. A claim is exclusive: construction with an
 * object that is already owned throws, and a failed construction leaves the geometry unowned.
 */
#include <oecore/config/configuration.h>
#include <oecore/config/xmlparser.h>
#include <oecore/crs/projections/azimuthal.h>
#include <oecore/geometry/feature.h>
#include <oecore/geometry/meshgeometry.h>
#include <oecore/geometry/multigeometry.h>
#include <oecore/geometry/rastergeometry.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "../errortext.h"
#include "../runtimescope.h"

namespace {

class Feature : public RuntimeScope {};

// Returns a new, unowned line of length 5 on each call, so every feature built from it can claim
// it.
OmbRef<OmbLineGeometry> someLine() {
    return OmbRef<OmbLineGeometry>(new OmbLineGeometry(OmbPointArray{{0, 0}, {3, 4}}));
}

// Every feature built here uses WGS 84 longitude/latitude and the id (7, 42).
OmbRef<OmbFeature> featureOf(const OmbRef<OmbGeometry>& geometry, bool readOnly = false) {
    return OmbRef<OmbFeature>(new OmbFeature(geometry, OmbCrs::wgs84LongLat(), OmbId(7, 42), readOnly));
}

// Wraps the body in a Configuration element with namespace F and loads it with delayed dataset
// initialization.
OmbRef<OmbConfiguration> load(const char* body) {
    return OmbXmlParser::loadString(
        OmbString("<Configuration Namespace='F'>") + OmbString(body) + OmbString("</Configuration>"), {},
        OmbDataSetInitialization::Delayed, {});
}

}  // namespace

TEST_F(Feature, ConstructionClaimsGeometryAndAttributes) {
    const auto line = someLine();
    const auto feature = featureOf(line);
    EXPECT_TRUE(line->isOwned());
    EXPECT_TRUE(feature->isLine());
    EXPECT_TRUE(feature->asLine());
    EXPECT_FALSE(feature->asPolygon());
    unsigned long geoType = 0;
    ASSERT_TRUE(feature->attributes()->get(OmbAttributeSet::geoTypeKey, geoType));
    // The geometry type is kept as an atom attribute, which reads back here as "line" and does not
    // count as a real attribute.
    EXPECT_EQ(OmbAtoms::name(static_cast<OmbAtom>(geoType)), OmbString("line"));
    EXPECT_TRUE(feature->noAttributesExceptForGeoType());
    EXPECT_EQ(feature->iid(), 42u);

    // A second feature cannot take the geometry; the first keeps it.
    EXPECT_EQ(errorOf([&] { featureOf(line); }), "The Geometry is owned by another object.");
    EXPECT_EQ(feature->geometry().get(), line.get());
    // An attribute set already in use: the geometry is given back.
    const auto other = someLine();
    EXPECT_EQ(errorOf([&] { OmbFeature(other, OmbCrs::wgs84LongLat(), feature->attributes()); }),
              "The AttributeSet is owned by another object.");
    // The failed construction releases the line, leaving it free for another owner.
    EXPECT_FALSE(other->isOwned());

    const OmbRef<OmbMultiLineGeometry> multi(new OmbMultiLineGeometry);
    EXPECT_EQ(errorOf([&] { featureOf(multi); }), "An an attempt was made to use an unsupported geometry type.");
    EXPECT_FALSE(multi->isOwned());
    EXPECT_EQ(errorOf([&] { featureOf(OmbRef<OmbGeometry>()); }), "Value \"geometry\" is null in Feature.");
}

TEST_F(Feature, ReadOnlyFollowsTheGeometry) {
    const auto feature = featureOf(someLine());
    feature->attributes()->set(OmbAtoms::atom(OmbString("name")), OmbString("A road"));
    EXPECT_FALSE(feature->noAttributesExceptForGeoType());
    // setDataSet replaces only the dataset part of the id, so (7, 42) becomes (9, 42).
    feature->setDataSet(9, false);
    EXPECT_EQ(feature->id(), OmbId(9, 42));
    EXPECT_FALSE(feature->isReadOnly());
    // Once marked read-only, the feature and its attributes refuse changes: moving throws, and a
    // container can no longer claim it.
    feature->setDataSet(10, true);
    EXPECT_TRUE(feature->isReadOnly());
    EXPECT_TRUE(feature->attributes()->isReadOnly());
    EXPECT_EQ(errorOf([&] { feature->move({1, 1}); }), "The Geometry is read-only.");
    EXPECT_FALSE(feature->takeOwnership(0));

    const auto readOnly = featureOf(someLine(), true);
    EXPECT_TRUE(readOnly->geometry()->isReadOnly());
    // A clone is writable, with copies of geometry and attributes.
    const OmbRef<OmbFeature> copy(readOnly->clone());
    EXPECT_FALSE(copy->isReadOnly());
    EXPECT_NE(copy->geometry().get(), readOnly->geometry().get());
    EXPECT_EQ(copy->id(), readOnly->id());
    copy->move({1, 1});
    EXPECT_EQ(copy->asLine()->points()[0], OmbPoint(1, 1));
}

// Two containers racing for one feature: exactly one wins.
TEST_F(Feature, OneContainerClaimsAFeature) {
    // Fifty rounds of four threads claiming at once; the atomic counter of successes must end at
    // exactly 1.
    for (int round = 0; round < 50; ++round) {
        const auto feature = featureOf(someLine());
        std::atomic<int> wins{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) threads.emplace_back([&] { wins += feature->takeOwnership(0) ? 1 : 0; });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(wins.load(), 1);
        feature->releaseOwnership();
        EXPECT_FALSE(feature->isOwned());
    }
}

TEST_F(Feature, SizesBoundsAndDumps) {
    const auto feature = featureOf(someLine());
    // The expected size is the geometry's size plus the attributes' size plus a fixed 80.
    EXPECT_EQ(feature->sizeOf(), feature->geometry()->sizeOf() + feature->attributes()->sizeOf() + 80);
    EXPECT_EQ(feature->bounds(), OmbRect(0, 0, 3, 4));
    // Bounds are cut to the valid area of the system.
    const auto beyond = featureOf(OmbRef<OmbGeometry>(new OmbLineGeometry(OmbPointArray{{170, 0}, {200, 95}})));
    // The line reaches (200, 95), past longitude 180 and latitude 90, so the box stops at (170, 0,
    // 180, 90).
    EXPECT_EQ(beyond->bounds(), OmbRect(170, 0, 180, 90));

    // On a whole-globe azimuthal projection a polygon touching the rim
    // covers the far side: the whole disc.
    OmbRef<OmbAzimuthalEquidistant> aeqd(new OmbAzimuthalEquidistant);
    aeqd->shape(OmbEarthShape::Sphere);
    const OmbRef<OmbCrs> globe(new OmbCrs(aeqd, OmbGeodeticDatum::wgs84()));
    // rim is the largest x of the projection's bounds, which is the edge of the disc.
    const double rim = globe->bounds().xmax;
    const auto onGlobe = [&](double reach) {
        const OmbRef<OmbFeature> f(
            new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(OmbRect(0, 0, reach, 1000))), globe));
        return f->bounds(1000);
    };
    EXPECT_EQ(onGlobe(rim / 2), OmbRect(0, 0, rim / 2, 1000));
    // Half way out, the polygon keeps its own box; within 500 of the rim, the answer is the
    // system's whole bounds.
    EXPECT_EQ(onGlobe(rim - 500), globe->bounds());

    const std::vector<OmbString> lines = feature->dumpLines();
    ASSERT_GE(lines.size(), 5u);
    // rfind from position 0 matches only at the start, so the first line must begin with this
    // prefix.
    EXPECT_EQ(std::string(lines[0].view()).rfind("OmbFeature: 0x", 0), 0u);
    EXPECT_EQ(lines[1], OmbString("  id: {dsid: 7, goid: 42}"));
    EXPECT_EQ(lines[2], OmbString("  crs: epsg:4326"));
    EXPECT_EQ(lines[3], OmbString("  geometry: Line, 2 points"));
    const std::string path = ::testing::TempDir() + "feature_dump.txt";
    // Removing the file first keeps a stale dump from satisfying the check.
    std::remove(path.c_str());
    dumpFeatureToFile(feature.get(), path.c_str());
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("id: {dsid: 7, goid: 42}"), std::string::npos);
    std::remove(path.c_str());
}

TEST_F(Feature, ReadAndSavedAsConfiguration) {
    const auto c = load(
        "<Feature Name='road' Public='true' ReadOnly='true'>"
        "  <Feature.Crs><Crs Authority='epsg' AuthorityCode='4326'/></Feature.Crs>"
        "  <Feature.Geometry><LineGeometry Points='0 0; 10 0 5; 10 10'/></Feature.Geometry>"
        "  <Feature.Id><Id Dsid='3' Goid='99'/></Feature.Id>"
        "</Feature>"
        "<PolygonGeometry Name='field' Public='true' Outline='0 0; 4 0; 4 4; 0 4'>"
        "  <PolygonGeometry.Holes><LineGeometryVec><LineGeometry Points='1 1; 2 1; 2 2'/></LineGeometryVec>"
        "  </PolygonGeometry.Holes>"
        "</PolygonGeometry>"
        "<MeshGeometry Name='mesh' Public='true' Points='0 0; 1 0; 0 1' Triangles='0 1 2'/>");
    const auto road = omb_dynamic_cast<OmbFeature>(c->getPublicObject(OmbString("road")));
    ASSERT_TRUE(road);
    EXPECT_TRUE(road->isReadOnly());
    EXPECT_EQ(road->id(), OmbId(3, 99));
    // Semicolons separate points and a third number is z, so the middle point is (10, 0, 5).
    EXPECT_EQ(road->asLine()->points(), (OmbPointArray{{0, 0}, {10, 0, 5}, {10, 10}}));
    EXPECT_TRUE(*road->crs() == *OmbCrs::wgs84LongLat());
    const auto field = omb_dynamic_cast<OmbPolygonGeometry>(c->getPublicObject(OmbString("field")));
    ASSERT_TRUE(field);
    // The 4 by 4 outline covers 16, less the triangular hole (1,1), (2,1), (2,2) of area 0.5.
    EXPECT_EQ(field->area(), 15.5);
    EXPECT_TRUE(omb_dynamic_cast<OmbMeshGeometry>(c->getPublicObject(OmbString("mesh")))->isValid());

    // Saved and read again, the same (a feature has no name of its own).
    const auto again = OmbXmlParser::loadString(road->save(), {}, OmbDataSetInitialization::Delayed, {});
    const auto reread = omb_dynamic_cast<OmbFeature>(again->getPublicObject(OmbString("Feature0")));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->asLine()->points(), road->asLine()->points());
    EXPECT_EQ(reread->id(), road->id());
    EXPECT_TRUE(reread->isReadOnly());
    const auto fieldAgain = OmbXmlParser::loadString(field->save(), {}, OmbDataSetInitialization::Delayed, {});
    EXPECT_EQ(omb_dynamic_cast<OmbPolygonGeometry>(fieldAgain->getPublicObject(OmbString("PolygonGeometry0")))->area(),
              15.5);

    // Only a part of each message is matched, so the surrounding text may vary.
    EXPECT_NE(errorOf([] { load("<Feature Name='f'/>"); }).find("Value \"Geometry\" is null in Feature."),
              std::string::npos);
    EXPECT_NE(errorOf([] { load("<LineGeometry Name='l' Points='1 2; x'/>"); }).find("point list"), std::string::npos);
}

TEST_F(Feature, PointMeshAndRasterGeometries) {
    const OmbRef<OmbPointGeometry> point(new OmbPointGeometry(1, 2, 3));
    // Projected onto the x axis, (1, 2, 3) gives (1, 0); projected onto a zero-length line, it
    // gives that line's single point.
    EXPECT_EQ(point->projectOnLine({0, 0}, {10, 0}), OmbPoint(1, 0));
    EXPECT_EQ(point->projectOnLine({5, 5}, {5, 5}), OmbPoint(5, 5));
    EXPECT_NEAR(point->pointAtAngleAndDistance(M_PI / 2, 2).y, 4, 1e-12);
    const auto feature = featureOf(point);
    EXPECT_EQ(feature->points()[0], OmbPoint(1, 2, 3));
    EXPECT_EQ(feature->bounds(), OmbRect(1, 2, 1, 2));

    const OmbRef<OmbMeshGeometry> mesh(new OmbMeshGeometry(OmbPointArray{{0, 0}, {1, 0}, {0, 1}}, {0, 1, 3}));
    // Index 3 is out of range for three points; setting it to 2 makes the mesh valid.
    EXPECT_FALSE(mesh->isValid());
    mesh->wtriangles()[2] = 2;
    EXPECT_TRUE(mesh->isValid());
    EXPECT_TRUE(featureOf(mesh)->isMesh());

    const OmbRef<OmbRasterGeometry> raster(new OmbRasterGeometry(OmbRect(0, 0, 100, 50), 200, 100));
    // Moving shifts the bounds by 10 in x, and the point facade holds the four corners.
    raster->move({10, 0});
    EXPECT_EQ(raster->bounds(), OmbRect(10, 0, 110, 50));
    EXPECT_EQ(raster->createPointArrayFacade().size(), 4u);
    EXPECT_TRUE(featureOf(raster)->isRaster());
    EXPECT_EQ(errorOf([] { OmbRasterGeometry(OmbRect(0, 0, 1, 1), 0, 5); }),
              "The raster geometry 0 x 5 has zero size.");
}
