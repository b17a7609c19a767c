// The --fps graph: one bar per frame, and exactly one red bar, on the worst
// frame of the last second (older frames may be worse and stay green).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/app/FrameGraph.h"

namespace {

using engine::FrameGraph;

struct GraphCase {
    const char* name;
    std::vector<float> frames;  // oldest first
    float worst;                // of the last second
};

class FrameGraphs : public ::testing::TestWithParam<GraphCase> {};

TEST_P(FrameGraphs, MarkTheWorstOfTheLastSecondInRed) {
    const GraphCase& c = GetParam();
    FrameGraph graph;
    for (float ms : c.frames) graph.Push(ms);
    EXPECT_FLOAT_EQ(graph.WorstOfLastSecond(), c.worst);
    engine::DrawList list;
    list.width = 1080;
    list.height = 1920;
    graph.Draw(list);
    const size_t bars = std::min(c.frames.size(), FrameGraph::kBars);
    ASSERT_EQ(list.overlay.size(), bars + 2) << "background, bars, budget line";
    int red = 0;
    for (const engine::Quad2D& q : list.overlay) red += q.color == FrameGraph::kWorst ? 1 : 0;
    EXPECT_EQ(red, c.worst > 0 ? 1 : 0);
    for (const engine::Quad2D& q : list.overlay) {
        EXPECT_TRUE(std::isfinite(q.min.x) && std::isfinite(q.max.y));
        EXPECT_LE(q.max.y, 0.80f * 1920 + 0.06f * 1920 + 1) << "bars stay inside the graph";
    }
}

std::vector<float> Steady(int n, float ms) {
    return std::vector<float>(size_t(n), ms);
}
std::vector<float> Join(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameGraphs,
    ::testing::Values(
        GraphCase{"Empty", {}, 0},
        GraphCase{"OneHitchAmongSteadyFrames", Join(Join(Steady(20, 16), {48}), Steady(20, 16)),
                  48},
        // 90 ms long ago, then more than a second of 17 ms frames: not the last second's.
        GraphCase{"OldHitchLeftTheSecond", Join({90}, Steady(70, 17)), 17},
        GraphCase{"MoreFramesThanBars", Join(Steady(300, 8), {12}), 12},
        GraphCase{"BadTimesCountAsZero", {16, -5, NAN, INFINITY, 20, 1e9f}, 1e9f}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
