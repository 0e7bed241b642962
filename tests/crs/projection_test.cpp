/*
 * Checks behaviour shared by the projections: that projected and unprojected rectangles are tight
 * bounds of their images, that metres per unit and directions agree with GeographicLib's
 * TransverseMercatorProj tool, and how invalid points, arrays, predefined objects, configuration
 * round trips and out-of-range latitudes or parameters are handled. The helpers in the anonymous
 * namespace compare a rectangle's computed bounds with those of many sampled points, and read
 * scale and convergence from the external tool. Each test wraps a projection in a BoundProjection
 * and passes its cached numbers to every projection call that takes them.
 */
#include <oecore/config/configuration.h>
#include <oecore/core/exception.h>
#include <oecore/crs/crs.h>
#include <oecore/crs/projections/identity.h>
#include <oecore/crs/projections/mercator.h>
#include <oecore/crs/projections/transversemercator.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "../errortext.h"
#include "../runtimescope.h"
#include "projectiontest.h"
#include "referencetool.h"

namespace {

// Every test here runs inside the RuntimeScope fixture.
class Projections : public RuntimeScope {};

// The bounds of the images of many points along the rectangle's edges.
OmbRect denselySampledBounds(const OmbRect& r, const std::function<OmbPoint(OmbPoint)>& map) {
    // Starting from the invalid rectangle leaves the mapped edge points alone to decide the
    // bounds.
    OmbRect bounds = OmbRect::invalid();
    // With 20000 steps, t runs from 0 to 1 inclusive, giving 20001 samples per edge and 80004
    // mapped points in all.
    constexpr int steps = 20000;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        // x and y share t, so for r = {0, -20, 40, 60} and i = 10000 (t = 0.5) the step samples x
        // = 20 on the bottom and top edges and y = 20 on the left and right edges.
        const double x = r.xmin + t * (r.xmax - r.xmin), y = r.ymin + t * (r.ymax - r.ymin);
        // The corners are included at i = 0 and i = steps, so the extremes of the edges' images
        // are never skipped.
        for (const OmbPoint p : {OmbPoint(x, r.ymin), OmbPoint(x, r.ymax), OmbPoint(r.xmin, y), OmbPoint(r.xmax, y)})
            bounds.include(map(p));
    }
    return bounds;
}

// The rectangle's image bounds cover the images of points inside it and are
// no larger than the densely sampled edges' bounds, beyond 1e-8 of their
// size (what sampling misses between its points).
void expectTightCover(const OmbRect& in, const OmbRect& out, const std::function<OmbPoint(OmbPoint)>& map) {
    // 5000 interior points from seed 7 must all map inside the computed bounds, so the bounds are
    // not too small.
    for (const OmbPoint& p : randomPoints(7, 5000, in.xmin, in.xmax, in.ymin, in.ymax))
        EXPECT_TRUE(out.inside(map(p))) << p.x << " " << p.y;
    const OmbRect sampled = denselySampledBounds(in, map);
    // The tolerance scales with the larger side of the bounds: a side of 1e6 gives 0.01.
    const double tolerance = 1e-8 * std::max(out.xmax - out.xmin, out.ymax - out.ymin);
    // Checking cover both ways, within the tolerance, makes the computed bounds neither smaller
    // nor larger than the sampled ones.
    EXPECT_TRUE(out.extendCopy(tolerance, tolerance).covers(sampled));
    EXPECT_TRUE(sampled.extendCopy(tolerance, tolerance).covers(out));
}

// GeographicLib's scale k and meridian convergence gamma for UTM zone 33.
struct ScaleAndConvergence {
    // Filled in the order the tool prints them: gamma first, then k.
    double k, gamma;
};
std::vector<ScaleAndConvergence> exactScales(const std::vector<OmbPoint>& points) {
    std::vector<std::string> lines;
    // The tool reads latitude before longitude; std::to_string keeps six decimals.
    for (const OmbPoint& p : points) lines.push_back(std::to_string(p.y) + " " + std::to_string(p.x));
    std::vector<ScaleAndConvergence> out;
    // Central meridian 15 and scale 0.9996 match UTM zone 33, the projection the caller compares
    // against.
    for (const std::string& row : runReferenceTool("TransverseMercatorProj -p 9 -k 0.9996 -l 15", lines)) {
        std::istringstream fields(row);
        double x, y;
        ScaleAndConvergence s;
        // A row that does not parse as four numbers is dropped, so a missing tool yields a shorter
        // vector, which the caller's size check reports.
        if (fields >> x >> y >> s.gamma >> s.k) out.push_back(s);
    }
    return out;
}

}  // namespace

