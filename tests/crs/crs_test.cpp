/*
 * Tests OmbCrs, a coordinate reference system built from a projection and a geodetic datum. It
 * covers predefined systems and their EPSG, OGC CRS and ESRI codes, equality, conversions between
 * systems, rectangles and lines, measurement and intersection on the ellipsoid, loading from
 * configurations, and degree-minute-second text. Conversions and distances are compared with
 * PROJ's cs2cs and GeographicLib's GeodSolve, run as external tools; size checks stop a test with
 * the package name when a tool gives no output. Errors are compared as exact message text through
 * errorOf and placedErrorOf. Every test runs under the RuntimeScope fixture.
 */
#include <oecore/config/configuration.h>
#include <oecore/core/exception.h>
#include <oecore/crs/crs.h>
#include <oecore/crs/projections/azimuthal.h>
#include <oecore/crs/projections/equidistantcylindrical.h>
#include <oecore/crs/projections/lambertconformalconic.h>
#include <oecore/crs/projections/mercator.h>
#include <oecore/crs/projections/transversemercator.h>

#include <gtest/gtest.h>

#include <sstream>

#include "../errortext.h"
#include "../runtimescope.h"
#include "projectiontest.h"
#include "referencetool.h"
#include "testdatums.h"

namespace {

class Crs : public RuntimeScope {};

// Transverse Mercator with central meridian −2, origin latitude 49, false easting 400000, false
// northing −100000 and the given scale, on the OSGB36 datum; these are the same parameters passed
// to cs2cs below.
OmbRef<OmbCrs> britishNationalGrid() {
    return OmbRef<OmbCrs>(
        new OmbCrs(OmbRef<OmbProjection>(new OmbTransverseMercator(-2, 49, 400000, -100000, 0.9996012717)), osgb36()));
}

// Returns the message that fromAuthorityAndCode raises for the code, so it can be compared with
// the expected range messages.
std::string rangeErrorOf(const char* authority, const char* code) {
    return errorOf([&] { OmbCrs::fromAuthorityAndCode(OmbString(authority), OmbString(code)); });
}

}  // namespace

// Predefined systems are single shared instances: the runtime registry, the static accessors and
// lookup by id all return the same pointer.
TEST_F(Crs, PredefinedSystemsAndTheirCodes) {
    EXPECT_EQ(OmbRuntime::getPredefinedObject(OmbString("Crs.Wgs84LongLat")).get(), OmbCrs::wgs84LongLat().get());
    EXPECT_EQ(OmbCrs::wgs84LongLat()->authorityCode(), OmbString("4326"));
    const OmbRef<OmbCrs>& utm = OmbCrs::wgs84Utm(33, OmbUTMHemisphere::South);
    EXPECT_EQ(utm->name(), OmbString("Wgs84Utm33S"));
    // A WGS84 UTM south zone has id 32700 + zone, so 33 S gives 32733.
    EXPECT_EQ(utm->id(), 32733);
    EXPECT_EQ(OmbRuntime::getPredefinedObject(OmbString("Crs.Wgs84Utm33S")).get(), utm.get());
    // 32661 and 5041 both resolve to the UPS North instance, while 32700 resolves to nothing.
    EXPECT_EQ(OmbCrs::findPredefinedInstance(32661).get(), OmbCrs::findPredefinedInstance(5041).get());
    EXPECT_EQ(OmbCrs::findPredefinedInstance(5041).get(), OmbCrs::wgs84UpsNorth().get());
    EXPECT_FALSE(OmbCrs::findPredefinedInstance(32700));
    EXPECT_EQ(OmbCrs::findPredefinedInstance(3006).get(), OmbCrs::SWEREF99TM().get());
    // SWEREF99 TM is found by id 3006 but is not registered under a Crs. name in the runtime.
    EXPECT_FALSE(OmbRuntime::getPredefinedObject(OmbString("Crs.SWEREF99TM")));
    // Longitude −3 falls in zone floor((−3 + 180) / 6) + 1 = 30.
    EXPECT_EQ(OmbCrs::fromUtmProjectionForPoint({-3, 40}).get(), OmbCrs::wgs84Utm(30, OmbUTMHemisphere::North).get());
    EXPECT_EQ(errorOf([] { OmbCrs::wgs84Utm(0, OmbUTMHemisphere::North); }),
              "Value \"zone\" is out of range in wgs84Utm( zone, hemisphere), should be 1, 2, 3, ..., or 60.");
}

// Equality compares datum and projection, unless both systems carry authoritative codes that
// match, which decide it alone whatever the authority's letter case. A code given after the
// projection and datum is only a label and takes no part.
TEST_F(Crs, EqualityCodesAndIds) {
    const auto tm = OmbProjection::utm(33, OmbUTMHemisphere::North);
    const auto wgs84 = OmbGeodeticDatum::wgs84();
    // Different codes, same datum and projection: equal.
    const OmbCrs a(OmbString("epsg"), OmbString("32633"), tm, wgs84),
        b(OmbString("epsg"), OmbString("3006"), tm, wgs84);
    EXPECT_TRUE(a == b);
    // Equal authoritative codes decide alone; labels never do.
    const OmbCrs c(OmbString("EPSG"), OmbString("32633"), OmbProjection::mercator1SPWeb(), wgs84);
    EXPECT_TRUE(a == c);
    const OmbCrs labelled(OmbProjection::mercator1SPWeb(), wgs84, OmbString("epsg"), OmbString("32633"));
    EXPECT_FALSE(a == labelled);
    EXPECT_TRUE(a != OmbCrs(OmbProjection::mercator1SPWeb(), osgb36()));
    // Without a code, or with code 0, the id is 0; a non-numeric code raises an error that names
    // the system and the allowed range.
    EXPECT_EQ(OmbCrs(tm, wgs84).id(), 0);
    EXPECT_EQ(OmbCrs(OmbString("epsg"), OmbString("0"), tm, wgs84).id(), 0);
    OmbCrs named(OmbString("epsg"), OmbString("x1"), tm, wgs84);
    named.name(OmbString("Odd"));
    EXPECT_EQ(errorOf([&] { named.id(); }),
              "The id of Crs Odd cannot be extracted, because the authorityCode was x1 but should have been in the "
              "range epsg:1024 to epsg:32767.");
    EXPECT_EQ(errorOf([&] { OmbCrs(OmbRef<OmbProjection>(), wgs84); }), "Value \"projection\" is null in Crs.");
}

