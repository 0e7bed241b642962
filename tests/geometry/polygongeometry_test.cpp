/*
 * Checks polygon geometry: holes are outside for the inside test and subtract from the area
 * whatever their winding, and rings belong to one polygon at a time. Further checks cover
 * validity, bounds and byte counts, read-only state reaching the rings, convex hulls over mixed
 * geometries, and multi-geometries that own and visit their parts. The ring and squareWithHole
 * helpers build the shared inputs; each test makes its own, since a ring cannot be shared between
 * owners.
 */
#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/multigeometry.h>
#include <oecore/geometry/polygongeometry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../errortext.h"

namespace {

using Ring = OmbRef<OmbLineGeometry>;

// The ring is built open; a polygon that takes it closes it, as checked below.
Ring ring(std::initializer_list<OmbPoint> points) { return Ring(new OmbLineGeometry(OmbPointArray(points))); }

// A 10 x 10 square with a 4 x 4 hole, the hole wound the same way or the
// other way.
OmbRef<OmbPolygonGeometry> squareWithHole(bool holeReversed) {
    const Ring outline = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The reversed hole runs clockwise, the other counter-clockwise like the outline.
    const Ring hole = holeReversed ? ring({{3, 3}, {3, 7}, {7, 7}, {7, 3}}) : ring({{3, 3}, {7, 3}, {7, 7}, {3, 7}});
    return OmbRef<OmbPolygonGeometry>(new OmbPolygonGeometry(outline, {hole}));
}

}  // namespace

TEST(PolygonGeometry, HolesAreOutsideAndAreasSubtract) {
    for (const bool reversed : {false, true}) {
        const auto polygon = squareWithHole(reversed);
        EXPECT_TRUE(polygon->pointInside({1, 1}));
        EXPECT_FALSE(polygon->pointInside({5, 5}));
        EXPECT_FALSE(polygon->pointInside({11, 5}));
        // 10 x 10 minus the 4 x 4 hole: 100 - 16 = 84, for either winding.
        EXPECT_EQ(polygon->area(), 84);
    }
    // Clockwise outline: the same area.
    EXPECT_EQ(OmbPolygonGeometry(OmbPointArray{{0, 0}, {0, 2}, {3, 2}, {3, 0}}).area(), 6);
    // An empty polygon has area 0 rather than failing.
    EXPECT_EQ(OmbPolygonGeometry().area(), 0);
    // The rectangle is 3 wide and 4 high: 12.
    EXPECT_EQ(OmbPolygonGeometry(OmbRect(1, 2, 4, 6)).area(), 12);
}

TEST(PolygonGeometry, RingsBelongToOnePolygon) {
    const Ring outline = ring({{0, 0}, {1, 0}, {1, 1}});
    const OmbRef<OmbPolygonGeometry> first(new OmbPolygonGeometry(outline));
    EXPECT_TRUE(outline->isRing());
    EXPECT_TRUE(outline->closed());
    // The outline is still owned by the first polygon, so a second polygon constructed from it
    // throws.
    EXPECT_EQ(errorOf([&] { OmbPolygonGeometry second(outline); }), "The Geometry is owned by another object.");
    EXPECT_EQ(first->outline().get(), outline.get());

    const auto polygon = squareWithHole(false);
    const Ring hole = polygon->ring(1);
    // Removing the holes releases them: they are neither owned nor rings, and the former hole's
    // centre now counts as inside.
    polygon->removeAllHoles();
    EXPECT_EQ(polygon->ringCount(), 1u);
    EXPECT_FALSE(hole->isOwned());
    EXPECT_FALSE(hole->isRing());
    EXPECT_TRUE(polygon->pointInside({5, 5}));

    // A copy has rings of its own.
    const OmbRef<OmbPolygonGeometry> copy(polygon->clone());
    // Cloning copies the rings, so the copy's outline is a different object and is itself a ring.
    EXPECT_NE(copy->outline().get(), polygon->outline().get());
    EXPECT_TRUE(copy->outline()->isRing());
}

TEST(PolygonGeometry, ValidityBoundsAndSizes) {
    const auto polygon = squareWithHole(false);
    EXPECT_TRUE(polygon->isValid());
    EXPECT_EQ(polygon->bounds(), OmbRect(0, 0, 10, 10));
    // The expected count charges 40 for the polygon, plus 24 per point and 40 per ring for each of
    // two four-point rings: 40 + 2 * 136 = 312.
    EXPECT_EQ(polygon->sizeOf(), 40 + 2 * (4 * 24 + 40u));
    EXPECT_EQ(polygon->memoryPressure(), 2 * polygon->outline()->memoryPressure() + 40);
    // Even an empty polygon reports a fixed memory pressure of 480.
    EXPECT_EQ(OmbPolygonGeometry().memoryPressure(), 480u);
    // Two points enclose nothing, so the polygon is invalid and its bounds are empty.
    const OmbRef<OmbPolygonGeometry> thin(new OmbPolygonGeometry(OmbPointArray{{0, 0}, {5, 5}}));
    EXPECT_FALSE(thin->isValid());
    EXPECT_EQ(thin->bounds(), OmbRect::empty());
    // The facade runs over both rings' points in order, so index 5 is the hole's second point, (7,
    // 3).
    EXPECT_EQ(polygon->createPointArrayFacade().size(), 8u);
    EXPECT_EQ(polygon->createPointArrayFacade()[5], OmbPoint(7, 3));

    // Marking the polygon read-only reaches its rings, so editing the outline directly also
    // throws.
    polygon->markReadOnly();
    EXPECT_TRUE(polygon->outline()->isReadOnly());
    EXPECT_EQ(errorOf([&] { polygon->removeAllHoles(); }), "The Geometry is read-only.");
    EXPECT_EQ(errorOf([&] { polygon->outline()->move({1, 1}); }), "The Geometry is read-only.");
}