TEST_F(Projections, ProjectedRectanglesAreTheTightBoundsOfTheirImages) {
    // Across the equator and the central meridian, where the extremes of a
    // parallel's image lie inside an edge; a cone's parallels bulge, and a
    // polar rectangle's image is a sector.
    const std::pair<OmbRef<OmbProjection>, OmbRect> cases[] = {
        {OmbProjection::utm(33, OmbUTMHemisphere::North), {0, -20, 40, 60}},
        {OmbProjection::mercator1SPEllipsoid(), {0, -20, 40, 60}},
        {OmbProjection::europeConformal2001(), {-20, 30, 40, 70}},
        {OmbProjection::upsNorth(), {-30, 60, 100, 90}},
    };
    // Each case projects its rectangle, checks the image bounds, then unprojects those bounds and
    // checks them in turn.
    for (const auto& [projection, lola] : cases) {
        SCOPED_TRACE(std::string(projection->name()));
        const BoundProjection bound(projection);
        OmbRect projected;
        // The rectangle form of project reports failure by its return value, so a false result
        // stops this case.
        ASSERT_TRUE(projection->project(lola, bound.cached.get(), projected));
        expectTightCover(lola, projected, [&](OmbPoint p) { return bound.project(p); });
        OmbRect back;
        ASSERT_TRUE(projection->unproject(projected, bound.cached.get(), back));
        // When the pole's image lies outside the projected rectangle, the unprojected bounds must
        // be as tight as the forward ones.
        if (!projected.strictlyInside(bound.project({0, 90}))) {
            expectTightCover(projected, back, [&](OmbPoint p) { return bound.unproject(p); });
            continue;
        }
        // Around the pole's image every longitude lies inside the rectangle.
        EXPECT_EQ(back.ymax, 90);
        EXPECT_EQ(back.xmin, -180);
        EXPECT_EQ(back.xmax, 180);
        // Every random point of the projected rectangle must unproject inside the returned bounds.
        for (const OmbPoint& p : randomPoints(8, 2000, projected.xmin, projected.xmax, projected.ymin, projected.ymax))
            EXPECT_TRUE(back.inside(bound.unproject(p)));
    }
}

TEST_F(Projections, MetresPerUnitAndDirectionsFollowTheScaleAndConvergence) {
    const BoundProjection utm(OmbProjection::utm(33, OmbUTMHemisphere::North));
    // All points lie within 6 degrees of zone 33's central meridian and within 70 degrees of the
    // equator.
    const auto points = randomPoints(9, 200, 9, 21, -70, 70);
    const auto exact = exactScales(points);
    // A size mismatch means the reference tool could not be run or gave unreadable rows.
    ASSERT_EQ(exact.size(), points.size()) << "TransverseMercatorProj (geographiclib-tools) is needed";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const OmbPoint p = utm.project(points[i]);
        double mx, my;
        // metersXY gives metres per projected unit, the inverse of the point scale: on the central
        // meridian k = 0.9996, so mx is about 1.0004 and mx * k is 1.
        ASSERT_TRUE(utm.projection->metersXY(p, utm.cached.get(), mx, my));
        EXPECT_NEAR(mx * exact[i].k, 1, 1e-7);
        EXPECT_NEAR(my * exact[i].k, 1, 1e-7);
        // Grid north (90 degrees from the x axis) points gamma east of true
        // north; true north is gamma left of grid north.
        EXPECT_NEAR(utm.projection->azimuth(p, 90, utm.cached.get()), std::fmod(exact[i].gamma + 360, 360), 1e-6);
        // The angle is counted from the x axis, so true north (azimuth 0) lies at 90 + gamma
        // degrees.
        EXPECT_NEAR(utm.projection->angle(p, 0, utm.cached.get()), 90 + exact[i].gamma, 1e-6);
    }
    double nx, ny;
    utm.projection->nominalMetersXY(utm.cached.get(), nx, ny);
    // The nominal value is the inverse of the central scale factor 0.9996.
    EXPECT_DOUBLE_EQ(nx, 1 / 0.9996);
}

