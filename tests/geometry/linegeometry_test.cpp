#include <oecore/geometry/linegeometry.h>
#include <oecore/linalg/transform2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "../errortext.h"

namespace {

OmbRef<OmbLineGeometry> line(std::initializer_list<OmbPoint> points, bool closed = false) {
    return OmbRef<OmbLineGeometry>(new OmbLineGeometry(OmbPointArray(points), closed));
}

OmbRef<OmbLineGeometry> straightLine() { return line({{0, 0}, {10, 0}}); }
OmbRef<OmbLineGeometry> closedSquare() { return line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true); }

struct Along {
    bool found;
    OmbPoint point;
    int segment;
};

Along along2d(const OmbLineGeometry& l, int start, double distance) {
    Along a{false, {}, -1};
    a.found = l.pointAlongLine2d(start, distance, a.point, a.segment);
    return a;
}

}  // namespace

TEST(LineGeometry, PointsAlongOpenAndClosedLines) {
    const auto straight = straightLine();
    const auto square = closedSquare();
    Along a = along2d(*straight, 0, 4);
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.point, OmbPoint(4, 0));
    EXPECT_EQ(a.segment, 0);
    a = along2d(*straight, 0, 10);
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.point, OmbPoint(10, 0));
    EXPECT_EQ(a.segment, 0);
    EXPECT_FALSE(along2d(*straight, 0, 10.5).found);
    a = along2d(*straight, 1, -3);
    EXPECT_EQ(a.point, OmbPoint(7, 0));
    EXPECT_EQ(a.segment, 0);
    EXPECT_TRUE(along2d(*straight, 1, 0).found);
    EXPECT_FALSE(along2d(*straight, 2, 0).found);
    EXPECT_FALSE(along2d(*straight, 0, std::nan("")).found);

    EXPECT_EQ(square->length2d(), 40);
    a = along2d(*square, 0, 35);
    EXPECT_EQ(a.point, OmbPoint(0, 5));
    EXPECT_EQ(a.segment, 3);
    // Round the whole ring back to the start, and backwards from the start
    // (point n) over the closing segment.
    EXPECT_EQ(along2d(*square, 0, 40).point, OmbPoint(0, 0));
    a = along2d(*square, 4, -5);
    EXPECT_EQ(a.point, OmbPoint(0, 5));
    EXPECT_EQ(a.segment, 3);
    EXPECT_FALSE(along2d(*straight, 2, -1).found);

    // One point: only distance 0; no points: nothing.
    EXPECT_TRUE(along2d(*line({{3, 4}}), 0, 0).found);
    EXPECT_FALSE(along2d(*line({{3, 4}}), 0, 1).found);
    EXPECT_FALSE(along2d(*line({}), 0, 0).found);
}

// The end is reached from any start when the distance is what remains
// (not only from point 0), and likewise the start going backwards.
TEST(LineGeometry, TheEndsAreReachedFromAnyStart) {
    const auto l = line({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
    Along a = along2d(*l, 1, 20);
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.point, OmbPoint(20, 10));
    EXPECT_EQ(a.segment, 2);
    EXPECT_FALSE(along2d(*l, 1, 20.001).found);
    a = along2d(*l, 2, -20);
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.point, OmbPoint(0, 0));
    EXPECT_EQ(a.segment, 0);
    // Lengths summed from another start differ in the last bits.
    const auto odd = line({{0, 0}, {0.1, 0}, {0.3, 0}, {0.6, 0}, {1.0, 0}});
    const double rest = odd->points()[1].distanceTo(odd->points()[2]) + 0.3 + 0.4;
    EXPECT_TRUE(along2d(*odd, 1, rest).found);
}