// EPSG codes must lie within 2000–5999, 7000–7999 or 20000–32767; the range bounds themselves do
// not raise the range error, whatever else they may raise.
TEST_F(Crs, AuthoritiesCodesAndUrns) {
    const char* epsgRange =
        "Value \"authorityCode\" is out of range in Crs.FromAuthorityAndCode( epsg, authorityCode), "
        "should be between 2000 and 5999 or between 7000 and 7999 or between 20000 and 32767..";
    EXPECT_EQ(rangeErrorOf("epsg", "1999"), epsgRange);
    EXPECT_EQ(rangeErrorOf("EPSG", "6000"), epsgRange);
    for (const char* code : {"2000", "5999", "7000", "32767"}) EXPECT_NE(rangeErrorOf("epsg", code), epsgRange);
    EXPECT_EQ(OmbCrs::fromAuthorityAndCode(OmbString("epsg"), OmbString("32633")).get(),
              OmbCrs::wgs84Utm(33, OmbUTMHemisphere::North).get());
    // The OGC CRS authority knows 84, 83 and 27; 83 equals WGS84 long/lat, and 27 needs a datum
    // shift choice.
    EXPECT_EQ(OmbCrs::fromAuthorityAndCode(OmbString("crs"), OmbString("84"))->name(), OmbString("Crs84LongLat"));
    EXPECT_TRUE(*OmbCrs::fromAuthorityAndCode(OmbString("CRS"), OmbString("83")) == *OmbCrs::wgs84LongLat());
    EXPECT_EQ(rangeErrorOf("crs", "27"),
              "Cannot construct the OGC coordinate system Crs:27 (NAD27 with Long before Lat) because no datum shift "
              "for NAD27 was given, and Ombravel does not know any generally useful datum shift. (You would get a "
              "datum shift for Contiguous U.S. if you had used DatumShiftChoice = Lenient.)");
    const auto nad27 = OmbCrs::fromAuthorityAndCode(OmbString("crs"), OmbString("27"), OmbDatumShiftChoice::Lenient);
    // The catalogue's shift for the contiguous United States.
    EXPECT_EQ(nad27->geodeticDatum()->datumShift()->authorityCode(), OmbString("1173"));
    EXPECT_TRUE(nad27->geodeticDatum()->ellipsoid()->equivalent(*OmbEllipsoid::clarke1866()));
    EXPECT_EQ(rangeErrorOf("crs", "99"),
              "Value \"authorityCode\" is out of range in Crs.FromAuthorityAndCode( \"crs\", authorityCode), should "
              "be 27, 83 or 84..");
    EXPECT_EQ(rangeErrorOf("iau", "1"),
              "Cannot construct Crs iau:1, because the authority iau is not recognized (only EPSG, CRS and ESRI are "
              "supported).");
    // fromUrn accepts the short authority:code form, the OGC URN with an empty version, and the
    // OGC CRS84 URN.
    EXPECT_EQ(OmbCrs::fromUrn(OmbString("EPSG:4326")).get(), OmbCrs::wgs84LongLat().get());
    EXPECT_EQ(OmbCrs::fromUrn(OmbString("urn:ogc:def:crs:EPSG::3857")).get(), OmbCrs::wgs84MercatorWeb().get());
    EXPECT_EQ(OmbCrs::fromUrn(OmbString("urn:ogc:def:crs:OGC:1.3:CRS84"))->authorityCode(), OmbString("84"));
}

// Random long/lat points are projected onto the grid and then converted to UTM 30, both as an
// array and point by point; the two results must match exactly and agree with cs2cs to within a
// millimetre.
TEST_F(Crs, ProjectToAgreesWithProjAcrossDatums) {
    const auto grid = britishNationalGrid();
    const OmbCrs& utm30 = *OmbCrs::wgs84Utm(30, OmbUTMHemisphere::North);
    const auto points = randomPoints(277, 500, -6, 2, 50, 58);
    std::vector<OmbPoint> gridPoints;
    // The comma operator projects each copy in place and then stores it.
    for (OmbPoint p : points) grid->project(p), gridPoints.push_back(p);
    const auto expected = cs2cs(
        "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
        "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489",
        "+proj=utm +zone=30 +datum=WGS84", gridPoints);
    ASSERT_EQ(expected.size(), points.size()) << "cs2cs (proj-bin) is needed";
    OmbPointArray array(gridPoints.size());
    for (std::size_t i = 0; i < gridPoints.size(); ++i) array[i] = gridPoints[i];
    grid->projectTo(utm30, array);
    for (std::size_t i = 0; i < gridPoints.size(); ++i) {
        OmbPoint p = gridPoints[i];
        grid->projectTo(utm30, p);
        EXPECT_LT(p.distanceTo(expected[i]), 0.001);
        EXPECT_EQ(array[i], p);
    }
    // A system converts nothing into itself, even outside its domain.
    OmbPoint outside(1e30, -1e30);
    grid->projectTo(*grid, outside);
    EXPECT_EQ(outside, OmbPoint(1e30, -1e30));
}