TEST_F(Projections, ValidityOfProjectedPoints) {
    const BoundProjection mercator(OmbProjection::mercator1SPWeb());
    // A point well inside the web Mercator square is valid.
    EXPECT_TRUE(mercator.projection->isValidProjectedPoint({1e6, 1e6}, mercator.cached.get()));
    // Beyond the image of the pole, and not a number.
    EXPECT_FALSE(mercator.projection->isValidProjectedPoint({0, 1e9}, mercator.cached.get()));
    EXPECT_FALSE(mercator.projection->isValidProjectedPoint({NAN, 0}, mercator.cached.get()));
    double mx, my;
    // metersXY fails at a point that is not valid instead of returning values.
    EXPECT_FALSE(mercator.projection->metersXY({0, 1e9}, mercator.cached.get(), mx, my));
    // For that point the safe point falls back to the projected origin.
    EXPECT_EQ(mercator.projection->safePointForMetersXY({0, 1e9}, mercator.cached.get()),
              mercator.projection->projectedOrigin(mercator.cached.get()));
    // The perimeter is a closed ring of more than four points: its first point is repeated at the
    // end.
    const OmbPointArray perimeter = mercator.projection->worldPerimeter(mercator.cached.get());
    ASSERT_GT(perimeter.size(), 4u);
    EXPECT_EQ(perimeter.front(), perimeter.back());
}

TEST_F(Projections, ArraysProjectLikeTheirPoints) {
    for (const OmbRef<OmbProjection>& projection :
         {OmbProjection::utm(10, OmbUTMHemisphere::South), OmbProjection::miller1SP()}) {
        const BoundProjection bound(projection);
        OmbPointArray points;
        // Every point gets z = 42 so the array forms can be seen to keep z.
        for (const OmbPoint& p : randomPoints(11, 100, -180, 180, -80, 80)) points.push_back({p.x, p.y, 42});
        OmbPointArray projected = points;
        projection->project(projected, bound.cached.get());
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Exact equality: the array form must give the same numbers as projecting each point
            // alone.
            EXPECT_EQ(projected[i], bound.project(points[i]));
            EXPECT_EQ(projected[i].z, 42);
        }
        // The unprojected array is compared with single-point round trips, not with the original
        // points, so only agreement between the two paths is tested.
        projection->unproject(projected, bound.cached.get());
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(projected[i], bound.unproject(bound.project(points[i])));
    }
}

TEST_F(Projections, PredefinedProjectionsAndUnits) {
    const auto predefined = [](const char* name) {
        return omb_dynamic_cast<OmbProjection>(OmbRuntime::getPredefinedObject(OmbString(name)));
    };
    // Predefined objects are looked up by their namespaced names and cast to projections.
    const auto stockholm = predefined("Projections.TM2_5gonWStockholm");
    ASSERT_TRUE(stockholm);
    EXPECT_EQ(stockholm->authorityCode(), OmbString("19929"));
    EXPECT_EQ(stockholm->falseEasting(), 1500000);
    // Name lookup and the static accessor return the same object, not an equal copy.
    EXPECT_EQ(predefined("Projections.mercator1SP_web").get(), OmbProjection::mercator1SPWeb().get());
    EXPECT_EQ(predefined("Projections.TM_2_5gonW_SWEREF99").get(), OmbProjection::tm2_5gonWSweref99().get());
    EXPECT_EQ(predefined("Projections.EuropeConformal2001")->authorityCode(), OmbString("19985"));
    EXPECT_TRUE(predefined("Projections.mercatorMeter"));
    // One degree is 60 nautical miles on the predefined spherical Mercator.
    const BoundProjection meter(OmbProjection::mercator1SP());
    // 111120 metres is 60 nautical miles of 1852 metres each.
    EXPECT_NEAR(meter.project({1, 0}).x, 111120, 1e-6);

    const auto screen = OmbProjection::screenProjection();
    // The screen projection is not georeferenced, and its authority is fixed to the string checked
    // next.
    EXPECT_FALSE(screen->georeferenced());
    EXPECT_EQ(screen->authority(), OmbString("ombravel"));
    const auto longLat = OmbProjection::longLat();
    EXPECT_TRUE(omb_dynamic_cast<OmbLoLa>(longLat));
    // LongLat has only its predefined instance; constructing another throws with this message.
    EXPECT_EQ(errorOf([] { OmbLoLa(); }), "Can not create new LongLatProjection object, use predefined instance");

    EXPECT_EQ(OmbRuntime::getPredefinedObject(OmbString("LengthUnits.Foot")).get(), OmbLengthUnit::foot().get());
    // 400 gon make a full circle, 2 pi radians.
    EXPECT_DOUBLE_EQ(OmbAngleUnit::gon()->toRadian(400), 2 * M_PI);
    EXPECT_EQ(OmbRuntime::getPredefinedObject(OmbString("AngleUnits.Degree")).get(), OmbAngleUnit::degree().get());
}

