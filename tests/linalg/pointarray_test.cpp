/*
 * Checks OmbPointArray's copy-on-write storage and its configuration text. Copies share storage
 * until one is written, threads that change their own copies leave the shared original untouched,
 * and fromText and toText round-trip points, writing an absent z as 0 and naming the expected
 * format when a list cannot be parsed.
 */
#include <oecore/linalg/pointarray.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "../errortext.h"

TEST(PointArray, CopiesShareUntilOneChanges) {
    OmbPointArray a{{1, 2}, {3, 4}};
    const OmbPointArray b = a;
    EXPECT_TRUE(a.sharesStorageWith(b));
    // Writing through non-const indexing detaches a, so b keeps the old point.
    a[0].x = 10;
    EXPECT_FALSE(a.sharesStorageWith(b));
    EXPECT_EQ(b[0], OmbPoint(1, 2));
    EXPECT_EQ(a[0], OmbPoint(10, 2));

    OmbPointArray c = b;
    // c detaches on insert and holds {1, 2}, {5, 6}, {3, 4}; erasing index 0 leaves the two points
    // compared below.
    c.insert(1, {5, 6});
    c.erase(0);
    EXPECT_EQ(c, (OmbPointArray{{5, 6}, {3, 4}}));
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(OmbPointArray(), OmbPointArray{});
    EXPECT_NE(c, b);
}

TEST(PointArray, ThreadsChangeTheirOwnCopies) {
    const OmbPointArray shared(1000);
    std::vector<std::thread> threads;
    std::vector<double> sums(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread copies and writes its own array, and sums[t] is written only by thread
            // t.
            OmbPointArray mine = shared;
            for (OmbPoint& p : mine) p.x = t;
            for (const OmbPoint& p : mine) sums[t] += p.x;
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(sums[t], 1000.0 * t);
    for (const OmbPoint& p : shared) ASSERT_EQ(p.x, 0);
}

TEST(PointArray, ConfigurationText) {
    EXPECT_EQ(OmbPointArray::fromText(OmbString(" 1 2; 3.5 -4 ;"), false), (OmbPointArray{{1, 2}, {3.5, -4}}));
    const OmbPointArray withZ{{1, 2, 3}, {4, 5}};
    EXPECT_EQ(withZ.toText(), OmbString("1 2 3; 4 5 0"));
    EXPECT_EQ(OmbPointArray::fromText(withZ.toText(), true), withZ);
    EXPECT_EQ((OmbPointArray{{0.25, -2}}).toText(), OmbString("0.25 -2"));
    const auto parse = [](const char* text, bool withZ) {
        return errorOf([&] { OmbPointArray::fromText(OmbString(text), withZ); });
    };
    EXPECT_EQ(parse("1 2 3", false),
              "Invalid argument in the point list \"1 2 3\" (\"x y\" pairs separated by semicolons).");
    EXPECT_EQ(parse("1 2 3 4", true),
              "Invalid argument in the point list \"1 2 3 4\" (\"x y\" or \"x y z\" points separated by "
              "semicolons).");
    EXPECT_NE(parse("1 2 z", true), "no error");
    EXPECT_NE(parse("1", true), "no error");
}