// The rectangle a conversion returns must contain the image of every point in the source
// rectangle, sampled here with 1000 random points.
TEST_F(Crs, RectanglesCoverTheirImagesAndWrapAtTheTargetsBorder) {
    const auto grid = britishNationalGrid();
    const OmbCrs& web = *OmbCrs::wgs84MercatorWeb();
    const OmbRect in(100000, 50000, 600000, 900000);
    OmbRect out;
    ASSERT_TRUE(grid->projectTo(web, in, out));
    for (const OmbPoint& p : randomPoints(5, 1000, in.xmin, in.xmax, in.ymin, in.ymax)) {
        OmbPoint q = p;
        grid->projectTo(web, q);
        EXPECT_TRUE(out.inside(q));
    }
    // A UTM rectangle across 180 degrees covers both ends of the long/lat
    // world rather than the gap between them.
    const OmbCrs& zone60 = *OmbCrs::wgs84Utm(60, OmbUTMHemisphere::North);
    OmbPoint west(178, 50), east(-178, 51);
    zone60.project(west);
    zone60.project(east);
    OmbRect lola;
    // The corners lie at 178 E and 178 W in zone 60, so the long/lat result spans the whole range
    // from −180 to 180 rather than the gap between them.
    ASSERT_TRUE(zone60.projectTo(*OmbCrs::wgs84LongLat(), OmbRect(west.x, west.y, east.x, east.y), lola));
    EXPECT_EQ(lola.xmin, -180);
    EXPECT_EQ(lola.xmax, 180);
    EXPECT_GT(lola.ymin, 49.5);
    EXPECT_LT(lola.ymax, 51.5);
}

// The API forms report what the flagged forms only signal.
TEST_F(Crs, ProjectToApiRaisesWhatProjectToOnlyFlags) {
    const OmbCrs& lola = *OmbCrs::wgs84LongLat();
    const OmbRef<OmbCrs>& zone1 = OmbCrs::wgs84Utm(1, OmbUTMHemisphere::North);
    OmbPoint p(-177, 0);
    lola.projectToAPI(zone1, p);
    // −177 is the central meridian of zone 1, which runs from −180 to −174, so the easting equals
    // the false easting 500000.
    EXPECT_NEAR(p.x, 500000, 1e-6);
    EXPECT_EQ(errorOf([&] { lola.projectToAPI(OmbRef<OmbCrs>(), p); }),
              "Value \"target\" is null in Crs.projectToAPI.");
    // A rectangle from 0 to 60 degrees east lies far outside zone 1 and cannot be projected into
    // it.
    EXPECT_EQ(errorOf([&] { lola.projectToAPI(zone1, OmbRect(0, -10, 60, 10)); }), "Can't project to Wgs84Utm1N.");
    // A single NaN point is enough to make the whole array fail.
    OmbPointArray points{{-177, 0}, {std::nan(""), 0}};
    EXPECT_EQ(errorOf([&] { lola.projectToAPI(zone1, points); }), "Can't project to Wgs84Utm1N.");

    // An area converts from its own system and comes back tagged with the
    // target.
    const OmbRectArea area{OmbRect(400000, 0, 600000, 100000), zone1};
    // The area is converted from zone 1, its own system, even though the call is made on the Web
    // Mercator instance; the result carries the target system's pointer.
    const OmbRectArea lolaArea = OmbCrs::wgs84MercatorWeb()->projectToAPI(OmbCrs::wgs84LongLat(), area);
    EXPECT_EQ(lolaArea.crs.get(), OmbCrs::wgs84LongLat().get());
    // The zone 1 rectangle is centred on easting 500000, which is longitude −177, and its bottom
    // edge at northing 0 is the equator.
    EXPECT_NEAR(lolaArea.rect.center().x, -177, 1e-3);
    EXPECT_NEAR(lolaArea.rect.ymin, 0, 1e-9);
}

// A parallel is a straight line in long/lat but bends in UTM: the careful
// line follows the bend within its tolerance where the plain ends do not.
TEST_F(Crs, LinesAreConvertedCarefullyAndCellsMeasured) {
    const OmbCrs& lola = *OmbCrs::wgs84LongLat();
    const OmbCrs& utm = *OmbCrs::wgs84Utm(33, OmbUTMHemisphere::North);
    const OmbPointArray parallel{{5, 60}, {25, 60}};
    // A 20-degree stretch of the 60th parallel with a 1 metre tolerance must need between 21 and
    // 399 points, and 1001 exactly converted points on it must lie within 1 metre of the result.
    const OmbPointArray careful = lola.projectLineCarefullyTo(utm, parallel, 1.0);
    EXPECT_GT(careful.size(), 20u);
    EXPECT_LT(careful.size(), 400u);
    double worst = 0;
    for (int i = 0; i <= 1000; ++i) {
        OmbPoint p(5 + 20 * i / 1000.0, 60);
        lola.projectTo(utm, p);
        std::size_t segment;
        worst = std::max(worst, p.distanceTo(utm.nearestPointOnLine2d(careful, p, segment)));
    }
    EXPECT_LT(worst, 1.0);
    // Converted into its own system, the line comes back unchanged, with no points added.
    EXPECT_EQ(lola.projectLineCarefullyTo(lola, parallel, 1.0), parallel);

    // One arc-second in long/lat at 60 degrees north, on UTM's central
    // meridian: the metres long/lat gives it, times the scale 0.9996.
    double width = 0, height = 0;
    ASSERT_TRUE(lola.projectCellWidthAndCellHeight(utm, {15, 60}, 1 / 3600.0, 1 / 3600.0, width, height));
    EXPECT_NEAR(width, lola.metersX({15, 60}) / 3600 * 0.9996, 1e-4);
    EXPECT_NEAR(height, lola.metersY({15, 60}) / 3600 * 0.9996, 1e-4);
    // A NaN position makes the cell measurement report failure.
    EXPECT_FALSE(lola.projectCellWidthAndCellHeight(utm, {std::nan(""), 0}, 1, 1, width, height));
}