TEST(PolygonGeometry, ConvexHull) {
    std::vector<OmbRef<OmbGeometry>> parts;
    parts.emplace_back(new OmbPointGeometry(5, 5));
    parts.push_back(squareWithHole(false));
    parts.emplace_back(new OmbPointGeometry(12, 5));
    // The hull of a point, the holed square and another point keeps (12, 5) and drops (5, 5). The
    // area is 100 plus the triangle out to x = 12: half of 10 by 2, so 110.
    const auto hull = OmbPolygonGeometry::convexHull(parts);
    EXPECT_EQ(hull->points(0), (OmbPointArray{{0, 0}, {10, 0}, {12, 5}, {10, 10}, {0, 10}}));
    EXPECT_EQ(hull->area(), 110);

    // Random points: every one inside or on the hull, which is convex.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    OmbPointArray cloud;
    for (int i = 0; i < 500; ++i) cloud.push_back({coordinate(random), coordinate(random)});
    const auto randomHull = OmbPolygonGeometry::convexHull({OmbRef<OmbGeometry>(new OmbLineGeometry(cloud))});
    const OmbPointArray& h = randomHull->points(0);
    for (std::size_t i = 0; i < h.size(); ++i) {
        const OmbPoint &a = h[i], &b = h[(i + 1) % h.size()];
        // The cross product of each edge with each cloud point must not be negative. Every point
        // then lies left of or on every edge, so the hull is counter-clockwise, convex and
        // contains the cloud.
        for (const OmbPoint& p : cloud) EXPECT_GE((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x), -1e-9);
    }
    // Too few or bad points give what there is, without a crash.
    EXPECT_EQ(
        OmbPolygonGeometry::convexHull({OmbRef<OmbGeometry>(new OmbPointGeometry(std::nan(""), 1))})->points(0).size(),
        0u);
}

TEST(MultiGeometry, PartsAreOwnedAndVisited) {
    const OmbRef<OmbMultiLineGeometry> multi(new OmbMultiLineGeometry);
    const Ring a = ring({{0, 0}, {1, 0}}), b = ring({{5, 5}, {6, 7}});
    multi->add(a);
    multi->add(b);
    EXPECT_TRUE(multi->isMultiGeometry());
    EXPECT_EQ(multi->bounds(), OmbRect(0, 0, 6, 7));
    EXPECT_EQ(multi->indexOf(b.get()), 1);
    // a is still owned by multi, so adding it to another multi-geometry throws.
    EXPECT_EQ(errorOf([&] { OmbMultiLineGeometry().add(a); }), "The Geometry is owned by another object.");
    // Removing a part releases its ownership.
    EXPECT_TRUE(multi->remove(a.get()));
    EXPECT_FALSE(a->isOwned());
    EXPECT_FALSE(multi->contains(a.get()));

    // Visitors see the parts of multi kinds unless they take them whole.
    struct Counter : OmbGeometryVisitor {
        // Counts only line and point visits, to show how many parts the visitor sees.
        int lines = 0, points = 0;
        void visit(const OmbLineGeometry&) override { ++lines; }
        void visit(const OmbPointGeometry&) override { ++points; }
    } counter;
    const OmbRef<OmbMultiGeometry> mixed(new OmbMultiGeometry);
    mixed->add(OmbRef<OmbVectorGeometry>(multi));
    mixed->add(OmbRef<OmbVectorGeometry>(new OmbPointGeometry(1, 1)));
    // multi now holds only b, so the visitor sees one line from it and one point.
    mixed->applyVisitor(counter);
    EXPECT_EQ(counter.lines, 1);
    EXPECT_EQ(counter.points, 1);
    // b's two points plus the single point make 3.
    EXPECT_EQ(mixed->createPointArrayFacade().size(), 3u);

    // Read-only reaches parts nested two levels down, as b shows.
    mixed->markReadOnly();
    EXPECT_TRUE(b->isReadOnly());
    // The clone is writable and keeps both top-level parts.
    const OmbRef<OmbMultiGeometry> copy(mixed->clone());
    EXPECT_FALSE(copy->isReadOnly());
    EXPECT_EQ(copy->size(), 2u);
}
