#include <gtest/gtest.h>

#include <algorithm>

#include "engine/tween/Ease.h"

using engine::Ease;
using engine::Easing;

namespace {

struct EasePoint {
    Ease ease;
    float quarter;  // value at t = 0.25
    float half;     // value at t = 0.5
};

// Reference values of the textbook curves (Back with overshoot 1.70158,
// Flash with its default three flickers).
const EasePoint kPoints[] = {
    {Ease::Linear, 0.2500000f, 0.5000000f},    {Ease::InQuad, 0.0625000f, 0.2500000f},
    {Ease::OutQuad, 0.4375000f, 0.7500000f},   {Ease::InOutQuad, 0.1250000f, 0.5000000f},
    {Ease::InSine, 0.0761205f, 0.2928932f},    {Ease::OutSine, 0.3826834f, 0.7071068f},
    {Ease::InOutSine, 0.1464466f, 0.5000000f}, {Ease::InCubic, 0.0156250f, 0.1250000f},
    {Ease::OutCubic, 0.5781250f, 0.8750000f},  {Ease::InOutCubic, 0.0625000f, 0.5000000f},
    {Ease::InExpo, 0.0055243f, 0.0312500f},    {Ease::OutExpo, 0.8232233f, 0.9687500f},
    {Ease::InBack, -0.0641366f, -0.0876975f},  {Ease::OutBack, 0.8174097f, 1.0876975f},
    {Ease::InBounce, 0.0273438f, 0.2343750f},  {Ease::OutBounce, 0.4726562f, 0.7656250f},
    {Ease::Flash, 0.6250000f, 1.0000000f},
};

class EaseTable : public testing::TestWithParam<EasePoint> {};

TEST_P(EaseTable, MatchesKnownPointsAndEndsExactly) {
    const EasePoint& p = GetParam();
    EXPECT_EQ(Easing::Evaluate(p.ease, 0.0f), 0.0f);
    EXPECT_NEAR(Easing::Evaluate(p.ease, 0.25f), p.quarter, 1e-5f);
    EXPECT_NEAR(Easing::Evaluate(p.ease, 0.5f), p.half, 1e-5f);
    EXPECT_EQ(Easing::Evaluate(p.ease, 1.0f), 1.0f);
    // Out of range input clamps rather than extrapolating.
    EXPECT_EQ(Easing::Evaluate(p.ease, -0.5f), 0.0f);
    EXPECT_EQ(Easing::Evaluate(p.ease, 1.5f), 1.0f);
    // The name round-trips, as data files and logs rely on it.
    Ease parsed = Ease::Linear;
    ASSERT_TRUE(Easing::FromName(Easing::Name(p.ease), parsed));
    EXPECT_EQ(parsed, p.ease);
}

INSTANTIATE_TEST_SUITE_P(AllEases, EaseTable, testing::ValuesIn(kPoints),
                         [](const testing::TestParamInfo<EasePoint>& p) {
                             return std::string(Easing::Name(p.param.ease));
                         });

float Extreme(Ease ease, bool highest) {
    float best = highest ? -10.0f : 10.0f;
    for (int i = 0; i <= 1000; ++i) {
        float v = Easing::Evaluate(ease, i / 1000.0f);
        best = highest ? std::max(best, v) : std::min(best, v);
    }
    return best;
}

TEST(Ease, BackOvershootsByTheStandardAmountAndScalesWithItsParameter) {
    // About 10 % past the end (OutBack) and below the start (InBack).
    EXPECT_NEAR(Extreme(Ease::OutBack, true), 1.0998f, 1e-3f);
    EXPECT_NEAR(Extreme(Ease::InBack, false), -0.0998f, 1e-3f);
    EXPECT_GT(Easing::Evaluate(Ease::OutBack, 0.6f, 3.0f), Easing::Evaluate(Ease::OutBack, 0.6f));
    EXPECT_EQ(Easing::Evaluate(Ease::OutBack, 1.0f, 3.0f), 1.0f);
}

TEST(Ease, FlashFlickersThenSettlesExactlyOnTheEnd) {
    // Touches the end, falls back, touches it again: not monotonic.
    EXPECT_NEAR(Easing::Evaluate(Ease::Flash, 1.0f / 6.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(Easing::Evaluate(Ease::Flash, 1.0f / 3.0f), 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(Easing::Evaluate(Ease::Flash, 2.0f / 3.0f), 2.0f / 3.0f, 1e-5f);
    // The troughs rise towards the end: the flicker dies out.
    for (int i = 0; i <= 1000; ++i) {
        float t = i / 1000.0f;
        EXPECT_GE(Easing::Evaluate(Ease::Flash, t), t - 1e-5f);
        EXPECT_LE(Easing::Evaluate(Ease::Flash, t), 1.0f + 1e-6f);
    }
    EXPECT_EQ(Easing::Evaluate(Ease::Flash, 1.0f, 7.0f), 1.0f);
    EXPECT_EQ(Easing::Evaluate(Ease::Flash, 1.0f, 2.5f), 1.0f);
}

TEST(Ease, UnknownNameIsRefused) {
    Ease e = Ease::OutBounce;
    EXPECT_FALSE(Easing::FromName("OutWobble", e));
    EXPECT_FALSE(Easing::FromName(nullptr, e));
    EXPECT_EQ(e, Ease::OutBounce);
}

}  // namespace