// goodEnoughFor compares the distortion across the rectangle with the tolerance. At the equator
// WGS84's 1/(1 − e²) is about 1.0067, a difference of about 0.0067, which passes 0.01 and fails
// 0.001.
TEST_F(Crs, GoodEnoughForMeasuringInThePlane) {
    const OmbCrs& utm = *OmbCrs::wgs84Utm(33, OmbUTMHemisphere::North);
    EXPECT_TRUE(utm.goodEnoughFor(OmbRect(495000, 6000000, 505000, 6010000), 1e-4));
    // 300 km east of the central meridian the scale changes by 1e-3 over
    // 100 km.
    EXPECT_FALSE(utm.goodEnoughFor(OmbRect(700000, 6000000, 800000, 6100000), 1e-4));
    EXPECT_TRUE(utm.goodEnoughFor(OmbRect(700000, 6000000, 800000, 6100000), 2e-3));
    // Long/lat degrees are half as long across as up at 60 degrees; at the
    // equator they differ by the ellipsoid's 1/(1 - e^2).
    const OmbCrs& lola = *OmbCrs::wgs84LongLat();
    EXPECT_FALSE(lola.goodEnoughFor(OmbRect(10, 60, 10.01, 60.01), 0.1));
    EXPECT_TRUE(lola.goodEnoughFor(OmbRect(10, 0, 10.01, 0.01), 0.01));
    EXPECT_FALSE(lola.goodEnoughFor(OmbRect(10, 0, 10.01, 0.01), 0.001));
}

TEST_F(Crs, AreasGetAFittingProjection) {
    // Across 180 degrees at mid latitudes the choice is a Lambert conformal conic on 180, the
    // middle of 170 and −170, with standard parallels a quarter of the way in from each edge: 40 +
    // 2.5 = 42.5 and 50 − 2.5 = 47.5.
    const auto across = OmbCrs::recommendedProjection({170, 40}, {-170, 50});
    EXPECT_TRUE(omb_dynamic_cast<OmbLambertConformalConic2SP>(across));
    EXPECT_EQ(across->centralLongitude(), 180);
    const auto lcc = omb_dynamic_cast<OmbLambertConformalConic2SP>(across);
    EXPECT_EQ(lcc->standardParallel1(), 42.5);
    EXPECT_EQ(lcc->standardParallel2(), 47.5);
    // Near the equator the choice is Mercator, and an area reaching a pole gets a polar
    // stereographic about that pole.
    EXPECT_TRUE(omb_dynamic_cast<OmbMercator>(OmbCrs::recommendedProjection({-10, -4}, {10, 4})));
    const auto north = omb_dynamic_cast<OmbPolarStereographic>(OmbCrs::recommendedProjection({0, 80}, {10, 90}));
    ASSERT_TRUE(north);
    EXPECT_TRUE(north->northPole());
    EXPECT_FALSE(
        omb_dynamic_cast<OmbPolarStereographic>(OmbCrs::recommendedProjection({0, -90}, {10, -80}))->northPole());
    // recenteredClone(15) moves the centre so that 15 E on the equator maps to the origin, and
    // appends Recentered to the name.
    const auto recentred = OmbCrs::wgs84MercatorWeb()->recenteredClone(15);
    EXPECT_EQ(recentred->name(), OmbString("Wgs84MercatorWebRecentered"));
    OmbPoint origin(15, 0);
    recentred->project(origin);
    EXPECT_NEAR(origin.x, 0, 1e-6);
    EXPECT_NEAR(origin.y, 0, 1e-6);
    // fromArea centres its projection on the middle of the area, (15, 62.5) for 5–25 E and 55–70
    // N, which maps to the origin.
    const auto fitted = OmbCrs::fromArea({5, 55}, {25, 70}, OmbGeodeticDatum::wgs84());
    OmbPoint centre(15, 62.5);
    fitted->project(centre);
    EXPECT_NEAR(centre.x, 0, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);
}

TEST_F(Crs, MeasuresOnTheEllipsoid) {
    const OmbCrs& utm = *OmbCrs::wgs84Utm(32, OmbUTMHemisphere::North);
    OmbPoint a(9, 48), b(11.5, 53.3);
    utm.project(a);
    utm.project(b);
    // GeodSolve's inverse takes latitude before longitude and prints the first azimuth, the second
    // azimuth and the distance, in that order.
    const auto exact = runReferenceTool("GeodSolve -i -p 6", {"48 9 53.3 11.5"});
    ASSERT_EQ(exact.size(), 1u) << "GeodSolve (geographiclib-tools) is needed";
    double azimuth1, azimuth2, metres;
    std::istringstream(exact[0]) >> azimuth1 >> azimuth2 >> metres;
    EXPECT_NEAR(utm.distance(a, b), metres, 1e-3);
    EXPECT_NEAR(utm.distanceAndAzimuths(a, b).azimuth, azimuth1, 1e-7);
    EXPECT_TRUE(utm.pointPlusDirectedDistance(a, azimuth1, metres).approxEqual(b, 1e-3));
    // A there-and-back polyline measures twice the one-way geodesic.
    EXPECT_NEAR(utm.length2d(OmbPointArray{a, b, a}, OmbCrsLineType::GreatCircle, false), 2 * metres, 2e-3);

    // Rhumb lines: along the equator a degree is a / 180 * pi; along a
    // meridian the meridian arc; the route keeps one course.
    const OmbCrs& lola = *OmbCrs::wgs84LongLat();
    // 6378137 is the WGS84 semi-major axis in metres.
    EXPECT_NEAR(lola.length2d(OmbPointArray{{0, 0}, {1, 0}}, OmbCrsLineType::RhumbLine, false), 6378137 * M_PI / 180,
                1e-6);
    EXPECT_NEAR(lola.length2d(OmbPointArray{{0, 0}, {0, 1}, {0, 0}}, OmbCrsLineType::RhumbLine, true),
                2 * 110574.3885578, 1e-3);
    // A rhumb line is straight in ellipsoidal Mercator, so each route point's offset from the
    // end-to-end chord, taken as cross.z / length² (its distance divided by the chord's length),
    // must be near zero.
    const OmbPointArray rhumb = lola.route({-74, 40.7}, {-9.1, 38.7}, OmbCrsLineType::RhumbLine, 100000);
    ASSERT_GT(rhumb.size(), 50u);
    const OmbCrs& mercator = *OmbCrs::wgs84MercatorEllipsoid();
    OmbPointArray plane = rhumb;
    lola.projectTo(mercator, plane);
    const OmbPoint direction = plane.back() - plane.front();
    for (const OmbPoint& p : plane) EXPECT_NEAR((p - plane.front()).cross(direction).z / direction.length2(), 0, 1e-3);
    // route does not take GreatCircleApprox, and a non-georeferenced system cannot measure
    // distances.
    EXPECT_EQ(errorOf([&] {
                  lola.route({0, 0}, {1, 1}, OmbCrsLineType::GreatCircleApprox, 1000);
              }),
              "Please adjust the GreatCircleNodeErrorMax instead, because Wgs84LongLat.Route() with lineType = "
              "GreatCircleApprox is not implemented");
    EXPECT_EQ(errorOf([] {
                  OmbCrs::nonGeoreferenced()->distance({0, 0}, {1, 1});
              }),
              "Crs.Distance() with non-georeferenced projection.");
}