TEST(LineGeometry, ThreeDimensionalWalksCountHeight) {
    const auto l = line({{0, 0, 0}, {3, 0, 4}, {3, 0, 14}});
    EXPECT_EQ(l->length3d(), 15);
    EXPECT_EQ(l->length2d(), 3);
    OmbPoint p;
    int segment;
    double remaining;
    ASSERT_TRUE(l->pointAlongLine3d(0, 2.5, p, segment, remaining));
    EXPECT_NEAR(p.x, 1.5, 1e-12);
    EXPECT_NEAR(p.z, 2, 1e-12);
    EXPECT_EQ(segment, 0);
    EXPECT_NEAR(remaining, 2.5, 1e-12);
    ASSERT_TRUE(l->pointAlongLine3d(2, -7, p));
    EXPECT_EQ(p, OmbPoint(3, 0, 7));
    // The 2D walk interpolates z too.
    ASSERT_TRUE(l->pointAlongLine2d(0, 1.5, p));
    EXPECT_EQ(p, OmbPoint(1.5, 0, 2));
}

TEST(LineGeometry, OffsetPoints) {
    const auto straight = straightLine();
    EXPECT_EQ(straight->offsetPointAlongLine(0, 5, 2), OmbPoint(5, 2));
    EXPECT_EQ(straight->offsetPointAlongLine(0, 10, -1), OmbPoint(10, -1));
    // At the last point the way there gives the direction.
    EXPECT_EQ(straight->offsetPointAlongLine(1, 0, 1), OmbPoint(10, 1));
    EXPECT_EQ(errorOf([&] { straight->offsetPointAlongLine(0, 11, 1); }),
              "Value \"startSegment/distance\" is illegal in OmbLineGeometry::offsetPointAlongLine");
    // A zero-length segment offsets along x.
    EXPECT_EQ(line({{1, 1}, {1, 1}})->offsetPointAlongLine(0, 0, 2), OmbPoint(3, 1));
    // Past the ends, the extended line carries on straight.
    EXPECT_EQ(straight->offsetPointAlongExtendedLine(0, 12, 1), OmbPoint(12, 1));
    EXPECT_EQ(straight->offsetPointAlongExtendedLine(1, -13, 1), OmbPoint(-3, 1));
    EXPECT_EQ(straight->offsetPointAlongExtendedLine(0, 5, 1), OmbPoint(5, 1));
}