TEST_F(Projections, EveryClassReadsItsConfigurationAndSavesItAgain) {
    const char* text = R"(<?xml version="1.0" encoding="utf-8"?>
<Configuration Namespace="P">
  <TransverseMercatorProjection Name="tm" Public="true" CentralLongitude="9" ScaleFactor="0.9996" FalseEasting="32500000"/>
  <UtmProjection Name="utm" Public="true" Zone="33" Hemisphere="South"/>
  <MercatorProjection Name="merc" Public="true" StandardParallel="41" Shape="Ellipsoid"/>
  <MillerCylindricalProjection Name="mill" Public="true" Compromise="0.7"/>
  <EquidistantCylindricalProjection Name="eqc" Public="true" StandardParallel="30" Shape="Sphere"
      SphereRadiusSource="#equalArea"/>
  <EquidistantCylindricalAngularProjection Name="eqa" Public="true" StandardParallel="30"
      AngleUnit="{ResourceReference Predefined=true, Value=AngleUnits.Gon}"/>
  <LambertConformalConicProjection Name="lcc" Public="true" CentralLatitude="46.5" CentralLongitude="3"
      StandardParallel1="44" StandardParallel2="49" FalseEasting="700000" FalseNorthing="6600000"/>
  <AlbersEqualAreaConicProjection Name="aea" Public="true" StandardParallel1="29.5" StandardParallel2="45.5"/>
  <StereographicProjection Name="stere" Public="true" CentralLatitude="52" CentralLongitude="5" Variant="International"/>
  <PolarStereographicProjection Name="ps" Public="true" NorthPole="false" StandardParallel="-71"/>
  <OrthographicProjection Name="ortho" Public="true" CentralLatitude="40" CentralLongitude="-100"/>
  <AzimuthalEqualAreaProjection Name="laea" Public="true" CentralLatitude="52" CentralLongitude="10" Purpose="Storage"/>
  <AzimuthalEquidistantProjection Name="aeqd" Public="true" CentralLatitude="-20" Shape="Sphere"/>
  <CassiniSoldnerProjection Name="cass" Public="true" CentralLatitude="10.4" CentralLongitude="-61.3"/>
  <HotineObliqueMercatorProjection Name="omerc" Public="true" CentralLatitude="4" CentralLongitude="115"
      Azimuth="53.3" RectifiedGridAngle="53.1" ScaleFactor="0.99984" TrueOrigin="HotineNaturalOriginNearEquator"/>
  <LabordeObliqueMercatorProjection Name="labrd" Public="true" CentralLatitude="-18.9" CentralLongitude="46.4"
      Azimuth="18.9" ScaleFactor="0.9995"/>
  <RosenmundObliqueMercatorProjection Name="rom" Public="true" CentralLatitude="46.95" CentralLongitude="7.44"/>
  <KrovakNorthOrientedProjection Name="krovak" Public="true" FalseEasting="5"/>
  <NewZealandMapGridProjection Name="nzmg" Public="true"/>
  <NonGeoreferencedProjection Name="plane" Public="true" LengthUnit="{ResourceReference Predefined=true, Value=LengthUnits.Foot}"/>
  <DynamicLocalProjection Name="local" Public="true" CentralLatitude="60" CentralLongitude="10" Up="30"/>
  <PolynomialProjection Name="poly" Public="true" GeoreferencedPoints="10 50; 12 50; 10 51; 12 51"
      ImagePoints="0 800; 1000 800; 0 0; 1000 0"/>
  <RotatedProjection Name="rot" Public="true" Up="15" BaseProjection="{ResourceReference Value=tm}"/>
</Configuration>)";
    // Delayed initialization loads the objects without initializing them yet.
    const auto config = OmbXmlParser::loadString(OmbString(text), {}, OmbDataSetInitialization::Delayed, {});
    const auto names = config->publicNames();
    // All 23 elements are marked Public, so each is listed.
    ASSERT_EQ(names->size(), 23u);
    for (const OmbString& name : *names) {
        SCOPED_TRACE(std::string(name));
        const auto projection = omb_dynamic_cast<OmbProjection>(config->getPublicObject(name));
        ASSERT_TRUE(projection);
        // Each projection is saved on its own and reloaded, then must be equivalent to the
        // original and of the same runtime class.
        const auto again = OmbXmlParser::loadString(projection->save(), {}, OmbDataSetInitialization::Delayed, {});
        const auto reread = omb_dynamic_cast<OmbProjection>(again->getPublicObject(projection->name()));
        ASSERT_TRUE(reread);
        EXPECT_TRUE(reread->equivalent(*projection));
        EXPECT_EQ(reread->myRuntimeClass(), projection->myRuntimeClass());
        // Every one projects a point of its own area and returns it: near
        // its centre, or where its fixed grid or control points lie.
        const BoundProjection bound(reread);
        const std::string local(projection->name());
        // nzmg is taken at (174, -41); poly at the middle of its control points, which span 10..12
        // E and 50..51 N; ps, whose standard parallel is -71, at (0, -80); every other projection
        // 0.1 degree from its central point.
        const OmbPoint inArea = local == "nzmg"   ? OmbPoint(174, -41)
                                : local == "poly" ? OmbPoint(11, 50.5)
                                : local == "ps"
                                    ? OmbPoint(0, -80)
                                    : OmbPoint(reread->centralLongitude() + 0.1, reread->centralLatitude() + 0.1);
        // The round trip must return within 1e-9 degrees.
        EXPECT_TRUE(bound.unproject(bound.project(inArea)).approxEqual(inArea, 1e-9));
    }
}