// Moving the central meridian to 90 and adding a quarter of the equator as false easting
// reproduces Web Mercator's eastings, so the two systems are compatible; without the false easting
// they differ by less than a whole world.
TEST_F(Crs, CompatibleSystemsDifferByWholeWorlds) {
    const auto wgs84 = OmbGeodeticDatum::wgs84();
    OmbRef<OmbMercator> shifted(new OmbMercator);
    shifted->centralLongitude(90);
    shifted->falseEasting(2 * M_PI * 6378137 / 4);
    const OmbRef<OmbCrs> web = OmbCrs::wgs84MercatorWeb();
    EXPECT_TRUE(web->compatibleWith(OmbRef<OmbCrs>(new OmbCrs(OmbRef<OmbProjection>(shifted), wgs84))));
    shifted->falseEasting(0);
    EXPECT_FALSE(web->compatibleWith(OmbRef<OmbCrs>(new OmbCrs(OmbRef<OmbProjection>(shifted), wgs84))));
    // Long/lat counts as the angular equidistant cylindrical in degrees.
    OmbRef<OmbEquidistantCylindricalAngularProjection> plate(new OmbEquidistantCylindricalAngularProjection);
    plate->centralLongitude(180);
    plate->falseEasting(180);
    EXPECT_TRUE(
        OmbCrs::wgs84LongLat()->compatibleWith(OmbRef<OmbCrs>(new OmbCrs(OmbRef<OmbProjection>(plate), wgs84))));
    // The same projection on another datum is not compatible, and neither is UTM with Web
    // Mercator.
    EXPECT_FALSE(
        OmbCrs::wgs84LongLat()->compatibleWith(OmbRef<OmbCrs>(new OmbCrs(OmbProjection::longLat(), osgb36()))));
    EXPECT_FALSE(web->compatibleWith(OmbCrs::wgs84Utm(1, OmbUTMHemisphere::North)));
}

TEST_F(Crs, ReadFromConfigurations) {
    // One system is loaded from its code alone, the other from predefined projection and datum
    // references, where its code is then only a label; the second must also survive a save and
    // reload.
    const auto c = OmbXmlParser::loadString(
        OmbString("<Configuration Namespace='C'>"
                  "<Crs Name='utm' Public='true' Authority='epsg' AuthorityCode='32632'/>"
                  "<Crs Name='web' Public='true' Projection='{ResourceReference Predefined=true, "
                  "Value=Projections.mercator1SP_web}' GeodeticDatum='{ResourceReference Predefined=true, "
                  "Value=Datums.Wgs84}' Authority='epsg' AuthorityCode='3857'/>"
                  "</Configuration>"),
        {}, OmbDataSetInitialization::Delayed, {});
    const auto utm = omb_dynamic_cast<OmbCrs>(c->getPublicObject(OmbString("utm")));
    ASSERT_TRUE(utm);
    EXPECT_TRUE(*utm == *OmbCrs::wgs84Utm(32, OmbUTMHemisphere::North));
    EXPECT_FALSE(utm->codeIsLabelOnly());
    const auto web = omb_dynamic_cast<OmbCrs>(c->getPublicObject(OmbString("web")));
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->codeIsLabelOnly());
    EXPECT_TRUE(*web == *OmbCrs::wgs84MercatorWeb());
    const auto again = OmbXmlParser::loadString(web->save(), {}, OmbDataSetInitialization::Delayed, {});
    EXPECT_TRUE(*omb_dynamic_cast<OmbCrs>(again->getPublicObject(OmbString("web"))) == *web);

    // Returns the error with the element's name as prefix and its position; column 30 is the first
    // character after the 29-character opening Configuration tag.
    const auto failing = [](const char* element) {
        return placedErrorOf([&] {
            OmbXmlParser::loadString(
                OmbString("<Configuration Namespace='C'>") + OmbString(element) + OmbString("</Configuration>"), {},
                OmbDataSetInitialization::Delayed, {});
        });
    };
    // A system needs either a projection and a datum, or only an authority code to derive both
    // from.
    EXPECT_EQ(failing("<Crs Name='n'/>"),
              "n: Values \"projection\" and \"geodeticDatum\" are both null in n, and "
              "automatic extraction from authorityCode failed. Row 1, Column 30.");
    EXPECT_EQ(failing("<Crs Name='n' Projection='{ResourceReference Predefined=true, Value=Projections.LongLat}'/>"),
              "n: Value \"geodeticDatum\" is null in n, and authorityCode is not given. Row 1, Column 30.");
    EXPECT_EQ(failing("<Crs Name='n' Authority='epsg' AuthorityCode='4326' Projection='{ResourceReference "
                      "Predefined=true, Value=Projections.LongLat}'/>"),
              "n: In Crs n, value \"geodeticDatum\" is null but value \"projection\" is not, and automatic "
              "extraction from authorityCode requires both to be null. Row 1, Column 30.");
}