TEST(LineGeometry, NearestPointsSegmentsAndInside) {
    const auto straight = straightLine();
    const auto square = closedSquare();
    EXPECT_EQ(straight->nearestPoint2d({4, 3}), OmbPoint(4, 0));
    EXPECT_EQ(straight->nearestPoint2d({-4, 3}), OmbPoint(0, 0));
    // The closed square's closing segment counts.
    EXPECT_EQ(square->nearestPoint2d({-1, 5}), OmbPoint(0, 5));
    EXPECT_EQ(square->segmentNearPoint2d({-1, 5}, false), 3);
    const auto open = line({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(open->segmentNearPoint2d({-1, 5}, false), 0);
    EXPECT_EQ(open->segmentNearPoint2d({-1, 5}, true), 3);
    EXPECT_EQ(line({{1, 1}})->segmentNearPoint2d({0, 0}, true), -1);

    EXPECT_TRUE(square->pointInside({5, 5}));
    EXPECT_FALSE(square->pointInside({15, 5}));
    // Stored with its closing point, the ring answers the same.
    const auto stored = line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_TRUE(stored->pointInside({5, 5}));
    EXPECT_FALSE(stored->pointInside({-5, 5}));
    // On the bottom edge counts as inside, on the top edge not (half-open).
    EXPECT_TRUE(square->pointInside({5, 0}));
    EXPECT_FALSE(square->pointInside({5, 10}));
    EXPECT_FALSE(square->pointInside({std::nan(""), 5}));
}

TEST(LineGeometry, EditingSublinesAndTrimming) {
    const auto l = line({{0, 0}, {10, 0}});
    l->insert(1, OmbPointArray{{5, 0}, {6, 0}});
    l->insert(99, *line({{20, 0}}));
    EXPECT_EQ(l->points(), (OmbPointArray{{0, 0}, {5, 0}, {6, 0}, {10, 0}, {20, 0}}));
    EXPECT_EQ(l->subline(1, 3)->points(), (OmbPointArray{{5, 0}, {6, 0}, {10, 0}}));
    EXPECT_TRUE(l->subline(3, 1)->points().empty());
    EXPECT_TRUE(l->subline(0, 9)->points().empty());

    ASSERT_TRUE(l->trimEnds2d(2, 15));
    EXPECT_EQ(l->points(), (OmbPointArray{{2, 0}, {5, 0}}));
    const auto bent = line({{0, 0}, {10, 0}, {10, 10}});
    ASSERT_TRUE(bent->trimEnds2d(0, 0));
    EXPECT_EQ(bent->points(), (OmbPointArray{{0, 0}, {10, 0}, {10, 10}}));
    ASSERT_TRUE(bent->trimEnds2d(3, 4));
    EXPECT_EQ(bent->points(), (OmbPointArray{{3, 0}, {10, 0}, {10, 6}}));
    EXPECT_FALSE(bent->trimEnds2d(7, 6));
    EXPECT_FALSE(bent->trimEnds2d(-1, 0));
    const auto climbing = line({{0, 0, 0}, {0, 0, 10}});
    ASSERT_TRUE(climbing->trimEnds3d(1, 2));
    EXPECT_EQ(climbing->points(), (OmbPointArray{{0, 0, 1}, {0, 0, 8}}));
}

TEST(LineGeometry, IntersectionsInOrderAlongTheLine) {
    const auto straight = straightLine();
    const auto zigzag = line({{0, 0}, {10, 10}, {20, 0}});
    const auto flat = line({{-5, 5}, {25, 5}});
    EXPECT_EQ(zigzag->lineIntersections(*flat), (OmbPointArray{{5, 5}, {15, 5}}));
    EXPECT_EQ(flat->lineIntersections(*zigzag), (OmbPointArray{{5, 5}, {15, 5}}));
    // Touching at a shared vertex counts once; collinear overlaps give
    // their ends.
    EXPECT_EQ(zigzag->lineIntersections(*line({{10, 10}, {10, 20}})), (OmbPointArray{{10, 10}}));
    EXPECT_EQ(straight->lineIntersections(*line({{5, 0}, {15, 0}})), (OmbPointArray{{5, 0}, {10, 0}}));
    EXPECT_TRUE(straight->lineIntersections(*line({{0, 1}, {10, 1}})).empty());
    // The height comes from this line.
    EXPECT_EQ(line({{0, 0, 0}, {10, 0, 10}})->lineIntersections(*line({{5, -5}, {5, 5}})), (OmbPointArray{{5, 0, 5}}));
}

// Long lines find their crossings through an index of segment boxes; each
// must still be found, in order: the same points as crossing the long line
// with every segment of the other alone, and a closed ring's closing
// segment included.
TEST(LineGeometry, IntersectionsOfLongLines) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> place(0, 100);
    OmbPointArray a, b;
    for (int i = 0; i < 300; ++i) a.push_back({place(random), place(random), double(i)});
    for (int i = 0; i < 200; ++i) b.push_back({place(random), place(random)});
    b.push_back(b[0]);  // shares a vertex and runs along a segment
    b.push_back(a[10]);
    b.push_back(a[11]);
    const OmbLineGeometry longA(a, false), ringB(b, true);
    const OmbPointArray found = longA.lineIntersections(ringB);
    std::vector<OmbPoint> expected;
    for (std::size_t j = 0; j < b.size(); ++j) {
        const OmbLineGeometry piece(OmbPointArray{b[j], b[(j + 1) % b.size()]}, false);
        for (const OmbPoint& p : longA.lineIntersections(piece)) expected.push_back(p);
    }
    const auto byPlace = [](const OmbPoint& l, const OmbPoint& r) { return std::tie(l.x, l.y) < std::tie(r.x, r.y); };
    std::vector<OmbPoint> sortedFound(found.begin(), found.end());
    std::sort(sortedFound.begin(), sortedFound.end(), byPlace);
    std::sort(expected.begin(), expected.end(), byPlace);
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_GT(found.size(), 1000u);
    EXPECT_EQ(sortedFound, expected);
    // In order along the long line: its heights rise.
    for (std::size_t k = 1; k < found.size(); ++k) ASSERT_LE(found[k - 1].z, found[k].z);
}

TEST(LineGeometry, RingsReadOnlyAndSizes) {
    const auto l = line({{0, 0}, {1, 0}, {1, 1}});
    ASSERT_TRUE(l->takeOwnership(1));
    EXPECT_TRUE(l->isRing());
    EXPECT_EQ(errorOf([&] { l->closed(false); }),
              "Cannot set closed to false on a LineGeometry that is a ring in a PolygonGeometry.");
    EXPECT_FALSE(l->takeOwnership(0));
    l->releaseOwnership();
    l->closed(false);
    EXPECT_FALSE(l->isRing());

    EXPECT_EQ(l->sizeOf(), 3u * 24 + 40);
    EXPECT_EQ(l->bounds(), OmbRect(0, 0, 1, 1));
    EXPECT_EQ(l->bounds(true, OmbRect(0.5, -1, 2, 2)), OmbRect(0.5, 0, 1, 1));
    EXPECT_TRUE(line({})->bounds().isInvalid());
    EXPECT_FALSE(line({{0, 0}})->isValid());
    l->move({1, 2});
    l->transform(OmbTransform2::scaling(2, 2));
    EXPECT_EQ(l->points()[0], OmbPoint(2, 4));
    EXPECT_EQ(l->groundSamplePoint(), OmbPoint(4, 4));

    l->markReadOnly();
    EXPECT_EQ(errorOf([&] { l->wpoints(); }), "The Geometry is read-only.");
    EXPECT_EQ(errorOf([&] { l->move({1, 1}); }), "The Geometry is read-only.");
    EXPECT_EQ(errorOf([&] { l->trimEnds2d(0.1, 0.1); }), "The Geometry is read-only.");
    EXPECT_EQ(errorOf([&] { l->closed(true); }), "The Geometry is read-only.");
    // A copy is writable again.
    const OmbRef<OmbLineGeometry> copy(l->clone());
    EXPECT_FALSE(copy->isReadOnly());
    EXPECT_EQ(copy->points(), l->points());
}

TEST(LineGeometry, BadCoordinatesNeverHang) {
    const auto straight = straightLine();
    const double inf = std::numeric_limits<double>::infinity();
    const auto bad = line({{0, 0}, {std::nan(""), 1}, {inf, 2}, {3, 3}, {3, 3}});
    OmbPoint p;
    bad->pointAlongLine2d(0, 5, p);
    bad->nearestPoint2d({1, 1});
    bad->pointInside({1, 1});
    bad->lineIntersections(*straight);
    EXPECT_FALSE(bad->trimEnds2d(1, 1));
    EXPECT_TRUE(std::isnan(bad->length2d()));
}

TEST(LineGeometry, ParallelLinesTurnTheirCorners) {
    const auto corner = line({{0, 0}, {10, 0}, {10, 10}});
    // Inside the corner the offsets meet where they cross.
    EXPECT_EQ(corner->parallelLine(1, 4, OmbLineJoin::Round)->points(), (OmbPointArray{{0, 1}, {9, 1}, {9, 10}}));
    EXPECT_EQ(corner->parallelLine(-1, 4, OmbLineJoin::Miter)->points(), (OmbPointArray{{0, -1}, {11, -1}, {11, 10}}));
    EXPECT_EQ(corner->parallelLine(-1, 4, OmbLineJoin::Bevel)->points(),
              (OmbPointArray{{0, -1}, {10, -1}, {11, 0}, {11, 10}}));
    const auto round = corner->parallelLine(-1, 4, OmbLineJoin::Round);
    EXPECT_EQ(round->size(), 12u);
    for (std::size_t i = 1; i + 1 < round->size(); ++i)
        EXPECT_NEAR(round->points()[i].distanceTo({10, 0}), 1, 1e-12) << i;
    // A miter longer than the limit is bevelled.
    const auto sharp = line({{0, 0}, {10, 0}, {0, 1}});
    EXPECT_EQ(sharp->parallelLine(-1, 2, OmbLineJoin::Miter)->size(), 4u);
    // A closed counter-clockwise square shrinks inwards to the left.
    const auto square = line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true);
    const auto inner = square->parallelLine(1, 4, OmbLineJoin::Miter);
    EXPECT_TRUE(inner->closed());
    EXPECT_EQ(inner->points(), (OmbPointArray{{1, 1}, {9, 1}, {9, 9}, {1, 9}}));
    // Round the outside of a convex ring every point keeps the distance.
    OmbPointArray convex;
    for (int i = 0; i < 7; ++i) convex.push_back(OmbPoint().addAngle(2 * M_PI * i / 7, 5));
    const auto grown = line(std::initializer_list<OmbPoint>{}, true);
    grown->wpoints() = convex;
    const auto around = grown->parallelLine(-2, 4, OmbLineJoin::Round);
    for (const OmbPoint& p : around->points()) {
        const OmbPoint nearest = grown->nearestPoint2d(p);
        EXPECT_NEAR(p.distanceTo(nearest), 2, 1e-9);
    }
    EXPECT_EQ(line({{1, 1}, {1, 1}})->parallelLine(1, 4, OmbLineJoin::Miter)->size(), 2u);
    // A U-turn is rounded about its far end.
    const auto uTurn = line({{0, 0}, {10, 0}, {0, 0}})->parallelLine(1, 4, OmbLineJoin::Round);
    double farthest = 0;
    for (const OmbPoint& p : uTurn->points()) farthest = std::max(farthest, p.x);
    EXPECT_NEAR(farthest, 11, 1e-12);
}

