// Systems from the EPSG catalogue against PROJ's own projection of the
// same definitions, and the walk over every code the catalogue knows.
#include <oecore/core/exception.h>
#include <oecore/crs/crs.h>
#include <oecore/crs/projections/azimuthal.h>
#include <oecore/crs/projections/lambertconformalconic.h>
#include <oecore/crs/projections/projlibprojections.h>
#include <oecore/crs/projections/transversemercator.h>
#include <oecore/crs/projections/wrappedprojections.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "../errortext.h"
#include "../runtimescope.h"
#include "projectiontest.h"
#include "referencetool.h"
#include "testdatums.h"

namespace {

class Catalogue : public RuntimeScope {};

// PROJ's definition of an EPSG system and its area of use.
struct Reference {
    std::string proj;
    OmbRect area = OmbRect::invalid();
};

Reference reference(int code) {
    Reference r;
    for (const std::string& line : runReferenceTool("projinfo -o PROJ,WKT2:2019 EPSG:" + std::to_string(code), {})) {
        if (line.rfind("+proj=", 0) == 0) r.proj = line.substr(0, line.find(" +type=crs"));
        const std::size_t box = line.find("BBOX[");
        double s, w, n, e;
        if (box != std::string::npos && std::sscanf(line.c_str() + box, "BBOX[%lf,%lf,%lf,%lf", &s, &w, &n, &e) == 4)
            r.area = {w, s, e, n};
    }
    return r;
}

// The largest distance in projected units between our projection of
// random points of the area and PROJ's.
double worstAgainstProj(const OmbCrs& crs, const Reference& r, unsigned seed) {
    OmbRect area = r.area;
    if (area.xmax < area.xmin) area.xmax += 360;  // across 180 degrees
    const auto points = randomPoints(seed, 200, area.xmin, area.xmax, area.ymin, area.ymax);
    std::vector<std::string> lines;
    char line[64];
    for (const OmbPoint& p : points) {
        std::snprintf(line, sizeof line, "%.12f %.12f", p.x, p.y);
        lines.push_back(line);
    }
    const auto expected = runReferenceTool("proj -f %.6f " + r.proj, lines);
    if (expected.size() != points.size()) return HUGE_VAL;
    // Our longitudes count from the datum's own prime meridian.
    const double meridian = crs.geodeticDatum()->primeMeridianDegrees();
    double worst = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        OmbPoint ours(points[i].x - meridian, points[i].y), theirs;
        std::istringstream(expected[i]) >> theirs.x >> theirs.y;
        crs.project(ours);
        worst = std::max(worst, ours.distanceTo(theirs));
    }
    return worst;
}

}  // namespace

// Fifty-six projected systems across the supported methods, units and
// prime meridians, each within a millimetre of PROJ on 200 points of its
// area of use. Not here: EPSG 4087 (equidistant cylindrical on the
// ellipsoid), where PROJ takes the spherical formula with the equatorial
// radius while ours follows the ellipsoid's meridian (25 km apart at the
// poles).
TEST_F(Catalogue, ProjectedSystemsAgreeWithProj) {
    // clang-format off
    const std::vector<int> systems = {
        // Transverse Mercator, in metres and feet.
        25832, 27700, 31467, 2193, 2180, 28356, 2100, 3067, 2039, 26910, 3414, 29902, 2157, 32633, 3006, 2229, 32760,
        21035, 22234, 5650,
        // Lambert conformal conic, 1SP and 2SP, feet and the Paris meridian.
        2154, 3034, 3347, 31370, 27572, 2062, 2249, 3978, 2264, 3112,
        // Mercator.
        3395, 3857, 3832, 3994,
        // Stereographic: polar (both variants) and oblique (EPSG 9809).
        3031, 3413, 5041, 3976, 28992, 3844, 2953,
        // Albers and Lambert azimuthal equal area.
        5070, 3338, 3174, 3035, 3577, 3573,
        // Oblique Mercators: Hotine (both variants), Laborde, Swiss.
        2056, 3375, 29873, 29701, 21781,
        // Cassini-Soldner, New Zealand map grid, equidistant cylindrical on
        // a sphere. (The S-JTSK Krovak systems are built without the
        // catalogue, with a cone axis 3e-8 degrees from EPSG's: 3 mm.)
        30200, 3068, 27200, 3786,
    };
    // clang-format on
    unsigned seed = 1;
    int compared = 0;
    for (const int code : systems) {
        SCOPED_TRACE("EPSG:" + std::to_string(code));
        const Reference r = reference(code);
        ASSERT_FALSE(r.proj.empty() || r.area.ymin > r.area.ymax) << "projinfo (proj-bin) is needed";
        OmbRef<OmbCrs> crs;
        try {
            crs = OmbCrs::fromAuthorityAndCode(OmbString("epsg"), OmbString(std::to_string(code)),
                                               OmbDatumShiftChoice::Lenient);
        } catch (const OmbException& e) {
            ADD_FAILURE() << std::string(e.asString());
            continue;
        }
        EXPECT_LT(worstAgainstProj(*crs, r, seed++), 1e-3) << r.proj;
        ++compared;
    }
    EXPECT_GE(compared, 50);
}

// Every code of the accepted ranges: built, or refused with an engine
// error (a code the catalogue lacks, a method or datum we cannot take).
TEST_F(Catalogue, EveryCodeBuildsOrFailsCleanly) {
    int built = 0, refused = 0;
    std::map<std::string, int> reasons;
    for (const auto& [first, last] : {std::pair(2000, 5999), std::pair(7000, 7999), std::pair(20000, 32767)})
        for (int code = first; code <= last; ++code) {
            try {
                OmbCrs::fromAuthorityAndCode(OmbString("epsg"), OmbString(std::to_string(code)));
                ++built;
            } catch (const OmbException& e) {
                const std::string text(e.asString());
                ++reasons[text.substr(0, text.find(' ', 20))];
                ++refused;
            }
        }
    std::printf("EPSG codes built: %d; refused: %d\n", built, refused);
    for (const auto& [reason, count] : reasons) std::printf("  %6d  %s...\n", count, reason.c_str());
    EXPECT_GT(built, 4000);
}