TEST_F(Crs, DegreesMinutesAndSecondsAsText) {
    // Joins the parts with a trailing "|" each, so that both the count and the contents are
    // compared.
    const auto parts = [](const OmbRef<OmbVec<OmbString>>& v) {
        std::string joined;
        for (const OmbString& s : *v) joined += std::string(s) + "|";
        return joined;
    };
    // 0.3293235 degrees is 19.759 minutes, and 0.759 minutes is 45.56 seconds at two decimals.
    EXPECT_EQ(parts(OmbCrs::formatLatitudeAsDegreesMinutesSeconds(59.3293235, 2)), "59|19|45.56|N|");
    // 0.0686 degrees is 4.116 minutes, and the negative longitude is shown as W.
    EXPECT_EQ(parts(OmbCrs::formatLongitudeAsDegreesMinutes(-18.0686, 3)), "18|04.116|W|");
    // Rounding carries instead of showing 60.
    EXPECT_EQ(parts(OmbCrs::formatLatitudeAsDegreesMinutesSeconds(-10.99999999, 1)), "11|00|00.0|S|");
    EXPECT_EQ(parts(OmbCrs::formatLongitudeAsDegreesMinutes(179.9999999, 0)), "180|00|E|");
    // Values that cannot be counted are refused, not cast into garbage.
    EXPECT_EQ(errorOf([] { OmbCrs::formatLatitudeAsDegreesMinutesSeconds(std::nan(""), 2); }),
              "Value \"nan\" is out of range in Crs.FormatLatitudeAsDegreesMinutesSeconds, should be a finite number "
              "of degrees within +-25555555555555 at 2 decimals.");
    EXPECT_THROW(OmbCrs::formatLongitudeAsDegreesMinutes(-INFINITY, 0), OmbXRangeError);
    EXPECT_THROW(OmbCrs::formatLongitudeAsDegreesMinutes(1e300, 3), OmbXRangeError);
    EXPECT_EQ(parts(OmbCrs::formatLongitudeAsDegreesMinutes(1e12, 0)), "1000000000000|00|E|");

    // Seconds accept a decimal comma, the hemisphere letter sets the sign (or, without one, a
    // leading minus does), and spaces around the degrees are ignored.
    EXPECT_DOUBLE_EQ(OmbCrs::parseLatitude(OmbString("59"), OmbString("19"), OmbString("45,56"), OmbString("N")),
                     59 + 19 / 60.0 + 45.56 / 3600);
    EXPECT_DOUBLE_EQ(OmbCrs::parseLongitude(OmbString(" 18 "), OmbString("4.116"), OmbString("W")), -(18 + 4.116 / 60));
    EXPECT_DOUBLE_EQ(OmbCrs::parseLongitude(OmbString("-120"), OmbString("30"), OmbString()), -120.5);
    // Each malformed component is reported with its own message.
    const auto latitudeError = [](const char* d, const char* m, const char* s, const char* h) {
        return errorOf([&] { OmbCrs::parseLatitude(OmbString(d), OmbString(m), OmbString(s), OmbString(h)); });
    };
    EXPECT_EQ(
        latitudeError("1234", "0", "0", "N"),
        "Crs.ParseLatitude(deg,min,sec,hemi). Too long string 1234 as degrees component, should be 1 to 3 digits.");
    EXPECT_EQ(
        latitudeError("12", "123", "0", "N"),
        "Crs.ParseLatitude(deg,min,sec,hemi). Too long string 123 as minutes component, should be 1 to 2 digits.");
    EXPECT_EQ(latitudeError("12", "", "0", "N"),
              "Crs.ParseLatitude(deg,min,sec,hemi). Empty string as minutes component, should be 1 to 2 digits.");
    EXPECT_EQ(latitudeError("-12", "0", "0", "N"),
              "Crs.ParseLatitude(deg,min,sec,hemi). The string \"-12\", representing a degrees component, contains a "
              "minus, but "
              "should be an non-negative integer since there is also a hemisphere character.");
    EXPECT_EQ(latitudeError("12.5", "0", "0", "N"),
              "Crs.ParseLatitude(deg,min,sec,hemi). The string \"12.5\", representing a degrees component, contains a "
              "decimal dot, "
              "but should be an integer since there is also a minutes component.");
    EXPECT_EQ(latitudeError("12", "3,5", "0", "N"),
              "Crs.ParseLatitude(deg,min,sec,hemi). The string \"3,5\", representing a minutes component, contains a "
              "decimal comma, "
              "but should be an integer since there is also a seconds component.");
    EXPECT_EQ(latitudeError("12", "3", "4.5,6", "N"),
              "Crs.ParseLatitude(deg,min,sec,hemi). The string \"4.5,6\", representing a seconds component, contains "
              "both a dot and "
              "a comma.");
    EXPECT_EQ(latitudeError("12", "3", "4.5.6", "N"),
              "Crs.ParseLatitude(deg,min,sec,hemi). The string \"4.5.6\", representing a seconds component, contains "
              "too many "
              "decimal separators.");
    EXPECT_EQ(latitudeError("12", "3", ".5", "N"),
              "Crs.ParseLatitude(deg,min,sec,hemi). The string \".5\", representing a seconds component, must have one "
              "or two digits "
              "before the decimal separator.");
    EXPECT_EQ(latitudeError("1x", "3", "4", "N"),
              "Crs.ParseLatitude(deg,min,sec,hemi). The string \"1x\", representing a degrees component, contains a "
              "non-digit.");
    EXPECT_EQ(latitudeError("12", "3", "4.x", "N"),
              "Crs.ParseLatitude(deg,min,sec,hemi). The string \"4.x\", representing a seconds component, contains a "
              "non-digit in "
              "its fractional part.");
    EXPECT_EQ(latitudeError("91", "0", "0", "N"),
              "Value \"degrees = 91\" is out of range in Crs.ParseLatitude(deg,min,sec,hemi), should be 0 to 90.");
    // 0.1 seconds is 0.1 / 3600 ≈ 0.000028 degrees, which pushes the latitude south of −90.
    EXPECT_EQ(latitudeError("90", "0", "0.1", "S"),
              "Value \"parsed latitude = -90.000028\" is out of range in Crs.ParseLatitude(deg,min,sec,hemi), should "
              "be -90 to 90.");
    EXPECT_EQ(latitudeError("10", "60", "0", "N"),
              "Value \"minutes = 60\" is out of range in Crs.ParseLatitude(deg,min,sec,hemi), should be 0 to 59.");
    EXPECT_EQ(latitudeError("10", "0", "60", "Q"),
              "Value \"hemisphere = Q\" is out of range in Crs.ParseLatitude(deg,min,sec,hemi), should be N or S.");
    // Without seconds the minutes may have decimals, and the operation says so.
    EXPECT_EQ(errorOf([] { OmbCrs::parseLongitude(OmbString("10"), OmbString("60.5"), OmbString("E")); }),
              "Value \"minutes = 60.5\" is out of range in Crs.ParseLongitude(deg,min,hemi), should be 0 to "
              "59.999999....");
}

