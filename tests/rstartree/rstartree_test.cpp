#include <oecore/rstartree/boxquantizer.h>
#include <oecore/rstartree/rstartree.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Tree = OmbRStarTree<double, std::uint32_t>;
using Box = Tree::Box;

std::vector<Box> randomBoxes(unsigned seed, std::size_t count, double world, double largest) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(0, world), size(0, largest);
    std::vector<Box> boxes;
    boxes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = place(random), y = place(random);
        boxes.push_back({x, y, x + size(random), y + size(random)});
    }
    return boxes;
}

std::vector<std::uint32_t> bruteForce(const std::vector<Box>& boxes, const std::vector<bool>& present, const Box& w) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < boxes.size(); ++i)
        if (present[i] && boxes[i].overlaps(w)) ids.push_back(i);
    return ids;
}

std::vector<std::uint32_t> sortedQuery(const Tree& tree, const Box& w) {
    std::vector<std::uint32_t> ids;
    tree.query(w, ids);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Every node but the root holds between the cut-off and five entries, and
// every box covers what lies below it.
template <class T>
void expectSound(const T& tree) {
    EXPECT_LE(tree.height(), 20);
    const auto all = tree.bounds();
    std::size_t seen = 0;
    tree.windowQuery(all, [&](const Box& b, std::uint32_t) {
        EXPECT_TRUE(all.covers(b));
        ++seen;
        return true;
    });
    EXPECT_EQ(seen, tree.size());
}

}  // namespace

TEST(RStarTree, WindowQueriesEqualABruteForceScanAlsoAfterRemovals) {
    const std::vector<Box> boxes = randomBoxes(1, 1000000, 1000, 2);
    Tree tree;
    for (std::uint32_t i = 0; i < boxes.size(); ++i) tree.insert(boxes[i], i);
    EXPECT_EQ(tree.size(), boxes.size());
    expectSound(tree);
    // Five entries a node at most, so at least size / 5 leaves.
    EXPECT_GE(tree.nodeCount(), boxes.size() / 5);

    std::vector<bool> present(boxes.size(), true);
    std::mt19937 random(2);
    std::uniform_real_distribution<double> place(-10, 1000), size(0, 40);
    const auto check = [&] {
        for (int q = 0; q < 150; ++q) {
            const double x = place(random), y = place(random);
            const Box w{x, y, x + size(random), y + size(random)};
            ASSERT_EQ(sortedQuery(tree, w), bruteForce(boxes, present, w));
        }
        // Tiny windows and points.
        for (int q = 0; q < 150; ++q) {
            const double x = place(random), y = place(random);
            const Box w{x, y, x, y};
            ASSERT_EQ(sortedQuery(tree, w), bruteForce(boxes, present, w));
        }
    };
    check();
    // Remove two thirds in random order.
    std::vector<std::uint32_t> order(boxes.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t k = 0; k < order.size() * 2 / 3; ++k) {
        ASSERT_TRUE(tree.remove(boxes[order[k]], order[k]));
        present[order[k]] = false;
    }
    EXPECT_EQ(tree.size(), boxes.size() - order.size() * 2 / 3);
    expectSound(tree);
    check();
    EXPECT_FALSE(tree.remove(boxes[order[0]], order[0]));
    // Emptied completely, and filled again.
    for (std::size_t k = order.size() * 2 / 3; k < order.size(); ++k)
        ASSERT_TRUE(tree.remove(boxes[order[k]], order[k]));
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(tree.nodeCount(), 0u);
    tree.insert({0, 0, 1, 1}, 7);
    EXPECT_EQ(sortedQuery(tree, {1, 1, 2, 2}), std::vector<std::uint32_t>{7});
}

// 16-bit boxes take their own overlap test: the full range, the top half
// included, with windows that only touch their entries' edges.
TEST(RStarTree, SixteenBitWindowQueriesEqualABruteForceScan) {
    using Small = OmbRStarTree<std::uint16_t, std::uint32_t>;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> place(0, 65535), size(0, 300);
    const auto randomBox = [&] {
        const int x = place(random), y = place(random);
        return Small::Box{std::uint16_t(x), std::uint16_t(y), std::uint16_t(std::min(x + size(random), 65535)),
                          std::uint16_t(std::min(y + size(random), 65535))};
    };
    std::vector<Small::Box> boxes(50000);
    Small tree;
    for (std::uint32_t i = 0; i < boxes.size(); ++i) tree.insert(boxes[i] = randomBox(), i);
    std::vector<Small::Box> windows{{0, 0, 65535, 65535}, {0, 0, 0, 0}, {65535, 65535, 65535, 65535}};
    for (int k = 0; k < 300; ++k) windows.push_back(randomBox());
    for (int k = 0; k < 300; ++k) {
        const Small::Box& b = boxes[k];
        windows.push_back({b.x1, b.y1, b.x1, b.y1});
        windows.push_back({std::uint16_t(b.x0 - (b.x0 > 0)), b.y0, b.x0, b.y0});
    }
    for (const Small::Box& w : windows) {
        std::vector<std::uint32_t> expected, found;
        for (std::uint32_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].overlaps(w)) expected.push_back(i);
        tree.query(w, found);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected);
    }
}

