/*
 * Tests rectangle clipping of lines, rings and polygons, and the Clipper-based polygon operations.
 * Hand-traced cases are checked exactly, and random shapes are checked against the Clipper library
 * run on a fixed integer grid. Random tests use fixed mt19937 seeds, so every run sees the same
 * shapes and a reported round can be replayed.
 */
#include <oecore/geometry/clipbyrect.h>
#include <oecore/geometry/clipperpolygonwrapper.h>
#include <oecore/geometry/feature.h>

#include <gtest/gtest.h>

#include <clipper.hpp>
#include <cmath>
#include <limits>
#include <random>

#include "../runtimescope.h"

namespace {

using Pieces = std::vector<OmbPointArray>;

// Sums the lengths of consecutive segments; {0,0},{3,4} gives 5, and fewer than two points give 0.
double lengthOf(const OmbPointArray& line) {
    double length = 0;
    for (std::size_t i = 1; i < line.size(); ++i) length += line[i - 1].distanceTo(line[i]);
    return length;
}

double areaOf(const OmbMultiPolygonGeometry& polygons) {
    double area = 0;
    for (const auto& polygon : polygons.items()) area += polygon->area();
    return area;
}

// A random star-shaped ring about a centre: simple, often concave.
OmbPointArray randomRing(std::mt19937& random, OmbPoint centre, double size, int points) {
    // Radii lie between a fifth of size and size while angles step evenly, so each ray from the
    // centre meets the ring once. The ring therefore never crosses itself, yet the varying radius
    // gives it concave notches.
    std::uniform_real_distribution<double> radius(0.2 * size, size);
    OmbPointArray ring;
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * M_PI * i / points;
        ring.push_back(centre.addAngle(angle, radius(random)));
    }
    return ring;
}

// Clipper on a fixed integer grid, for comparison: 1e6 units per unit.
constexpr double grid = 1e6;
// Coordinates are scaled by grid and rounded, so 1.2345678 becomes 1234568. Clipper's lengths and
// areas are divided by grid or its square to come back to plain units, and the 1e-4 tolerances
// absorb the rounding.
ClipperLib::Path toClipper(const OmbPointArray& points) {
    ClipperLib::Path path;
    for (const OmbPoint& p : points) path.push_back({std::llround(p.x * grid), std::llround(p.y * grid)});
    return path;
}
ClipperLib::Path rectPath(const OmbRect& r) { return toClipper({r.sw(), r.se(), r.ne(), r.nw()}); }

}  // namespace

TEST(ClipByRect, LinesArePiecesInsideExactlyOnTheEdges) {
    const OmbRect rect(0, 0, 10, 10);
    // In, out over the top, back in, and out to the right.
    const Pieces pieces = OmbClipByRect::clipLine({{5, 5}, {5, 15}, {7, 15}, {7, 5}, {20, 5}}, false, rect);
    // Trace: the first segment leaves the top at (5,10), the one down x=7 re-enters at (7,10), and
    // the last one leaves the right edge at (10,5).
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], (OmbPointArray{{5, 5}, {5, 10}}));
    EXPECT_EQ(pieces[1], (OmbPointArray{{7, 10}, {7, 5}, {10, 5}}));
    // Oblique cuts land exactly on the edge, z interpolated.
    const Pieces oblique = OmbClipByRect::clipLine({{-1, 0.3, 0}, {11, 3.7, 12}}, false, OmbRect(0, 0, 10, 10));
    // x goes from -1 to 11 while z goes from 0 to 12, so z grows by 1 per unit of x and is 1 where
    // x=0.
    ASSERT_EQ(oblique.size(), 1u);
    EXPECT_EQ(oblique[0][0].x, 0);
    EXPECT_EQ(oblique[0][1].x, 10);
    EXPECT_NEAR(oblique[0][0].z, 1, 1e-12);
    // A line along an edge stays; one that only touches a corner gives a
    // point-long piece.
    EXPECT_EQ(OmbClipByRect::clipLine({{0, -5}, {0, 15}}, false, rect)[0], (OmbPointArray{{0, 0}, {0, 10}}));
    // The diagonal from (-5,5) to (5,15) meets the rectangle only at its corner (0,10).
    EXPECT_EQ(OmbClipByRect::clipLine({{-5, 5}, {5, 15}}, false, rect)[0], (OmbPointArray{{0, 10}, {0, 10}}));
    // A closed line cut open joins its last piece to its first.
    const Pieces ring = OmbClipByRect::clipLine({{5, 5}, {15, 5}, {15, 8}, {5, 8}}, true, rect);
    // The ring leaves at (10,5) and returns at (10,8). The run from (10,8) through (5,8) and the
    // run from the start (5,5) to (10,5) form one stretch across the ring's start, so they come
    // back as one piece.
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0], (OmbPointArray{{10, 8}, {5, 8}, {5, 5}, {10, 5}}));
}

