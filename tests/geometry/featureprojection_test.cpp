/*
 * Checks how a feature is converted between coordinate systems and moved on the earth, all inside
 * the RuntimeScope fixture. Conversions go from long/lat to UTM with and without densified edges,
 * from a UTM zone back across the antimeridian (where the feature splits), in place, and with a
 * failing point. Other tests check that a compass move keeps ground distances and azimuths, and
 * that project parameters can be read from an XML configuration. lolaFeature and paramsFor are the
 * shared builders: a long/lat feature with id (1, 5), and default parameters with only the edge
 * choice changed.
 */
#include <oecore/config/configuration.h>
#include <oecore/config/xmlparser.h>
#include <oecore/geometry/feature.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/polygongeometry.h>

#include <gtest/gtest.h>

#include <cmath>

#include "../runtimescope.h"

namespace {

// Adds nothing to RuntimeScope; it only lets each test here run with that scope set up and torn
// down.
class FeatureProjection : public RuntimeScope {};

// The feature takes the geometry through a reference, so callers pass a fresh heap object; the
// fixed id lets tests check it survives conversion.
OmbRef<OmbFeature> lolaFeature(OmbGeometry* geometry) {
    return OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(geometry), OmbCrs::wgs84LongLat(), OmbId(1, 5)));
}

// Every other field keeps its default, so the dense case below depends on the default maximum edge
// length.
OmbProjectParams paramsFor(OmbEdgesToSegmentize edges) {
    OmbProjectParams params;
    params.edgesToSegmentize = edges;
    return params;
}

}  // namespace

TEST_F(FeatureProjection, PointsConvertAndEdgesAreDensifiedAsAsked) {
    const OmbRef<OmbCrs>& utm = OmbCrs::wgs84Utm(33, OmbUTMHemisphere::North);
    const auto road = lolaFeature(new OmbLineGeometry(OmbPointArray{{10, 50}, {20, 50}}));
    // ClippedPolygons does not touch a line, so the converted road keeps exactly its two points.
    const auto plain = road->projectTo(utm, paramsFor(OmbEdgesToSegmentize::ClippedPolygons));
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->crs().get(), utm.get());
    EXPECT_EQ(plain[0]->id(), OmbId(1, 5));
    // The expected end is projected by the same long/lat to UTM conversion, which is why exact
    // equality can be asserted.
    OmbPoint expected(20, 50);
    OmbCrs::wgs84LongLat()->projectTo(*utm, expected);
    EXPECT_EQ(plain[0]->asLine()->points().size(), 2u);
    EXPECT_EQ(plain[0]->asLine()->points()[1], expected);
    // 10 degrees along 50 N is about 1110 km on the nominal scale: three
    // pieces of at most 500 km.
    const auto dense = road->projectTo(utm, paramsFor(OmbEdgesToSegmentize::All));
    EXPECT_EQ(dense[0]->asLine()->points().size(), 4u);

    // Clipped polygons are densified by default, others not.
    const OmbRef<OmbPolygonGeometry> field(new OmbPolygonGeometry(OmbRect(10, 40, 20, 50)));
    // Flagged as possibly having long edges, the rectangle is densified under default parameters,
    // so its outline gains points beyond the four corners.
    field->mayHaveLongEdges(true);
    const auto clipped = lolaFeature(field.get())->projectTo(utm, OmbProjectParams());
    EXPECT_GT(clipped[0]->asPolygon()->points(0).size(), 4u);
    // The same rectangle without the flag keeps its four corners.
    const auto whole = lolaFeature(new OmbPolygonGeometry(OmbRect(10, 40, 20, 50)))->projectTo(utm, OmbProjectParams());
    EXPECT_EQ(whole[0]->asPolygon()->points(0).size(), 4u);

    // Already there: passed on as is.
    const auto same = road->projectTo(OmbCrs::wgs84LongLat(), OmbProjectParams());
    ASSERT_EQ(same.size(), 1u);
    // Pointer equality: a feature already in the target system comes back as the very same object.
    EXPECT_EQ(same[0].get(), road.get());
}

TEST_F(FeatureProjection, CrossingTheAntimeridianSplitsTheFeature) {
    const OmbRef<OmbCrs>& zone60 = OmbCrs::wgs84Utm(60, OmbUTMHemisphere::North);
    // Projected into zone 60 first, so converting back to long/lat has to cross longitude 180
    // between the two points.
    OmbPointArray across{{178, 10}, {-178, 12}};
    OmbCrs::wgs84LongLat()->projectTo(*zone60, across);
    const OmbRef<OmbFeature> line(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbLineGeometry(across)), zone60, OmbId(2, 3)));
    const auto pieces = line->projectTo(OmbCrs::wgs84LongLat(), OmbProjectParams());
    // The line is cut at the antimeridian, so one piece ends at 180 and the other starts at -180.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0]->asLine()->points().back().x, 180, 1e-9);
    EXPECT_NEAR(pieces[1]->asLine()->points().front().x, -180, 1e-9);

    // Spans 178 to 182 east (4 degrees) by 10 to 12 north (2 degrees), so the parts together
    // should cover 8 square degrees.
    OmbPointArray box{{178, 10}, {-178, 10}, {-178, 12}, {178, 12}};
    OmbCrs::wgs84LongLat()->projectTo(*zone60, box);
    const OmbRef<OmbFeature> area(new OmbFeature(OmbRef<OmbGeometry>(new OmbPolygonGeometry(box)), zone60));
    // None turns densification off, so the areas come only from the split, not from added points.
    const auto parts = area->projectTo(OmbCrs::wgs84LongLat(), paramsFor(OmbEdgesToSegmentize::None));
    ASSERT_EQ(parts.size(), 2u);
    double total = 0;
    for (const auto& part : parts) {
        EXPECT_TRUE(OmbRect(-180, -90, 180, 90).covers(part->bounds()));
        total += part->asPolygon()->area();
    }
    EXPECT_NEAR(total, 8, 0.01);
}

