// Box and hexagon layouts: the points they produce, and how they are produced.
#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "game/formations/ChibiBoxFormation.h"
#include "game/formations/HexagonFormation.h"
#include "tests/formations/FieldNames.h"

using engine::Vector3;
using namespace game;

namespace {

constexpr float kEps = 1e-5f;
constexpr float kH = 0.8660254f;  // sin 60 degrees

// The jitter every point gets when _noise is 0.
float OriginNoise() {
    return engine::math::PerlinNoise(0, 0);
}

void ExpectNear(const Vector3& expected, const Vector3& actual, const std::string& where) {
    EXPECT_NEAR(expected.x, actual.x, kEps) << where;
    EXPECT_NEAR(expected.y, actual.y, kEps) << where;
    EXPECT_NEAR(expected.z, actual.z, kEps) << where;
}

std::unique_ptr<ChibiBoxFormation> Box(int count, bool hollow = false, float nthOffset = 0,
                                       float spread = 1) {
    auto box = std::make_unique<ChibiBoxFormation>();
    box->SetUnitCount(count);
    box->_hollow = hollow;
    box->_nthOffset = nthOffset;
    box->Spread = spread;
    return box;
}

std::unique_ptr<HexagonFormation> Hexagon(int count, float spacing = 1, float spread = 1) {
    auto hex = std::make_unique<HexagonFormation>();
    hex->_unitCount = count;
    hex->_hexagonSpacing = spacing;
    hex->Spread = spread;
    return hex;
}

// Rings 1 to 3 with spacing 1, in walking order.
const std::vector<Vector3> kRings3 = {{0, 0, 0},
                                      // ring 2
                                      {0.5f, 0, -kH},
                                      {1, 0, 0},
                                      {0.5f, 0, kH},
                                      {-0.5f, 0, kH},
                                      {-1, 0, 0},
                                      {-0.5f, 0, -kH},
                                      // ring 3, from the corner (-1, 0, -2h) round and back onto it
                                      {0, 0, -2 * kH},
                                      {1, 0, -2 * kH},
                                      {1.5f, 0, -kH},
                                      {2, 0, 0},
                                      {1.5f, 0, kH},
                                      {1, 0, 2 * kH},
                                      {0, 0, 2 * kH},
                                      {-1, 0, 2 * kH},
                                      {-1.5f, 0, kH},
                                      {-2, 0, 0},
                                      {-1.5f, 0, -kH},
                                      {-1, 0, -2 * kH}};

std::vector<Vector3> First(size_t n, std::vector<Vector3> points = kRings3) {
    points.resize(n);
    return points;
}

std::vector<Vector3> Scaled(std::vector<Vector3> points, float by) {
    for (Vector3& p : points) p *= by;
    return points;
}

struct LayoutCase {
    std::string name;
    std::function<std::unique_ptr<FormationBase>()> make;
    std::vector<Vector3> expected;  // leading points, before jitter
    size_t count;                   // how many points in all
    float scale = 1;                // applied to the jittered point (box Spread)
    float jitterScale = 1;          // applied to the jitter alone (hexagon Spread)
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class LayoutTable : public testing::TestWithParam<LayoutCase> {};

// _noise is 0 in every case, so each point is its layout position plus the
// same (n, 0, n); a layout that jittered points differently would fail here.
TEST_P(LayoutTable, ProducesTheLayoutInOrder) {
    const LayoutCase& c = GetParam();
    const std::unique_ptr<FormationBase> formation = c.make();
    const std::vector<Vector3> points = formation->EvaluatePoints().ToVector();

    ASSERT_EQ(points.size(), c.count);
    ASSERT_LE(c.expected.size(), points.size());
    const float n = OriginNoise();
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const Vector3 want = (c.expected[i] + Vector3(n, 0, n) * c.jitterScale) * c.scale;
        ExpectNear(want, points[i], "point " + std::to_string(i));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formations, LayoutTable,
    testing::Values(
        LayoutCase{"Box1", [] { return Box(1); }, {{-0.5f, 0, -0.5f}}, 1},
        // rows 3, columns 2, centre (1, 0, 1.5); index 5 = (1, 2) is not produced
        LayoutCase{"Box5ColumnByColumn",
                   [] { return Box(5); },
                   {{-1, 0, -1.5f}, {-1, 0, -0.5f}, {-1, 0, 0.5f}, {0, 0, -1.5f}, {0, 0, -0.5f}},
                   5},
        LayoutCase{"Box9HollowSkipsCentre",
                   [] { return Box(9, true); },
                   {{-1.5f, 0, -1.5f},
                    {-1.5f, 0, -0.5f},
                    {-1.5f, 0, 0.5f},
                    {-0.5f, 0, -1.5f},
                    {-0.5f, 0, 0.5f},
                    {0.5f, 0, -1.5f},
                    {0.5f, 0, -0.5f},
                    {0.5f, 0, 0.5f}},
                   8},
        LayoutCase{"Box4OddRowShifted",
                   [] { return Box(4, false, 0.5f); },
                   {{-1, 0, -1}, {-0.5f, 0, 0}, {0, 0, -1}, {0.5f, 0, 0}},
                   4},
        LayoutCase{"Box4SpreadScalesWholePoint",
                   [] { return Box(4, false, 0, 2); },
                   {{-1, 0, -1}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 0}},
                   4,
                   2},
        LayoutCase{"Box0", [] { return Box(0); }, {}, 0},
        LayoutCase{"BoxNegative", [] { return Box(-3); }, {}, 0},
        // complete rings only: 20 holds rings 1 to 3
        LayoutCase{"Hexagon20Gives19", [] { return Hexagon(20); }, kRings3, 19},
        LayoutCase{"Hexagon19", [] { return Hexagon(19); }, kRings3, 19},
        LayoutCase{"Hexagon37", [] { return Hexagon(37); }, kRings3, 37},
        LayoutCase{"Hexagon8Gives7", [] { return Hexagon(8); }, First(7), 7},
        LayoutCase{"Hexagon1", [] { return Hexagon(1); }, First(1), 1},
        LayoutCase{"Hexagon0", [] { return Hexagon(0); }, {}, 0},
        LayoutCase{"HexagonNegative", [] { return Hexagon(-4); }, {}, 0},
        LayoutCase{"HexagonSpacing2", [] { return Hexagon(7, 2); }, Scaled(First(7), 2), 7},
        // Spread doubles only the common jitter; neighbours stay 1 apart
        LayoutCase{"HexagonSpread2KeepsSpacing", [] { return Hexagon(19, 1, 2); }, kRings3, 19, 1,
                   2}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return param.param.name; });

TEST(FormationNoise, ZeroFrequencyIsOneCommonNonZeroShift) {
    // The table relies on this shift being visible.
    EXPECT_GT(OriginNoise(), 0.0f);
    ChibiBoxFormation box;
    const Vector3 a = box.GetNoise({3, 7, -2});
    const Vector3 b = box.GetNoise({-5, 1, 9});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, Vector3(OriginNoise(), 0, OriginNoise()));
}

