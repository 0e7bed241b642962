// The label placer over many random labels, checked against Boost.Geometry
// as an independent judge of overlap: no two labels that remove conflicts
// overlap, and a dropped label had no candidate free of the labels placed
// before it.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <random>

#include "../runtimescope.h"

namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint>;

// A box w by h turned by degrees about its centre at (x, y); pixels.
OmbPointArray turnedBox(double x, double y, double w, double h, double degrees) {
    // Each corner offset (u, v) is turned by the rotation matrix and then moved to (x, y);
    // turnedBox(10, 10, 10, 10, 0) spans (5, 5) to (15, 15).
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    OmbPointArray ring;
    for (const auto& [u, v] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}})
        ring.push_back(OmbPoint(x + u * c - v * s, y + u * s + v * c));
    return ring;
}

BgPolygon polygonOf(const OmbPointArray& ring) {
    BgPolygon p;
    std::size_t n = ring.size();
    // A ring that already ends on its first point loses that repeat, so the closing point below is
    // added once either way.
    if (n > 1 && ring[0].x == ring[n - 1].x && ring[0].y == ring[n - 1].y) --n;
    for (std::size_t i = 0; i < n; ++i) bg::append(p.outer(), BgPoint(ring[i].x, ring[i].y));
    bg::append(p.outer(), BgPoint(ring[0].x, ring[0].y));
    // bg::correct sets the model's default orientation, so intersection and area work whichever
    // way the input ring winds.
    bg::correct(p);
    return p;
}

// Shared area, as the judge sees it.
bool judgeOverlap(const OmbCandidateInfo& a, const OmbCandidateInfo& b) {
    for (const OmbPointArray& p : a.outlines)
        for (const OmbPointArray& q : b.outlines) {
            std::vector<BgPolygon> common;
            bg::intersection(polygonOf(p), polygonOf(q), common);
            double area = 0;
            for (const BgPolygon& piece : common) area += bg::area(piece);
            // Boxes that only touch share zero area, or round-off near it, so touching stays below
            // this threshold and counts as no overlap.
            if (area > 1e-6) return true;
        }
    return false;
}

struct RandomLabel {
    OmbRef<OmbSGLabelOrgNode2> node;
    std::vector<OmbCandidateInfo> candidates;
};

// Rings are given in pixels: the identity transform maps them unchanged onto a 400 by 400 bitmap,
// the range the random centres are drawn from.
class LabelPlacer : public RuntimeScope {
protected:
    void SetUp() override {
        RuntimeScope::SetUp();
        drawable = OmbDrawableHandler::createBitmapDrawable(400, 400, OmbRenderer::Software);
        drawable->transform2(OmbTransform2::identity());
    }
    // A label shaped as the ring, count places around it (dx, dy 10).
    static OmbRef<OmbSGLabelOrgNode2> label(const OmbPointArray& ring, std::uint16_t count, double priority,
                                            bool removeConflicts, std::uint64_t id) {
        OmbSGRenderState2 state;
        state.brush = OmbBrush();
        OmbRef<OmbSGNode2> shape(new OmbSGLeafNode2(OmbRef<OmbSGGeometry2>(new OmbSGPolygon2({ring})), state));
        OmbRef<OmbLabelOrganizeParams> params(new OmbLabelOrganizeParams);
        params->count = count;
        params->priority = priority;
        params->removeConflicts = removeConflicts;
        // Each generated candidate starts from common, so it carries the label's removeConflicts
        // flag as removesConflicts.
        OmbCandidateInfo common;
        common.removesConflicts = removeConflicts;
        return OmbRef<OmbSGLabelOrgNode2>(
            new OmbSGLabelOrgNode2(params, id,
                                   OmbRef<OmbCandidateGenerator>(new OmbPointCandidateGenerator(
                                       shape, OmbInsertPos(), OmbPoint(0, 0), *params, common))));
    }
    // A turned box, a few alternatives around it.
    static OmbRef<OmbSGLabelOrgNode2> randomLabel(std::mt19937& random, std::uint64_t id) {
        std::uniform_real_distribution<double> at(0, 400), size(4, 40), turn(-60, 60);
        std::uniform_int_distribution<int> count(0, 9), priority(0, 3), keeps(0, 9);
        // keeps draws 0 to 9, so values 0 to 4 leave about half the boxes unturned.
        const double degrees = keeps(random) < 5 ? 0 : turn(random);
        const OmbPointArray ring = turnedBox(at(random), at(random), size(random), size(random) / 2, degrees);
        // keeps is drawn afresh here; only a 0 keeps the label's conflicts, about one label in
        // ten.
        return label(ring, std::uint16_t(count(random)), priority(random), keeps(random) != 0, id);
    }
    std::vector<OmbCandidateInfo> candidatesOf(OmbSGLabelOrgNode2& node) const {
        // reset has to come first: the placer already drew from this generator, and reset starts
        // the enumeration over.
        node.generator().reset(*drawable);
        std::vector<OmbCandidateInfo> all;
        OmbCandidateInfo c;
        while (node.generator().next(c)) all.push_back(c);
        return all;
    }

    OmbRef<OmbBitmapDrawable> drawable;
};

}  // namespace