TEST_F(Crs, GeocentricCoordinatesAndValidity) {
    const OmbCrs& utm = *OmbCrs::wgs84Utm(32, OmbUTMHemisphere::North);
    OmbPoint p(10, 50, 100);
    utm.project(p);
    // A UTM point at 50 N with height 100 lies about 6366 km from the Earth's centre, and its
    // geocentric coordinates convert back to within 1e-6.
    const OmbPoint xyz = utm.unprojectToGeocentricXYZ(p);
    EXPECT_NEAR(std::hypot(xyz.x, xyz.y, xyz.z), 6366000, 5000);
    EXPECT_TRUE(utm.projectFromGeocentricXYZ(xyz).approxEqual(p, 1e-6));
    std::vector<bool> flags;
    // Polar stereographic about the north pole: the south pole has no image.
    const OmbRef<OmbCrs> polar = OmbCrs::fromArea({-10, 80}, {10, 90}, OmbGeodeticDatum::wgs84());
    // checkValidity returns the number of valid points and fills one flag per point; latitude 91
    // is off the world.
    EXPECT_EQ(polar->checkValidity(OmbPointArray{{0, 85}, {0, -90}, {0, 91}}, flags), 1);
    EXPECT_EQ(flags, (std::vector<bool>{true, false, false}));
    // The boundary is a closed ring, so its first and last points are equal.
    const OmbPointArray outline = utm.boundary();
    ASSERT_GT(outline.size(), 4u);
    EXPECT_EQ(outline.front(), outline.back());
}

// The S-JTSK family is built here: against PROJ with the same shifts, in
// both orientations, on Greenwich and on Ferro.
TEST_F(Crs, SjtskSystemsAreBuiltInternally) {
    // The Krovak parameters are shared by the three cases, which differ only in prime meridian,
    // axis order and datum shift.
    const char* krovak = "+proj=krovak +lat_0=49.5 +alpha=30.28813972222222 +k=0.9999 +ellps=bessel ";
    const std::string jtsk = "+towgs84=527.9,127.6,473.35,6.392,2.9925,4.682,1.78";
    // PROJ's TOWGS84 rotates in the position-vector sense.
    const std::string jtsk05 = "+towgs84=572.213,85.334,461.94,4.9732,1.529,5.2484,3.5378";
    struct Case {
        const char* code;
        std::string proj;
        bool southWest;
    };
    const Case cases[] = {
        {"5514", std::string(krovak) + "+lon_0=24.833333333333333 " + jtsk, false},
        {"2065", std::string(krovak) + "+pm=ferro +lon_0=42.5 +axis=swu " + jtsk, true},
        {"5516", std::string(krovak) + "+lon_0=24.833333333333333 " + jtsk05, false},
    };
    const auto points = randomPoints(5514, 300, 12, 19, 48.5, 51);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto crs = OmbCrs::fromAuthorityAndCode(OmbString("epsg"), OmbString(c.code));
        const auto expected = cs2cs("+proj=longlat +datum=WGS84", c.proj, points);
        ASSERT_EQ(expected.size(), points.size()) << "cs2cs (proj-bin) is needed";
        for (std::size_t i = 0; i < points.size(); ++i) {
            OmbPoint p = points[i];
            OmbCrs::wgs84LongLat()->projectTo(*crs, p);
            // For the south-west case the two coordinates from cs2cs are swapped before comparing.
            const OmbPoint e = c.southWest ? OmbPoint(expected[i].y, expected[i].x) : expected[i];
            EXPECT_LT(p.distanceTo(e), 0.01) << p.x << " " << p.y << " / " << e.x << " " << e.y;
        }
    }
    // ESRI codes are also recognized and give named systems.
    EXPECT_EQ(OmbCrs::fromAuthorityAndCode(OmbString("esri"), OmbString("102066"))->name(),
              OmbString("S_JTSK_Ferro_Krovak_East_North"));
}