// A latitude beyond the pole is no point on the earth: the forward forms
// refuse it by name, the array forms mark it and go on, and conversion
// between systems refuses it before a datum shift could fold it over the
// pole.
TEST_F(Projections, LatitudesBeyondThePolesAreRefused) {
    for (const OmbRef<OmbProjection>& projection : {OmbProjection::utm(33, OmbUTMHemisphere::North),
                                                    OmbProjection::mercator1SPWeb(), OmbProjection::upsNorth()}) {
        SCOPED_TRACE(projection->myRuntimeClassName());
        const BoundProjection bound(projection);
        // 95 degrees and NaN throw from the single-point form.
        EXPECT_THROW(bound.project({15, 95}), OmbXRangeError);
        EXPECT_THROW(bound.project({15, std::nan("")}), OmbXRangeError);
        // A latitude just above 89.5, still short of the pole, is accepted.
        EXPECT_NO_THROW(bound.project({15, 89.5 + 1e-10}));
        // z values 1, 2 and 3 tag the points, so the refused middle point can be seen to keep its
        // z while its neighbours are still projected.
        OmbPointArray points{{15, 50, 1}, {15, -90.5, 2}, {16, 60, 3}};
        projection->project(points, bound.cached.get());
        EXPECT_EQ(points[0], bound.project({15, 50, 1}));
        EXPECT_TRUE(std::isnan(points[1].x) && std::isnan(points[1].y));
        EXPECT_EQ(points[1].z, 2);
        EXPECT_EQ(points[2], bound.project({16, 60, 3}));
    }
    // The message names the value, what it was for, and the allowed range.
    EXPECT_EQ(errorOf([] {
                  BoundProjection(OmbProjection::utm(33, OmbUTMHemisphere::North)).project({15, 95});
              }),
              "Value \"95\" is out of range in the latitude of a point to project, should be -90 to 90 degrees.");

    const OmbRef<OmbCrs> longLat = OmbCrs::fromUrn(OmbString("epsg:4326"));
    // NAD27 is built with a lenient datum shift choice, so the conversion below involves a datum
    // shift.
    const OmbRef<OmbCrs> nad27 = OmbCrs::fromUrn(OmbString("epsg:4267"), OmbDatumShiftChoice::Lenient);
    const OmbRef<OmbCrs> utm = OmbCrs::fromUrn(OmbString("epsg:32633"));
    OmbPoint p(15, 95);
    // Refused directly, and again below where a datum shift would otherwise come first.
    EXPECT_THROW(longLat->projectTo(*utm, p), OmbXRangeError);
    p = OmbPoint(15, 95);
    EXPECT_THROW(longLat->projectTo(*nad27, p), OmbXRangeError);
    // The middle point is far past the pole and is marked; the last lies only 1e-10 past it, and
    // its y is expected to stay finite.
    OmbPointArray points{{15, 50}, {15, 95}, {15, 90 + 1e-10}};
    longLat->projectTo(*utm, points);
    EXPECT_NEAR(points[0].x, 500000, 1e-6);
    EXPECT_TRUE(std::isnan(points[1].x) && std::isnan(points[1].y));
    EXPECT_TRUE(std::isfinite(points[2].y));
    // The API form of the array conversion throws OmbXProjectionToFailure on this array, which now
    // holds the marked NaN point.
    EXPECT_THROW(longLat->projectToAPI(utm, points), OmbXProjectionToFailure);
}

