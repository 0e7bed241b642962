/*
 * Checks how a wrapping east-west border is handled: cutting a segment where its shorter way
 * crosses it, splitting lines into pieces, turning inside-out rings and cutting polygons into
 * rings on each side. Long/lat and web Mercator wrap, but a UTM zone does not, so there nothing is
 * cut and input comes back whole. Results are checked through area and bounds, so the tests do not
 * depend on where each ring starts.
 */
#include <oecore/crs/crs.h>

#include <gtest/gtest.h>

#include "../runtimescope.h"

namespace {

class CyclicBorder : public RuntimeScope {};

void expectPoint(const OmbPoint& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
}

// Checks the length first so the index walk cannot run past the ring; a failed ASSERT returns only
// from this helper.
void expectRing(const OmbPointArray& ring, std::initializer_list<OmbPoint> expected) {
    ASSERT_EQ(ring.size(), expected.size());
    std::size_t i = 0;
    for (const OmbPoint& p : expected) expectPoint(ring[i++], p.x, p.y);
}

// The modulo adds the edge from the last point back to the first, so a closed ring adds a zero
// term; fabs ignores winding. The unit square (0,0),(1,0),(1,1),(0,1) sums to 2, giving 1.
double shoelaceArea(const OmbPointArray& ring) {
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const OmbPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

OmbRect boundsOf(const OmbPointArray& ring) {
    OmbRect r = OmbRect::invalid();
    for (const OmbPoint& p : ring) r.include(p);
    return r;
}

}  // namespace

TEST_F(CyclicBorder, SegmentsAreCutWhereTheShortWayCrossesTheBorder) {
    const OmbCrs& lola = *OmbCrs::wgs84LongLat();
    OmbPoint leaving, entering;
    // Going east 20 degrees from 170 to -170 meets 180 halfway, so both cut points lie at latitude
    // 15.
    ASSERT_TRUE(lola.cutLineSegmentAtCyclicBorder({170, 10}, {-170, 20}, leaving, entering));
    expectPoint(leaving, 180, 15);
    expectPoint(entering, -180, 15);
    // Westward from -175 to 165 is 20 degrees and reaches -180 after 5, a quarter of the way:
    // latitude 20/4 = 5.
    ASSERT_TRUE(lola.cutLineSegmentAtCyclicBorder({-175, 0}, {165, 20}, leaving, entering));
    expectPoint(leaving, -180, 5);
    expectPoint(entering, 180, 5);
    // Given beyond the edge, points are first brought into the world.
    ASSERT_TRUE(lola.cutLineSegmentAtCyclicBorder({170, 10}, {190, 20}, leaving, entering));
    expectPoint(leaving, 180, 15);
    // The shorter way from -90 to 89 is 179 degrees eastward and never reaches 180.
    EXPECT_FALSE(lola.cutLineSegmentAtCyclicBorder({-90, 0}, {89, 0}, leaving, entering));
    EXPECT_EQ(lola.normalizeCyclicEasting(190), -170);

    const OmbCrs& web = *OmbCrs::wgs84MercatorWeb();
    const double half = 20037508.342789244;
    // 1000 m to the edge and 3000 m beyond it, over 4000 m of northing, puts the cut a quarter up,
    // at 1000.
    ASSERT_TRUE(web.cutLineSegmentAtCyclicBorder({half - 1000, 0}, {-half + 3000, 4000}, leaving, entering));
    expectPoint(leaving, half, 1000);
    expectPoint(entering, -half, 1000);

    // A world that does not wrap has no border.
    EXPECT_FALSE(OmbCrs::wgs84Utm(1, OmbUTMHemisphere::North)
                     ->cutLineSegmentAtCyclicBorder({-1e7, 0}, {1e7, 0}, leaving, entering));
}

TEST_F(CyclicBorder, LinesArePiecesInsideTheWorld) {
    const OmbCrs& lola = *OmbCrs::wgs84LongLat();
    // The first edge crosses at latitude 5; the third runs 40 degrees west from -160 to 160 and
    // crosses halfway, at 25. Each crossing ends one piece and starts the next on the other edge.
    const std::vector<OmbPointArray> pieces =
        lola.clipLineByCyclicBorderX({{170, 0}, {-170, 10}, {-160, 10}, {160, 40}, {150, 40}});
    ASSERT_EQ(pieces.size(), 3u);
    expectRing(pieces[0], {{170, 0}, {180, 5}});
    expectRing(pieces[1], {{-180, 5}, {-170, 10}, {-160, 10}, {-180, 25}});
    expectRing(pieces[2], {{180, 25}, {160, 40}, {150, 40}});
    EXPECT_EQ(lola.clipLineByCyclicBorderX({{0, 0}, {10, 10}}).size(), 1u);
    EXPECT_TRUE(lola.clipLineByCyclicBorderX({}).empty());
}

TEST_F(CyclicBorder, RingsAcrossTheBorderAreTurnedRightSideOut) {
    const OmbCrs& lola = *OmbCrs::wgs84LongLat();
    // The western corners move by 360 so the ring runs on continuously to 190.
    OmbPointArray square{{170, 10}, {-170, 10}, {-170, 20}, {170, 20}, {170, 10}};
    ASSERT_TRUE(lola.correctPolygonIfInsideOut(square));
    expectRing(square, {{170, 10}, {190, 10}, {190, 20}, {170, 20}, {170, 10}});

    OmbPointArray inside{{0, 0}, {10, 0}, {10, 10}};
    const OmbPointArray before = inside;
    // Returns false and leaves the array sharing storage with its earlier copy, so it was not
    // rewritten.
    EXPECT_FALSE(lola.correctPolygonIfInsideOut(inside));
    EXPECT_TRUE(inside.sharesStorageWith(before));

    // Round the north pole eastwards (the area on the left), and round the
    // south pole westwards, the closing edge jumping the border.
    OmbPointArray arctic{{-120, 80}, {0, 80}, {120, 80}};
    // The closing edge would jump from 120 to -120; instead the ring goes on to 240, up to 90 and
    // back along the pole latitude.
    ASSERT_TRUE(lola.correctPolygonIfInsideOut(arctic));
    expectRing(arctic, {{-120, 80}, {0, 80}, {120, 80}, {240, 80}, {240, 90}, {-120, 90}});
    OmbPointArray antarctic{{120, -70}, {0, -70}, {-120, -70}};
    ASSERT_TRUE(lola.correctPolygonIfInsideOut(antarctic));
    expectRing(antarctic, {{120, -70}, {0, -70}, {-120, -70}, {-240, -70}, {-240, -90}, {120, -90}});
}

TEST_F(CyclicBorder, PolygonsAreCutIntoRingsOnEachSide) {
    const OmbCrs& lola = *OmbCrs::wgs84LongLat();
    // Each half is 10 by 10 degrees, so the two areas must add to 200.
    const std::vector<OmbPointArray> halves =
        lola.clipPolygonByCyclicBorder({{170, 10}, {-170, 10}, {-170, 20}, {170, 20}});
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(boundsOf(halves[0]), OmbRect(170, 10, 180, 20));
    EXPECT_EQ(boundsOf(halves[1]), OmbRect(-180, 10, -170, 20));
    EXPECT_NEAR(shoelaceArea(halves[0]) + shoelaceArea(halves[1]), 200, 1e-9);
    for (const OmbPointArray& ring : halves) EXPECT_EQ(ring.front(), ring.back());

    // The cap round a pole fills the world's width between 80 and 90
    // degrees, in two rings that meet where it started.
    const std::vector<OmbPointArray> cap = lola.clipPolygonByCyclicBorder({{-120, 80}, {0, 80}, {120, 80}});
    ASSERT_EQ(cap.size(), 2u);
    EXPECT_EQ(boundsOf(cap[0]), OmbRect(-120, 80, 180, 90));
    EXPECT_EQ(boundsOf(cap[1]), OmbRect(-180, 80, -120, 90));
    EXPECT_NEAR(shoelaceArea(cap[0]) + shoelaceArea(cap[1]), 3600, 1e-9);

    // On web Mercator the cap closes along the top of the square world.
    const OmbCrs& web = *OmbCrs::wgs84MercatorWeb();
    OmbPointArray webCap{{-1.4e7, 1.5e7}, {0, 1.5e7}, {1.4e7, 1.5e7}};
    ASSERT_TRUE(web.correctPolygonIfInsideOut(webCap));
    EXPECT_NEAR(boundsOf(webCap).ymax, web.bounds().ymax, 1e-6);

    const OmbPointArray small{{0, 0}, {10, 0}, {10, 10}};
    const std::vector<OmbPointArray> same =
        OmbCrs::wgs84Utm(33, OmbUTMHemisphere::North)->clipPolygonByCyclicBorder(small);
    // UTM does not wrap, so the polygon comes back as a single ring equal to the input.
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0], small);
}