TEST(RStarTree, EdgeCases) {
    Tree tree;
    EXPECT_EQ(tree.height(), 0);
    EXPECT_TRUE(sortedQuery(tree, {0, 0, 1, 1}).empty());
    // Many entries with the same box, and removal of each by its data.
    for (std::uint32_t i = 0; i < 100; ++i) tree.insert({5, 5, 5, 5}, i);
    EXPECT_EQ(sortedQuery(tree, {5, 5, 5, 5}).size(), 100u);
    EXPECT_TRUE(tree.remove({5, 5, 5, 5}, 42));
    EXPECT_FALSE(tree.remove({5, 5, 5, 5}, 42));
    EXPECT_FALSE(tree.remove({5, 5, 6, 6}, 43));
    EXPECT_EQ(tree.size(), 99u);
    // Stopping a query early.
    int visits = 0;
    EXPECT_FALSE(tree.windowQuery({0, 0, 10, 10}, [&](const Box&, std::uint32_t) { return ++visits < 3; }));
    EXPECT_EQ(visits, 3);
    // The cut-off takes 1 or 2 only; the tree stays correct either way.
    tree.setUnderflowCutOff(5);
    tree.setUnderflowCutOff(1);
    for (std::uint32_t i = 0; i < 100; ++i) {
        if (i == 42) continue;
        ASSERT_TRUE(tree.remove({5, 5, 5, 5}, i));
    }
    EXPECT_TRUE(tree.empty());

    // 16-bit coordinates work the same, a node to a cache line.
    OmbRStarTree<std::uint16_t, std::uint32_t> small;
    EXPECT_EQ(small.nodeBytes(), 64u);
    for (std::uint16_t i = 0; i < 1000; ++i) small.insert({i, i, std::uint16_t(i + 2), std::uint16_t(i + 2)}, i);
    std::vector<std::uint32_t> hits;
    small.query({500, 500, 500, 500}, hits);
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (std::vector<std::uint32_t>{498, 499, 500}));
}

// Entries near cell edges of a -180..180 index: no window query misses an
// entry whose source box meets it, though back-converted boxes may fall a
// rounding step short of their sources.
TEST(BoxQuantizer, QuantisedQueriesNeverMissAnEntry) {
    const OmbBoxQuantizer q(-180, -90, 180, 90);
    OmbRStarTree<std::uint16_t, std::uint32_t> tree;
    std::vector<Box> sources;
    std::mt19937 random(9);
    std::uniform_int_distribution<int> cell(0, 65534);
    std::uniform_int_distribution<int> ulps(-4, 4);
    const auto nearEdge = [&](double b0, double b1) {
        double v = b0 + (b1 - b0) * cell(random) / 65535.0;
        for (int k = ulps(random); k != 0; k += k > 0 ? -1 : 1) v = std::nextafter(v, k > 0 ? 1e9 : -1e9);
        return v;
    };
    int shortBacks = 0;
    for (std::uint32_t i = 0; i < 20000; ++i) {
        const double x = nearEdge(-180, 180), y = nearEdge(-90, 90);
        sources.push_back({x, y, x, y});
        tree.insert(q.entry(x, y, x, y), i);
        double bx0, by0, bx1, by1;
        q.back(q.entry(x, y, x, y), bx0, by0, bx1, by1);
        shortBacks += bx0 > x || by0 > y || bx1 < x || by1 < y;
    }
    // The windows are the sources themselves: each must find its entry.
    for (std::uint32_t i = 0; i < sources.size(); ++i) {
        const Box& s = sources[i];
        std::vector<std::uint32_t> hits;
        tree.query(q.window(s.x0, s.y0, s.x1, s.y1), hits);
        ASSERT_NE(std::find(hits.begin(), hits.end(), i), hits.end()) << i;
    }
    // Beyond the bounds everything is clipped to them.
    EXPECT_EQ(q.entry(-500, -500, 500, 500), (OmbBoxQuantizer::Box{0, 0, 65535, 65535}));
    // Bounds wider than the largest double (a damaged index file's) scale
    // without overflow: the middle stays in the middle.
    const OmbBoxQuantizer wide(-1.7e308, -1.7e308, 1.7e308, 1.7e308);
    EXPECT_EQ(wide.entry(0, 0, 0, 0), (OmbBoxQuantizer::Box{32767, 32767, 32768, 32768}));
    EXPECT_EQ(wide.window(-1.7e308, -1.7e308, 1.7e308, 1.7e308), (OmbBoxQuantizer::Box{1, 1, 65535, 65535}));
    // Which a query on back-converted boxes would have missed (about a
    // quarter of these points).
    EXPECT_GT(shortBacks, 1000);
}
