/*
 * Checks OmbPoint's indexing, componentwise ordering and vector geometry, OmbTransform2's
 * construction, composition, inversion and mapping of points, arrays and rectangles, and OmbMatrix
 * products, inverses and size errors. Expected error texts are compared through errorOf.
 */
#include <oecore/core/exception.h>
#include <oecore/linalg/matrix.h>
#include <oecore/linalg/transform2.h>

#include <gtest/gtest.h>

#include "../errortext.h"

namespace {

void expectNear(const OmbPoint& actual, const OmbPoint& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

}  // namespace

TEST(Point, IndexingOrderAndComparison) {
    OmbPoint p(1, 2, 3);
    EXPECT_EQ(p[0] + p[1] + p[2], 6);
    p[2] = 7;
    EXPECT_EQ(p.z, 7);
    EXPECT_EQ(errorOf([&] { p[3]; }), "Indexing in OmbPoint is out of bounds!");
    // Componentwise, not lexicographic.
    EXPECT_TRUE(OmbPoint(0, 0, 0) < OmbPoint(1, 1, 1));
    // x is smaller but y is not, so the componentwise order gives false.
    EXPECT_FALSE(OmbPoint(0, 2, 0) < OmbPoint(1, 1, 1));
    EXPECT_TRUE(OmbPoint(1, 1, 1).approxEqual({1.05, 0.95, 1}, 0.1));
    EXPECT_FALSE(OmbPoint(1, 1, 1).approxEqual({1.1, 1, 1}, 0.1));
}

TEST(Point, VectorOperations) {
    // A zero vector has no direction: its unit vector stays zero.
    expectNear(OmbPoint().norm2(), {});
    expectNear(OmbPoint(2, 0).getNormal2d(), {0, 1});

    EXPECT_NEAR(OmbPoint(0, 1).angle(), M_PI / 2, 1e-15);
    // The result is the angle of the vector from (1, 1) to (0, 2), which is (-1, 1), giving 3π/4.
    EXPECT_NEAR(OmbPoint(1, 1).angleTo({0, 2}), 3 * M_PI / 4, 1e-15);
    // Compass directions: east a quarter turn, west three quarters.
    EXPECT_NEAR(OmbPoint().bearing({1, 0}), M_PI / 2, 1e-15);
    EXPECT_NEAR(OmbPoint().bearing({-1, 0}), 3 * M_PI / 2, 1e-15);
    EXPECT_NEAR(OmbPoint().pitch({1, 0, 1}), M_PI / 4, 1e-15);

    OmbPoint r(1, 0, 5);
    r.rotateZ(M_PI / 2);
    expectNear(r, {0, 1, 5});
    // Half a turn about (1, 1): the offset (-1, 0) becomes (1, 0), giving (2, 1) with z kept.
    r.rotate({1, 1}, M_PI);
    expectNear(r, {2, 1, 5});
    expectNear(OmbPoint(1, 0).rotated(M_PI), {-1, 0});
    expectNear(OmbPoint(1, 1).addAngle(M_PI / 2, 2), {1, 3});
    double radius, angle;
    OmbPoint(0, -2).polar(radius, angle);
    EXPECT_EQ(radius, 2);
    expectNear(OmbPoint::fromPolar(radius, angle), {0, -2});

    // The bisector of a right-angled corner, on the left of the way on
    // whichever way the line turns; straight on, the left normal.
    const OmbPoint corner(1, 0);
    // Going east then north, the bisector (-1, 1) is the sum of the reversed incoming (-1, 0) and
    // the outgoing (0, 1); turning south, that sum (-1, -1) is reversed to (1, 1) so it stays on
    // the left.
    expectNear(corner.bisectrixP({0, 0}, {1, 1}), OmbPoint(-1, 1).norm2());
    expectNear(corner.bisectrixP({0, 0}, {1, -1}), OmbPoint(1, 1).norm2());
    expectNear(corner.bisectrixP({0, 0}, {2, 0}), {0, 1});
    EXPECT_NEAR(corner.bisectrixA({0, 0}, {2, 0}), M_PI / 2, 1e-15);
}

TEST(Transform2, ComposesInvertsAndMapsRectangles) {
    // x from 100 to 300 stretches onto 0 to 400, and y from 300 to 200 onto 0 to 200, flipped, so
    // the inverse takes (200, 100) to (100 + 200 / 2, 300 - 100 / 2) = (200, 250).
    const OmbTransform2 screen = OmbTransform2::screenTransform({100, 200, 300, 300}, 400, 200);
    expectNear(screen.apply(OmbPoint(100, 300, 7)), {0, 0, 7});
    expectNear(screen.apply(OmbPoint(300, 200)), {400, 200});
    expectNear(screen.inverse().apply(OmbPoint(200, 100)), {200, 250});
    const OmbTransform2 turn = OmbTransform2::rotation(M_PI / 2, {1, 1});
    expectNear(turn.apply(OmbPoint(2, 1)), {1, 2});
    // then: the first transform applies first.
    const OmbTransform2 moveThenScale = OmbTransform2::translation(1, 0).then(OmbTransform2::scaling(2, 3));
    // (1, 1) first moves to (2, 1), then scales to (4, 3).
    expectNear(moveThenScale.apply(OmbPoint(1, 1)), {4, 3});
    const OmbRect turned = OmbTransform2::rotation(M_PI / 4).apply(OmbRect(0, 0, 1, 1));
    // A unit square turned 45 degrees has its diagonal as its bounding width.
    EXPECT_NEAR(turned.width(), std::sqrt(2.0), 1e-12);
    OmbPointArray points{{1, 1}, {2, 2}};
    // Applied in place to the array: (2, 2) moves to (3, 2) and scales to (6, 6).
    moveThenScale.apply(points);
    EXPECT_EQ(points[1], OmbPoint(6, 6));
    // A zero y scale leaves the transform singular.
    EXPECT_EQ(errorOf([] { OmbTransform2::scaling(0.5, 0).inverse(); }),
              "The transform (0.5, 0, 0, 0, 0, 0) can not be inverted.");
    // Tiny but regular scales invert.
    expectNear(OmbTransform2::scaling(1e-9, 1e-9).inverse().apply(OmbPoint(1e-9, 2e-9)), {1, 2});
}

TEST(Matrix, ProductsInversesAndSizeErrors) {
    OmbMatrix m(3, 3);
    const double values[3][3] = {{0, 2, 1}, {1, 1, 0}, {3, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i, j) = values[i][j];
    // The determinant of m is -5, so it inverts.
    const OmbMatrix product = m * m.inverse();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(product(i, j), i == j ? 1 : 0, 1e-14);
    // Element (0, 2) of the transpose is m(2, 0).
    EXPECT_EQ(m.transposed()(0, 2), 3);
    EXPECT_EQ(errorOf([] { OmbMatrix(0, 2); }), "Illegal matrix size 0 x 2.");
    EXPECT_EQ(errorOf([] { OmbMatrix(2, 3) * OmbMatrix(2, 3); }),
              "The matrix sizes 2 x 3 and 2 x 3 do not match in OmbMatrix::operator*.");
    EXPECT_EQ(errorOf([] { OmbMatrix(2, 3).inverse(); }),
              "The matrix of size 2 x 3 is not square in OmbMatrix::inverse.");
    EXPECT_EQ(errorOf([] { OmbMatrix(2, 2).inverse(); }), "The transform matrix of size 2 x 2 can not be inverted.");
}