TEST(FormationNoise, SamplesPerlinAtScaledXAndZ) {
    HexagonFormation hex;
    hex._noise = 0.37f;
    const Vector3 pos(1.3f, 5.0f, -2.6f);
    const float n = engine::math::PerlinNoise(1.3f * 0.37f, -2.6f * 0.37f);
    EXPECT_EQ(hex.GetNoise(pos), Vector3(n, 0, n));

    // With a real frequency the points no longer share one offset.
    hex._unitCount = 7;
    const std::vector<Vector3> points = hex.EvaluatePoints().ToVector();
    ASSERT_EQ(points.size(), 7u);
    const Vector3 shift0 = points[1] - kRings3[1];
    const Vector3 shift1 = points[2] - kRings3[2];
    EXPECT_NE(shift0.x, shift1.x);
    EXPECT_FLOAT_EQ(shift0.x, shift0.z);  // still (n, 0, n)
    EXPECT_FLOAT_EQ(shift0.y, 0.0f);
}

// How the points are produced: lazily, afresh per traversal, live settings.
TEST(FormationTraversal, BoxStopsEarlyWithoutBuildingAList) {
    // A list for this box would need tens of gigabytes.
    const auto box = Box(INT_MAX);
    int read = 0;
    float lastZ = -1e9f;
    for (const Vector3& p : box->EvaluatePoints()) {
        EXPECT_GT(p.z, lastZ);  // first column, z rising
        lastZ = p.z;
        if (++read == 3) break;
    }
    EXPECT_EQ(read, 3);
}

TEST(FormationTraversal, EachTraversalStartsOverAndReadsSettingsAsItGoes) {
    const auto box = Box(4);
    const PointSequence points = box->EvaluatePoints();
    const float n = OriginNoise();

    auto it = points.begin();
    ExpectNear(Vector3(-1 + n, 0, -1 + n), *it, "first traversal, point 0");
    box->Spread = 2;  // only points not yet produced see it
    ++it;
    ExpectNear(Vector3(-1 + n, 0, 0 + n) * 2.0f, *it, "first traversal, point 1");

    // A second traversal of the same sequence begins at point 0 again,
    // independently of the one still open.
    auto again = points.begin();
    ExpectNear(Vector3(-1 + n, 0, -1 + n) * 2.0f, *again, "second traversal, point 0");
    ++it;
    ExpectNear(Vector3(0 + n, 0, -1 + n) * 2.0f, *it, "first traversal, point 2");

    box->SetUnitCount(1);  // the count bound is read live too
    ++it;
    EXPECT_TRUE(it == points.end());
}