TEST(ClipByRect, PolygonsKeepTheirHolesAndTheRectanglesCorners) {
    const OmbRect rect(0, 0, 10, 10);
    // A diamond round the rectangle's corner (10, 10): the corner becomes one
    // of the piece's corners.
    const OmbPointArray cut = OmbClipByRect::clipRing({{10, 5}, {15, 10}, {10, 15}, {5, 10}}, rect);
    OmbPolygonGeometry piece(cut);
    // The diamond's lower-left edge is the line x+y=15, so the triangle (10,5), (10,10), (5,10)
    // remains: half of a 5 by 5 square.
    EXPECT_EQ(piece.area(), 12.5);
    EXPECT_TRUE(piece.bounds() == OmbRect(5, 5, 10, 10));
    bool corner = false;
    for (const OmbPoint& p : cut) corner |= p == OmbPoint(10, 10);
    EXPECT_TRUE(corner);

    const OmbRef<OmbPolygonGeometry> holed(new OmbPolygonGeometry(
        std::vector<OmbPointArray>{{{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}}));
    OmbClipByRect clip(rect);
    holed->applyVisitor(clip);
    ASSERT_EQ(clip.pieces().size(), 1u);
    EXPECT_TRUE(clip.clipped());
    // The outer ring cut to the rectangle covers 100, less the 2 by 2 hole, which gives 96.
    EXPECT_EQ(omb_dynamic_cast<OmbPolygonGeometry>(clip.pieces()[0])->area(), 96);

    // Inside a hole nothing is left; wholly inside, the polygon itself.
    clip = OmbClipByRect(OmbRect(2.5, 2.5, 3.5, 3.5));
    holed->applyVisitor(clip);
    EXPECT_TRUE(clip.pieces().empty());
    clip = OmbClipByRect(OmbRect(-10, -10, 20, 20));
    holed->applyVisitor(clip);
    ASSERT_EQ(clip.pieces().size(), 1u);
    // When nothing is cut, the piece is the very polygon object, not a copy, and clipped() is
    // false.
    EXPECT_EQ(clip.pieces()[0].get(), holed.get());
    EXPECT_FALSE(clip.clipped());
}

// Random concave polygons with holes: the clipped area is that of Clipper's
// intersection with the rectangle.
TEST(ClipByRect, PolygonAreasAgreeWithClipper) {
    // The hole's radius never exceeds 6 and the outline's is never below 8, so the hole always
    // stays inside. Each rectangle is at least 1 by 1 and can fall anywhere in the range: missing
    // the polygon, inside it or straddling it.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(-50, 50);
    for (int round = 0; round < 300; ++round) {
        const OmbPoint centre(place(random), place(random));
        const OmbPointArray outline = randomRing(random, centre, 40, 60);
        const OmbPointArray hole = randomRing(random, centre, 6, 12);
        const OmbRef<OmbPolygonGeometry> polygon(new OmbPolygonGeometry(std::vector<OmbPointArray>{outline, hole}));
        const double x = place(random), y = place(random);
        const OmbRect rect(x, y, x + std::fabs(place(random)) + 1, y + std::fabs(place(random)) + 1);

        OmbClipByRect clip(rect);
        polygon->applyVisitor(clip);
        double area = 0;
        for (const auto& piece : clip.pieces()) area += omb_dynamic_cast<OmbPolygonGeometry>(piece)->area();

        ClipperLib::Clipper clipper;
        clipper.AddPath(toClipper(outline), ClipperLib::ptSubject, true);
        clipper.AddPath(toClipper(hole), ClipperLib::ptSubject, true);
        clipper.AddPath(rectPath(rect), ClipperLib::ptClip, true);
        ClipperLib::Paths result;
        // Even-odd filling makes the second subject ring a hole whatever its orientation.
        clipper.Execute(ClipperLib::ctIntersection, result, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        double expected = 0;
        for (const auto& path : result) expected += ClipperLib::Area(path) / (grid * grid);
        EXPECT_NEAR(area, expected, 1e-4) << "round " << round;
    }
}

// Random polylines: every piece lies inside, and the pieces are as long as
// the parts Clipper finds inside.
TEST(ClipByRect, LineLengthsAgreeWithClipper) {
    // Points range from -20 to 20 while the rectangle spans about 17 by 12, so the lines cross its
    // edges many times.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(-20, 20);
    const OmbRect rect(-8, -5, 9, 7);
    for (int round = 0; round < 200; ++round) {
        OmbPointArray line;
        for (int i = 0; i < 30; ++i) line.push_back({place(random), place(random)});
        double length = 0;
        for (const OmbPointArray& piece : OmbClipByRect::clipLine(line, false, rect)) {
            for (const OmbPoint& p : piece) EXPECT_TRUE(rect.inside(p));
            length += lengthOf(piece);
        }
        ClipperLib::Clipper clipper;
        // The line is added as an open subject, so its inside parts come back as open paths, which
        // OpenPathsFromPolyTree collects.
        clipper.AddPath(toClipper(line), ClipperLib::ptSubject, false);
        clipper.AddPath(rectPath(rect), ClipperLib::ptClip, true);
        ClipperLib::PolyTree tree;
        clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        ClipperLib::Paths open;
        ClipperLib::OpenPathsFromPolyTree(tree, open);
        double expected = 0;
        for (const auto& path : open)
            for (std::size_t i = 1; i < path.size(); ++i)
                expected += std::hypot(double(path[i].X - path[i - 1].X), double(path[i].Y - path[i - 1].Y)) / grid;
        EXPECT_NEAR(length, expected, 1e-4) << "round " << round;
    }
}

TEST(PolygonOperations, PointInsideAgreesWithClipper) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> place(-45, 45);
    for (int round = 0; round < 20; ++round) {
        const OmbPointArray ring = randomRing(random, {0, 0}, 40, 50);
        const OmbPolygonGeometry polygon(ring);
        const ClipperLib::Path path = toClipper(ring);
        for (int i = 0; i < 500; ++i) {
            const OmbPoint p(place(random), place(random));
            // PointInPolygon answers 1 inside, 0 outside and -1 on the outline. The two
            // implementations may disagree on the outline.
            const int clipper = ClipperLib::PointInPolygon({std::llround(p.x * grid), std::llround(p.y * grid)}, path);
            if (clipper < 0) continue;  // on the outline
            EXPECT_EQ(polygon.pointInside(p), clipper == 1);
        }
    }
}

TEST(PolygonOperations, BooleansAndBuffers) {
    const OmbPolygonGeometry a(OmbRect(0, 0, 10, 10)), b(OmbRect(5, 5, 15, 15));
    using Op = OmbPolygonOperation;
    // Squares 0–10 and 5–15, each of area 100, overlap in a 5 by 5 square: intersection 25, union
    // 175, difference 75, and xor 175−25 = 150.
    EXPECT_NEAR(areaOf(*OmbClipperPolygonWrapper::combine(Op::Intersection, a, b)), 25, 1e-9);
    EXPECT_NEAR(areaOf(*OmbClipperPolygonWrapper::combine(Op::Union, a, b)), 175, 1e-9);
    EXPECT_NEAR(areaOf(*OmbClipperPolygonWrapper::combine(Op::Difference, a, b)), 75, 1e-9);
    EXPECT_NEAR(areaOf(*OmbClipperPolygonWrapper::combine(Op::Xor, a, b)), 150, 1e-9);
    // A square punched out of a larger one: one polygon with a hole.
    const auto punched = OmbClipperPolygonWrapper::combine(Op::Difference, OmbPolygonGeometry(OmbRect(0, 0, 10, 10)),
                                                           OmbPolygonGeometry(OmbRect(4, 4, 6, 6)));
    // 100 − 4 = 96 remains, as one polygon with an outline and a hole ring.
    ASSERT_EQ(punched->size(), 1u);
    EXPECT_EQ(punched->front()->ringCount(), 2u);
    EXPECT_FALSE(punched->front()->pointInside({5, 5}));
    EXPECT_NEAR(punched->front()->area(), 96, 1e-9);

    // A point's buffer is a circle; a line's a stadium.
    const double r = 3;
    // The point sits far from the origin; the 0.1% tolerance covers the 360-sided polygon that
    // approximates the circle.
    const auto circle = OmbClipperPolygonWrapper::buffer(OmbPointGeometry(1e6, 2e6), r, 360);
    EXPECT_NEAR(areaOf(*circle), M_PI * r * r, 1e-3 * M_PI * r * r);
    const auto stadium = OmbLineGeometry(OmbPointArray{{0, 0}, {10, 0}}).bufferZone2d(1, 360);
    // The buffer is a 10 by 2 rectangle plus two half discs of radius 1, giving 20 + π.
    EXPECT_NEAR(areaOf(*stadium), 20 + M_PI, 1e-2);
    // Grown and shrunk polygons.
    EXPECT_NEAR(areaOf(*a.bufferZone2d(-1, 64)), 64, 1e-9);
    // Shrinking by 1 leaves an 8 by 8 square, 64. Growing by 1 adds four 10 by 1 strips and four
    // quarter discs, giving 100 + 40 + π.
    EXPECT_NEAR(areaOf(*a.bufferZone2d(1, 360)), 100 + 40 + M_PI, 1e-2);
}

TEST(PolygonOperations, BadInputNeverCrashes) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // The inputs are NaN and infinite coordinates, a self-crossing bow tie, a polygon whose only
    // ring is empty, and a line of three coincident points.
    const OmbPolygonGeometry bad(OmbPointArray{{0, 0}, {nan, 1}, {10, inf}, {10, 10}, {0, 10}});
    const OmbPolygonGeometry bowtie(OmbPointArray{{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    const OmbPolygonGeometry empty(std::vector<OmbPointArray>{{}});
    const OmbLineGeometry zeroLength(OmbPointArray{{1, 1}, {1, 1}, {1, 1}});
    // Nothing is checked inside the loop: an exception escaping any call fails the test.
    for (const OmbGeometry* g : std::initializer_list<const OmbGeometry*>{&bad, &bowtie, &empty, &zeroLength}) {
        OmbClipperPolygonWrapper::buffer(*g, 1, 16);
        OmbClipperPolygonWrapper::combine(OmbPolygonOperation::Union, *g, bowtie);
        OmbClipByRect clip(OmbRect(2, 2, 8, 8));
        OmbClipByRect::clipRing(g->createPointArrayFacade().empty() ? OmbPointArray() : bad.points(0), {2, 2, 8, 8});
        if (g != &empty) OmbClipByRect::clipLine(bad.points(0), true, {2, 2, 8, 8});
    }
    // The bow tie's two triangles, each 25, inside the rectangle.
    EXPECT_NEAR(bowtie.area(), 0, 1e-12);
    EXPECT_NEAR(areaOf(*OmbClipperPolygonWrapper::combine(OmbPolygonOperation::Union, bowtie, bowtie)), 50, 1e-9);
    // A NaN buffer distance is refused with OmbXRangeError.
    EXPECT_THROW(OmbClipperPolygonWrapper::buffer(bowtie, std::nan(""), 16), OmbXRangeError);
}

// Operands reaching to huge or infinite coordinates are cut to a working
// range about the ordinary ones instead of crushing them onto one grid cell.
TEST(PolygonOperations, HugeAndInfiniteOperandsKeepTheirAnswer) {
    using Op = OmbPolygonOperation;
    const OmbPolygonGeometry square(OmbRect(0, 0, 10, 10));
    const double inf = std::numeric_limits<double>::infinity();
    // The whole plane is given once as an infinite rectangle and once as ±1e300, and each is tried
    // as both the first and the second operand.
    for (const OmbRect& wide : {OmbRect::infinite(), OmbRect(-1e300, -1e300, 1e300, 1e300)}) {
        const OmbPolygonGeometry everywhere(wide);
        EXPECT_NEAR(areaOf(*OmbClipperPolygonWrapper::combine(Op::Intersection, square, everywhere)), 100, 1e-9);
        EXPECT_NEAR(areaOf(*OmbClipperPolygonWrapper::combine(Op::Intersection, everywhere, square)), 100, 1e-9);
        EXPECT_TRUE(OmbClipperPolygonWrapper::combine(Op::Difference, square, everywhere)->empty());
        const auto both = OmbClipperPolygonWrapper::combine(Op::Union, square, everywhere);
        ASSERT_EQ(both->size(), 1u);
        EXPECT_GT(areaOf(*both), 100);
        EXPECT_TRUE(both->front()->pointInside({5, 5}));
    }
    // A triangle whose apex is at infinity covers the square's strip.
    const OmbPolygonGeometry spire(OmbPointArray{{0, 0}, {10, 0}, {5, inf}});
    EXPECT_NEAR(areaOf(*OmbClipperPolygonWrapper::combine(Op::Intersection, square, spire)), 100, 1e-6);
    // Lines are buffered whole, so one reaching beyond is refused.
    EXPECT_THROW(OmbLineGeometry(OmbPointArray{{0, 0}, {1e300, 0}}).bufferZone2d(1, 16), OmbXRangeError);
}

// Arcs finer than the maximum are drawn at the maximum, not without end.
TEST(PolygonOperations, SegmentsPerCircleAreBounded) {
    // A billion segments are capped at maximumSegmentsPerCircle, so the outline has as many
    // vertices as one asked for at the cap.
    const auto fine = OmbPolygonGeometry(OmbRect(0, 0, 10, 10)).bufferZone2d(1, 1000000000);
    const auto finest =
        OmbPolygonGeometry(OmbRect(0, 0, 10, 10)).bufferZone2d(1, OmbClipperPolygonWrapper::maximumSegmentsPerCircle);
    EXPECT_NEAR(areaOf(*fine), 140 + M_PI, 1e-4);
    EXPECT_EQ(fine->front()->points(0).size(), finest->front()->points(0).size());
}

class FeatureClipping : public RuntimeScope {};

// The road loops out of the top as in the first line test, giving two pieces. Each piece keeps the
// id and the name, and with the last argument true each is read-only.
TEST_F(FeatureClipping, PiecesBecomeFeaturesOfTheirOwn) {
    const OmbRef<OmbFeature> road(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbLineGeometry(OmbPointArray{{5, 5}, {5, 15}, {7, 15}, {7, 5}})),
                       OmbCrs::wgs84LongLat(), OmbId(1, 2)));
    road->attributes()->set(OmbAtoms::atom(OmbString("name")), OmbString("Loop Road"));
    bool clipped = false;
    std::vector<OmbRef<OmbFeature>> pieces;
    road->clipByRect(OmbRect(0, 0, 10, 10), clipped, pieces, true);
    EXPECT_TRUE(clipped);
    ASSERT_EQ(pieces.size(), 2u);
    for (const auto& piece : pieces) {
        EXPECT_EQ(piece->id(), OmbId(1, 2));
        EXPECT_TRUE(piece->isReadOnly());
        OmbString name;
        EXPECT_TRUE(piece->attributes()->get(OmbAtoms::atom(OmbString("name")), name));
        EXPECT_EQ(name, OmbString("Loop Road"));
    }
    pieces.clear();
    // A rectangle holding the whole road reports no clipping and returns the feature itself.
    road->clipByRect(OmbRect(0, 0, 20, 20), clipped, pieces, false);
    EXPECT_FALSE(clipped);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].get(), road.get());
}