TEST_F(Catalogue, LookUpsSayWhatTheCatalogueKnows) {
    const OmbString epsg("epsg");
    EXPECT_EQ(OmbCrs::authoritativeName(epsg, OmbString("27700")), OmbString("OSGB36 / British National Grid"));
    EXPECT_EQ(OmbCrs::authoritativeAxisDirection(epsg, OmbString("27700"), 0), OmbCrsAxisDirection::GridEast);
    EXPECT_EQ(OmbCrs::authoritativeAxisDirection(epsg, OmbString("4326"), 0), OmbCrsAxisDirection::North);
    EXPECT_EQ(OmbCrs::authoritativeAxisDirection(OmbString("crs"), OmbString("84"), 0), OmbCrsAxisDirection::East);
    EXPECT_EQ(OmbCrs::authoritativeAxisAbbreviation(epsg, OmbString("3006"), 0), OmbString("N"));
    const OmbRect uk = OmbCrs::authoritativeAreaOfUseBounds(epsg, OmbString("27700"));
    EXPECT_NEAR(uk.xmin, -9, 0.5);
    EXPECT_NEAR(uk.ymax, 61, 0.5);
    EXPECT_NE(std::string(OmbCrs::authoritativeAreaOfUseDescription(epsg, OmbString("27700"))).find("Great Britain"),
              std::string::npos);
    EXPECT_EQ(OmbCrs::authoritativeAreaOfUseCode(epsg, OmbString("27700")), OmbString("4390"));
    EXPECT_EQ(OmbCrs::authoritativeAreaOfUseName(OmbString("crs"), OmbString("84")), OmbString("World"));
    EXPECT_EQ(errorOf([] { OmbCrs::authoritativeAreaOfUseName(OmbString("epsg"), OmbString("1025")); }),
              "No area of use was found for the EPSG coordinate reference system code 1025.");
    EXPECT_FALSE(OmbCrs::epsgVersion().empty());
    EXPECT_EQ(errorOf([] { OmbCrs::authoritativeName(OmbString("esri"), OmbString("102003")); }),
              "Unsupported authority esri; only EPSG and CRS are supported as authorities in Crs.authoritativeName.");
    EXPECT_EQ(errorOf([] { OmbCrs::authoritativeName(OmbString("epsg"), OmbString("99")); }),
              "The EPSG coordinate reference system code 99 is out of range; it should be between 1024 and 32767.");
    EXPECT_EQ(errorOf([] { OmbCrs::authoritativeName(OmbString("epsg"), OmbString("1025")); }),
              "The EPSG coordinate reference system code 1025 was not found in the catalogue.");
}

// Systems without a code write their own well-known text, which reads
// back into the same conversions, datum shift included.
TEST_F(Catalogue, WellKnownTextOfCustomSystemsReadsBack) {
    const OmbRef<OmbGeodeticDatum> osgb = osgb36();
    OmbRef<OmbPolarStereographic> polar(new OmbPolarStereographic(false));
    polar->standardParallel(-71);
    OmbRef<OmbAlbersEqualAreaConic> albers(new OmbAlbersEqualAreaConic);
    albers->centralLongitude(-96), albers->centralLatitude(23);
    albers->standardParallel1(29.5), albers->standardParallel2(45.5);
    const std::pair<OmbRef<OmbProjection>, OmbPoint> cases[] = {
        {OmbRef<OmbProjection>(new OmbTransverseMercator(-2, 49, 400000, -100000, 0.9996012717)), {-1, 52}},
        {OmbRef<OmbProjection>(new OmbLambertConformalConic2SP(3, 46.5, 44, 49, 700000, 6600000)), {2, 47}},
        {OmbRef<OmbProjection>(polar), {20, -75}},
        {OmbRef<OmbProjection>(albers), {-100, 40}},
        {OmbRef<OmbProjection>(new OmbStereographic(5.4, 52.2, 0.9999, OmbStereographicVariant::International)),
         {6, 52}},
        {OmbProjection::longLat(), {-2, 53}},
    };
    for (const auto& [projection, lola] : cases) {
        SCOPED_TRACE(projection->myRuntimeClassName());
        const OmbCrs crs(projection, osgb);
        const OmbString wkt = crs.toWellKnownText(false);
        const auto back = OmbCrs::fromWellKnownText(wkt);
        OmbPoint ours = lola, theirs = lola;
        crs.projectTo(*OmbCrs::wgs84LongLat(), ours);
        back->projectTo(*OmbCrs::wgs84LongLat(), theirs);
        EXPECT_TRUE(ours.approxEqual(theirs, 1e-9)) << std::string(wkt);
        OmbPoint a = lola, b = lola;
        crs.project(a);
        back->project(b);
        EXPECT_TRUE(a.approxEqual(b, 1e-6)) << std::string(wkt);
    }
    EXPECT_EQ(
        errorOf([] {
            OmbCrs(OmbRef<OmbProjection>(new OmbRotatedProjection(OmbProjection::utm(1, OmbUTMHemisphere::North), 5)),
                   OmbGeodeticDatum::wgs84())
                .toWellKnownText(false);
        }),
        "Failed to write Ombravel CRS instance as Well-Known Text.");
}