// Parameters that describe no projection are refused where they are set,
// by name, from code, from a configuration and from well-known text.
TEST_F(Projections, ParametersThatDescribeNoProjectionAreRefused) {
    // The message names the parameter and asks for a finite number.
    EXPECT_EQ(errorOf([] { OmbTransverseMercator(std::nan(""), 0, 0, 0, 1); }),
              "Value \"nan\" is out of range in TransverseMercatorProjection.CentralLongitude, should be a finite "
              "number.");
    // Arguments are central longitude, central latitude, false easting, false northing and scale:
    // a negative scale, latitude 91 and an infinite false easting are each refused.
    EXPECT_THROW(OmbTransverseMercator(9, 0, 0, 0, -1), OmbXRangeError);
    EXPECT_THROW(OmbTransverseMercator(9, 91, 0, 0, 1), OmbXRangeError);
    EXPECT_THROW(OmbTransverseMercator(9, 0, INFINITY, 0, 1), OmbXRangeError);
    // The element follows a newline and two spaces, so it starts at row 2, column 3.
    const auto load = [](const char* element) {
        return OmbXmlParser::loadString(
            OmbString(std::string("<Configuration Namespace='P'>\n  ") + element + "\n</Configuration>"), {},
            OmbDataSetInitialization::Delayed, {});
    };
    // The constructor's own error reaches the caller, placed at its element.
    try {
        // The NaN central longitude is named in the error, though ScaleFactor is also invalid.
        load(R"(<TransverseMercatorProjection Name="tm" CentralLongitude="nan" ScaleFactor="-1"/>)");
        FAIL() << "a projection without finite parameters loaded";
    } catch (const OmbXRangeError& e) {
        // find returns -1 when the text is absent.
        EXPECT_NE(e.asString().find(OmbString("CentralLongitude")), -1);
        ASSERT_TRUE(e.sourcePosition());
        // The position names the element by its Name attribute and points at its start.
        EXPECT_EQ(e.sourcePosition()->name, OmbString("tm"));
        EXPECT_EQ(e.sourcePosition()->row, 2);
        EXPECT_EQ(e.sourcePosition()->column, 3);
    }
    // A standard parallel of 95 is refused when loaded from a configuration.
    EXPECT_THROW(load(R"(<LambertConformalConicProjection StandardParallel1="95" StandardParallel2="45"/>)"),
                 OmbXRangeError);
    EXPECT_THROW(load(R"(<UtmProjection Zone="61"/>)"), OmbXRangeError);
    // A zero scale factor is refused from a configuration as well.
    EXPECT_THROW(load(R"(<TransverseMercatorProjection ScaleFactor="0"/>)"), OmbXRangeError);

    const char* wkt =
        R"(PROJCS["zero",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
        R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",15],PARAMETER["scale_factor",0],)"
        R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]])";
    // The same zero scale factor is refused when it comes from well-known text.
    EXPECT_THROW(OmbCrs::fromWellKnownText(OmbString(wkt)), OmbException);
}