TEST_F(Crs, RaysPartwayPointsAndPlaneGeometry) {
    const OmbCrs& lola = *OmbCrs::wgs84LongLat();
    const OmbPoint start(-74, 40.7), end(-9.1, 38.7);
    for (const OmbCrsLineType type : {OmbCrsLineType::GreatCircle, OmbCrsLineType::RhumbLine}) {
        // Half way and back: the two halves have equal length and join at
        // the end.
        const OmbPoint middle = lola.partway(start, end, 0.5, type);
        const double first = lola.length2d(OmbPointArray{start, middle}, type, false);
        const double second = lola.length2d(OmbPointArray{middle, end}, type, false);
        EXPECT_NEAR(first, second, 1e-3);
        EXPECT_TRUE(lola.partway(start, end, 1, type).approxEqual(end, 1e-8));
    }
    // Due east along the rhumb line keeps the latitude; a rhumb ray reaches
    // the point its course and length say.
    const OmbPoint east = lola.pointAlongRay2d({10, 45}, 90, 100000, OmbCrsLineType::RhumbLine);
    EXPECT_NEAR(east.y, 45, 1e-12);
    EXPECT_NEAR(lola.length2d(OmbPointArray{{10, 45}, east}, OmbCrsLineType::RhumbLine, false), 100000, 1e-6);
    const OmbPoint ray = lola.pointAlongRay2d({10, 45}, 30, 500000, OmbCrsLineType::RhumbLine);
    EXPECT_NEAR(lola.length2d(OmbPointArray{{10, 45}, ray}, OmbCrsLineType::RhumbLine, false), 500000, 1e-6);

    // segment starts at 9 so the call must overwrite it: the nearest point (10, 4) lies on the
    // second segment, index 1.
    std::size_t segment = 9;
    EXPECT_EQ(lola.nearestPointOnLine2d(OmbPointArray{{0, 0}, {10, 0}, {10, 10}}, {12, 4}, segment), OmbPoint(10, 4));
    EXPECT_EQ(segment, 1u);
    OmbPoint crossing;
    EXPECT_TRUE(lola.intersectLineSegments({0, 0}, {4, 4}, {0, 4}, {4, 0}, crossing));
    EXPECT_EQ(crossing, OmbPoint(2, 2));
    // Parallel segments that never meet report no crossing.
    EXPECT_FALSE(lola.intersectLineSegments({0, 0}, {1, 1}, {3, 0}, {4, 1}, crossing));
    // In a cyclic world an easting a world away comes home.
    const OmbCrs& web = *OmbCrs::wgs84MercatorWeb();
    // One Web Mercator world is 2πa wide, so adjustPoint brings the easting back to 100000.
    OmbPoint far(100000 + 2 * M_PI * 6378137, 5);
    web.adjustPoint(far);
    EXPECT_NEAR(far.x, 100000, 1e-6);
}

// Intersections on the ellipsoid, checked with GeographicLib's distances.
TEST_F(Crs, CirclesAndSegmentsIntersectOnTheEllipsoid) {
    const OmbCrs& utm = *OmbCrs::wgs84Utm(32, OmbUTMHemisphere::North);
    const auto projected = [&](OmbPoint p) {
        utm.project(p);
        return p;
    };
    // Unprojects both points and asks GeodSolve for the distance between them; it returns −1 when
    // the tool gives no output, which makes the near checks fail.
    const auto metresBetween = [&](OmbPoint a, OmbPoint b) {
        utm.unproject(a);
        utm.unproject(b);
        char line[128];
        std::snprintf(line, sizeof line, "%.12f %.12f %.12f %.12f", a.y, a.x, b.y, b.x);
        const auto out = runReferenceTool("GeodSolve -i -p 6", {line});
        double azi1 = 0, azi2 = 0, s = -1;
        if (!out.empty()) std::istringstream(out[0]) >> azi1 >> azi2 >> s;
        return s;
    };
    const OmbPoint c1 = projected({10, 50}), c2 = projected({14, 51});
    OmbPoint p1, p2;
    // Both crossings must lie at the exact geodesic radii from both centres and be more than 1 km
    // apart; two 50 km circles do not reach each other and give 0.
    ASSERT_EQ(utm.intersectCircles(c1, 300000, c2, 250000, p1, p2), 2);
    for (const OmbPoint& p : {p1, p2}) {
        EXPECT_NEAR(metresBetween(c1, p), 300000, 1e-3);
        EXPECT_NEAR(metresBetween(c2, p), 250000, 1e-3);
    }
    EXPECT_GT(p1.distanceTo(p2), 1000);
    EXPECT_EQ(utm.intersectCircles(c1, 50000, c2, 50000, p1, p2), 0);

    const OmbPoint a = projected({5, 49}), b = projected({15, 52});
    // Each crossing lies on the segment, so its distances from the two ends add up to the
    // segment's length, and the first one returned is nearer a.
    ASSERT_EQ(utm.intersectLineSegmentAndCircle(a, b, c1, 100000, p1, p2), 2);
    for (const OmbPoint& p : {p1, p2}) {
        EXPECT_NEAR(metresBetween(c1, p), 100000, 1e-3);
        EXPECT_NEAR(metresBetween(a, p) + metresBetween(p, b), metresBetween(a, b), 1e-3);
    }
    EXPECT_LT(metresBetween(a, p1), metresBetween(a, p2));
    // A rectangle grown by 10 km: 10 km more ground on each side at its
    // centre.
    const OmbRect grown = utm.expandRect({c1.x - 1000, c1.y - 1000, c1.x + 1000, c1.y + 1000}, 10000);
    // Expanding a 1 km half-width by 10 km puts the top edge 11000 m of ground from the centre.
    EXPECT_NEAR(metresBetween(c1, {c1.x, grown.ymax}), 11000, 1);
    // The exact geodesic on long/lat degrees agrees with Vincenty's here.
    const OmbGeodesicInverse exact = utm.distanceAndAzimuthsExactLoLaDeg({10, 50}, {14, 51});
    EXPECT_NEAR(exact.distance, metresBetween(c1, c2), 1e-3);
    EXPECT_TRUE(utm.pointAlongRay2dExactLoLaDeg({10, 50}, exact.azimuth, exact.distance).approxEqual({14, 51}, 1e-9));
    EXPECT_EQ(errorOf([] {
                  OmbPoint p, q;
                  OmbCrs::nonGeoreferenced()->intersectCircles({0, 0}, 1, {1, 0}, 1, p, q);
              }),
              "Crs.IntersectCircles() with non-georeferenced projection.");
}