TEST_F(FeatureProjection, InPlaceAndFailures) {
    const OmbRef<OmbCrs>& utm = OmbCrs::wgs84Utm(32, OmbUTMHemisphere::North);
    const auto road = lolaFeature(new OmbLineGeometry(OmbPointArray{{9, 50}, {9.5, 50.5}}));
    const OmbGeometry* before = road->geometry().get();
    std::vector<OmbRef<OmbFeature>> out;
    // The final true asks for an in-place conversion: the output holds the input feature itself,
    // with a new, owned geometry and the new system.
    ASSERT_TRUE(road->projectTo(utm.get(), out, nullptr, true));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].get(), road.get());
    EXPECT_NE(road->geometry().get(), before);
    EXPECT_TRUE(road->geometry()->isOwned());
    EXPECT_EQ(road->crs().get(), utm.get());
    // Zone 32 has its central meridian at 9 east, where UTM puts the false easting of 500000 m.
    EXPECT_NEAR(road->asLine()->points()[0].x, 500000, 1e-6);

    // A point that does not convert: nothing comes out.
    const auto bad = lolaFeature(new OmbLineGeometry(OmbPointArray{{9, 50}, {std::nan(""), 50}}));
    out.clear();
    EXPECT_FALSE(bad->projectTo(utm.get(), out, nullptr, false));
    EXPECT_TRUE(out.empty());
}

TEST_F(FeatureProjection, MovedOnEarthTheShapeKeepsItsGroundSize) {
    const OmbCrs& lola = *OmbCrs::wgs84LongLat();
    const auto square = lolaFeature(new OmbPolygonGeometry(OmbRect(0, 0, 0.01, 0.01)));
    const OmbPointArray before = square->asPolygon()->points(0);
    // The shape is carried so that its first vertex lands on the destination; with false it is not
    // turned, so distances and azimuths from that vertex stay as before.
    square->moveOnEarthAsCompass({0, 0}, {30, 60}, false);
    const OmbPointArray& after = square->asPolygon()->points(0);
    EXPECT_EQ(after[0], OmbPoint(30, 60));
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_NEAR(lola.distance(after[0], after[i]), lola.distance(before[0], before[i]), 1e-3);
        EXPECT_NEAR(lola.distanceAndAzimuths(after[0], after[i]).azimuth,
                    lola.distanceAndAzimuths(before[0], before[i]).azimuth, 1e-9);
    }
    // Turned with the course: the azimuths change by the geodesic's turn.
    const auto turned = lolaFeature(new OmbPointGeometry(0.01, 0));
    turned->moveOnEarthAsCompass({0, 0}, {30, 60}, true);
    const OmbGeodesicInverse move = lola.distanceAndAzimuths({0, 0}, {30, 60});
    const double azimuth = lola.distanceAndAzimuths({30, 60}, turned->asPoint()->point()).azimuth;
    // With turning on, the expected azimuth is 90 plus the change of heading along the path:
    // arrival heading (backAzimuth + 180) minus departure heading (azimuth). remainder wraps the
    // difference into -180..180 before comparing with 0.
    EXPECT_NEAR(std::remainder(azimuth - (90 + move.backAzimuth + 180 - move.azimuth), 360), 0, 1e-6);
}

TEST_F(FeatureProjection, ParametersFromAConfiguration) {
    const auto c = OmbXmlParser::loadString(
        OmbString("<Configuration Namespace='P'><ProjectParams Name='p' Public='true' MaxEdgeLength='1000' "
                  "EdgesToSegmentize='All'/></Configuration>"),
        {}, OmbDataSetInitialization::Delayed, {});
    // Looked up by its Name, "p", after a delayed-initialization load.
    const auto params = omb_dynamic_cast<OmbProjectParams>(c->getPublicObject(OmbString("p")));
    ASSERT_TRUE(params);
    EXPECT_EQ(params->maxEdgeLength, 1000);
    // Not set in the XML, so it keeps its default of 1.0.
    EXPECT_EQ(params->maxRasterDisplacement, 1.0);
    EXPECT_EQ(params->edgesToSegmentize, OmbEdgesToSegmentize::All);
}