TEST(FormationTraversal, HexagonFixesItsRingsAtTheFirstPoint) {
    const auto hex = Hexagon(7);
    const PointSequence points = hex->EvaluatePoints();
    const float n = OriginNoise();

    auto it = points.begin();
    hex->_unitCount = 19;  // the ring list is already built
    hex->Spread = 3;       // but the jitter is applied point by point
    ++it;
    ExpectNear(kRings3[1] + Vector3(n, 0, n) * 3.0f, *it, "point 1");
    int rest = 0;
    for (++it; !(it == points.end()); ++it) ++rest;
    EXPECT_EQ(rest, 5);

    EXPECT_EQ(points.ToVector().size(), 19u);  // a new traversal sees the new count
}

TEST(FormationTraversal, EndsWhenTheFormationIsDestroyed) {
    auto box = Box(9);
    const PointSequence points = box->EvaluatePoints();
    auto it = points.begin();
    ++it;
    box.reset();
    ++it;  // must not touch the freed formation
    EXPECT_TRUE(it == points.end());
    EXPECT_TRUE(points.begin() == points.end());
}

TEST(FormationTraversal, EmptySequenceHasNoPoints) {
    const PointSequence none;
    EXPECT_TRUE(none.begin() == none.end());
    EXPECT_TRUE(none.ToVector().empty());
}

// Hexagon helpers.
TEST(HexagonRings, RingCountIsTheSmallestThatHolds) {
    const struct {
        int units, rings;
    } cases[] = {{-5, 1}, {0, 1},  {1, 1},  {2, 2},  {7, 2},  {8, 3},
                 {19, 3}, {20, 4}, {37, 4}, {38, 5}, {61, 5}, {91, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(HexagonFormation::CalculateHexagonLayer(c.units), c.rings) << c.units;
    }
    // The capacity must not overflow on the way to the largest count.
    const int rings = HexagonFormation::CalculateHexagonLayer(INT_MAX);
    EXPECT_GE(HexagonFormation::Capacity(rings), INT_MAX);
    EXPECT_LT(HexagonFormation::Capacity(rings - 1), INT_MAX);
}

TEST(HexagonRings, OneRingWalk) {
    HexagonFormation hex;
    EXPECT_TRUE(hex.GenerateLayerPositions(0, 10).empty());
    EXPECT_TRUE(hex.GenerateLayerPositions(-2, 10).empty());
    // the centre ignores the remaining count
    ASSERT_EQ(hex.GenerateLayerPositions(1, 0).size(), 1u);

    // a full ring emits 6 k points, however many more remain
    const std::vector<Vector3> ring3 = hex.GenerateLayerPositions(3, 100);
    ASSERT_EQ(ring3.size(), 12u);
    for (size_t i = 0; i < ring3.size(); ++i) {
        ExpectNear(kRings3[7 + i], ring3[i], "ring 3 point " + std::to_string(i));
    }

    // a short ring stops mid-side
    const std::vector<Vector3> partial = hex.GenerateLayerPositions(3, 5);
    ASSERT_EQ(partial.size(), 5u);
    ExpectNear(kRings3[11], partial[4], "last of a short ring");
    EXPECT_TRUE(hex.GenerateLayerPositions(3, 0).empty());
}

TEST(HexagonRings, QueueExtraUnitsExtendsAlongX) {
    const auto hex = Hexagon(7, 2);
    const std::vector<Vector3> points = hex->QueueExtraUnits(10, 7);
    ASSERT_EQ(points.size(), 10u);
    const Vector3 last = kRings3[6] * 2.0f;
    ExpectNear(last, points[6], "last ring point");
    for (int i = 1; i <= 3; ++i) {
        ExpectNear(last + Vector3(2.0f * i, 0, 0), points[6 + i], "queue " + std::to_string(i));
    }
    // fewer units than the rings hold: nothing queued
    EXPECT_EQ(hex->QueueExtraUnits(3, 7).size(), 7u);
}

TEST(HexagonRings, QueueExtraUnitsWithNoRingsLogsAndReturnsEmpty) {
    engine::LogCapture log;
    const auto hex = Hexagon(0);
    EXPECT_TRUE(hex->QueueExtraUnits(5, 1).empty());
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST(FormationFields, ListTheSceneNames) {
    using Names = std::vector<std::string>;
    ChibiBoxFormation box;
    HexagonFormation hex;
    EXPECT_EQ(FieldNames::Of(box),
              (Names{"_noise", "Spread", "_unitCount", "_hollow", "_nthOffset"}));
    EXPECT_EQ(FieldNames::Of(hex), (Names{"_noise", "Spread", "_unitCount", "_hexagonSpacing"}));
}

}  // namespace