TEST(LineGeometry, SplinesFollowTheirPoints) {
    const auto l = line({{0, 0}, {10, 5}, {20, 0}, {30, 5}});
    // Catmull-Rom goes through every point.
    const auto through = l->smoothCatmullRomSpline(8);
    ASSERT_EQ(through->size(), 3u * 8 + 1);
    for (std::size_t i = 0; i < l->size(); ++i) EXPECT_EQ(through->points()[i * 8], l->points()[i]);
    // One cubic Bezier span: the ends, and the middle at (a + 3b + 3c + d) / 8.
    const auto arch = line({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {12, 0}})->smoothCubicBezierSpline(4);
    EXPECT_EQ(arch->points()[2], OmbPoint(5, 7.5));
    EXPECT_EQ(arch->points()[4], OmbPoint(10, 0));
    EXPECT_EQ(arch->points().back(), OmbPoint(12, 0));
    // A clamped B-spline starts and ends on the line's ends; degree 1 is the
    // line itself.
    const auto cubic = l->smoothNurbSpline(3, 10);
    EXPECT_EQ(cubic->points().front(), OmbPoint(0, 0));
    EXPECT_EQ(cubic->points().back(), OmbPoint(30, 5));
    const auto straight = l->smoothNurbSpline(1, 5);
    for (const OmbPoint& p : straight->points()) EXPECT_NEAR(l->nearestPoint2d(p).distanceTo(p), 0, 1e-9);
    // Closed lines give closed curves.
    const auto ring = line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    EXPECT_TRUE(ring->smoothCatmullRomSpline(4)->closed());
    EXPECT_EQ(ring->smoothCatmullRomSpline(4)->size(), 16u);
    EXPECT_EQ(ring->smoothNurbSpline(2, 4)->size(), 16u);
    EXPECT_EQ(line({{0, 0}, {1, 1}})->smoothNurbSpline(3, 4)->size(), 2u);
}
