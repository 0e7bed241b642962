#include <oecore/data/spatialindex.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

// Random file rectangles over a -180..180 index, some reaching past its
// bounds: every window query holds all entries a brute-force scan finds,
// and few more (entries sharing a 16-bit cell with the window).
TEST(SpatialIndex, WindowQueriesHoldEveryOverlappingEntry) {
    OmbSpatialIndex<unsigned int> index(OmbRect(-180, -90, 180, 90));
    std::mt19937 random(4);
    std::uniform_real_distribution<double> place(-181, 179), size(0, 3);
    std::vector<OmbRect> rects;
    for (unsigned i = 0; i < 50000; ++i) {
        const double x = place(random), y = place(random) / 2;
        rects.emplace_back(x, y, x + size(random), y + size(random));
        index.insert(rects.back(), i);
    }
    std::size_t extra = 0, found = 0;
    for (int q = 0; q < 500; ++q) {
        const double x = place(random), y = place(random) / 2;
        const OmbRect window(x, y, x + size(random) / 10, y + size(random) / 10);
        std::vector<unsigned> hits;
        index.query(window, hits);
        std::sort(hits.begin(), hits.end());
        for (unsigned i = 0; i < rects.size(); ++i) {
            const OmbRect clipped = rects[i].clipByCopy(index.indexBounds());
            if (!clipped.isInvalid() && clipped.overlap(window)) {
                ASSERT_TRUE(std::binary_search(hits.begin(), hits.end(), i)) << q << " " << i;
                ++found;
            }
        }
        extra += hits.size();
    }
    EXPECT_LE(extra, found + found / 10 + 50);
    std::vector<unsigned> outside;
    index.query(OmbRect(300, 0, 310, 10), outside);
    EXPECT_TRUE(outside.empty());
    // Removal finds the entry by its rectangle and data.
    EXPECT_TRUE(index.remove(rects[7], 7));
    EXPECT_FALSE(index.remove(rects[7], 7));
    EXPECT_EQ(index.size(), rects.size() - 1);
    // Stored boxes hold their sources up to the rounding of back-conversion.
    const OmbRect stored = index.storedRect(OmbRect(10, 10, 20, 20));
    EXPECT_NEAR(stored.xmin, 10, 360.0 / 65535);
    EXPECT_GE(stored.xmax, 20);
}