TEST_F(LabelPlacer, NoOverlapsAndNoHigherPriorityLabelDisplaced) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<OmbRef<OmbSGLabelOrgNode2>> nodes;
        std::vector<OmbSGLabelOrgNode2*> labels;
        for (std::uint64_t id = 1; id <= 150; ++id) {
            // nodes keeps each label alive through the placement, while the placer gets plain
            // pointers.
            nodes.push_back(randomLabel(random, id));
            labels.push_back(nodes.back().get());
        }
        OmbLabelPlacer placer(*drawable, 0);
        placer.place(labels);

        std::vector<const OmbSGLabelOrgNode2*> placed;
        for (const OmbSGLabelOrgNode2* l : labels)
            if (l->isCandidateSelected()) placed.push_back(l);
        // A floor on placed labels stops the overlap checks from passing with almost nothing
        // placed.
        ASSERT_GT(placed.size(), 20u);
        for (std::size_t i = 0; i < placed.size(); ++i)
            for (std::size_t j = i + 1; j < placed.size(); ++j) {
                // A pair is skipped when either label reports overlapping(), since only labels
                // that remove conflicts are held to no overlap.
                if (placed[i]->overlapping() || placed[j]->overlapping()) continue;
                EXPECT_FALSE(judgeOverlap(placed[i]->selectedCandidate(), placed[j]->selectedCandidate()))
                    << "seed " << seed << ": labels " << placed[i]->featureId() << " and " << placed[j]->featureId();
            }
        for (OmbSGLabelOrgNode2* dropped : labels) {
            if (dropped->isCandidateSelected()) continue;
            EXPECT_TRUE(dropped->removeConflicts()) << "a label that keeps its conflicts is always drawn";
            for (const OmbCandidateInfo& candidate : candidatesOf(*dropped)) {
                bool blocked = false;
                // Placed labels of lower priority never block a candidate, while one of equal
                // priority does.
                for (const OmbSGLabelOrgNode2* other : placed)
                    if (other->priority() >= dropped->priority() && judgeOverlap(candidate, other->selectedCandidate()))
                        blocked = true;
                EXPECT_TRUE(blocked) << "seed " << seed << ": label " << dropped->featureId()
                                     << " dropped although a candidate was free of higher labels";
            }
        }
    }
}

TEST_F(LabelPlacer, TouchingIsNoOverlapTurnedBoxesAreTestedExactly) {
    const auto candidate = [](const OmbPointArray& ring) {
        OmbCandidateInfo c;
        c.outlines = {ring};
        for (std::size_t i = 0; i < ring.size(); ++i)
            c.bounds.bounds(OmbRect(ring[i].x, ring[i].y, ring[i].x, ring[i].y));
        return c;
    };
    const OmbCandidateInfo a = candidate(turnedBox(10, 10, 10, 10, 0));
    // The two boxes share only the edge x = 15.
    EXPECT_FALSE(OmbLabelPlacer::overlap(a, candidate(turnedBox(20, 10, 10, 10, 0)))) << "sharing an edge";
    // At 19 the box covers 14 to 24, a one-pixel strip inside a.
    EXPECT_TRUE(OmbLabelPlacer::overlap(a, candidate(turnedBox(19, 10, 10, 10, 0))));
    // A diamond whose box meets the square's corner region but not the square.
    const OmbCandidateInfo diamond = candidate(turnedBox(22, 22, 10, 10, 45));
    EXPECT_FALSE(OmbLabelPlacer::overlap(a, diamond));
    // Centred here, that edge lies on x + y ≈ 26.93, below 30, so a's corner is inside the
    // diamond.
    EXPECT_TRUE(OmbLabelPlacer::overlap(a, candidate(turnedBox(17, 17, 10, 10, 45))));
    EXPECT_TRUE(
        OmbLabelPlacer::overlap(candidate(turnedBox(10, 10, 2, 2, 30)), candidate(turnedBox(10, 10, 40, 40, 10))))
        << "one inside the other";
}

TEST_F(LabelPlacer, ObstaclesKeepLabelsOut) {
    const OmbRef<OmbSGLabelOrgNode2> moved = label(turnedBox(100, 100, 20, 10, 0), 8, 0, true, 1);
    const OmbRef<OmbSGLabelOrgNode2> dropped = label(turnedBox(100, 100, 20, 10, 0), 0, 0, true, 2);
    OmbLabelPlacer placer(*drawable, 0);
    // The obstacle spans 88 to 112 by 95 to 105, wider than the label, so it blocks the label's
    // own spot.
    placer.addObstacle(turnedBox(100, 100, 24, 10, 0));
    placer.addObstacle(turnedBox(1e308, 100, 1e308, 10, 0));  // beyond any screen: passed over
    placer.place({moved.get(), dropped.get()});
    ASSERT_TRUE(moved->isCandidateSelected());
    // Shifted up by 10 the box spans 85 to 95, only touching the obstacle's top edge at 95.
    EXPECT_NEAR(moved->selectedCandidate().bounds.center().y, 90, 1e-9) << "the first free place: above";
    EXPECT_FALSE(dropped->isCandidateSelected());
}
