// The obstacle motions: their shapes, heights, angles and timings.
#include <algorithm>
#include <cmath>
#include <vector>

#include "TrackFixture.h"
#include "engine/core/Random.h"
#include "game/track/RoadWidth.h"
#include "game/track/obstacles/AroundSawBlade.h"
#include "game/track/obstacles/Cactus.h"
#include "game/track/obstacles/CactusWithJumpPad.h"
#include "game/track/obstacles/Hammer.h"
#include "game/track/obstacles/HorizontalSawBlade.h"
#include "game/track/obstacles/Knife.h"
#include "game/track/obstacles/Spine.h"

namespace {

constexpr float kDt = 0.005f;

class ObstacleMotion : public track_test::TrackFixture {
protected:
    // An obstacle on a road at the origin, with a blade child, set up before it wakes.
    template <class T>
    T* Make(engine::Vector3 at, float speed, engine::Vector3 euler = {0, 0, 0}) {
        road = engine::GameObject::Create("Road");
        engine::GameObject* go = engine::GameObject::Create("Obstacle", &road->GetTransform());
        go->SetActive(false);
        go->GetTransform().SetLocalPosition(at);
        go->GetTransform().SetLocalEulerAngles(euler);
        blade = engine::GameObject::Create("Blade", &go->GetTransform());
        T* obstacle = go->AddComponent<T>();
        obstacle->Speed = speed;
        go->SetActive(true);
        return obstacle;
    }
    engine::Transform& T(engine::Component* c) { return c->GetTransform(); }
    // Signed angle about z in (-180, 180].
    static float TiltZ(const engine::Transform& t) {
        float z = t.EulerAngles().z;
        return z > 180 ? z - 360 : z;
    }

    engine::GameObject* road = nullptr;
    engine::GameObject* blade = nullptr;
};

TEST_F(ObstacleMotion, StandingObstaclesShiftOnceWithinTheRoad) {
    float spread = 0;
    for (int run = 0; run < 30; ++run) {
        engine::Random::Seed(run);
        game::Obstacle* o = run % 2
                                ? static_cast<game::Obstacle*>(Make<game::Cactus>({0, 0, 30}, 0))
                                : Make<game::Spine>({0, 0, 30}, 0);
        rt.Frame(kDt);
        const engine::Vector3 placed = T(o).Position();
        EXPECT_LE(std::fabs(placed.x), 0.6f * game::roadWidth);
        EXPECT_EQ(placed.y, 0);
        EXPECT_EQ(placed.z, 30);
        Run(3, 0.05f);
        EXPECT_EQ(T(o).Position(), placed);
        spread = std::max(spread, std::fabs(placed.x));
        engine::DestroyImmediate(road);
    }
    EXPECT_GT(spread, 1.0f);  // it does move
}

TEST_F(ObstacleMotion, JumpPadShiftsAndTheCactusStays) {
    float spread = 0;
    for (int run = 0; run < 30; ++run) {
        engine::Random::Seed(run);
        auto* c = Make<game::CactusWithJumpPad>({0, 0, 40}, 0);
        c->ramp = &blade->GetTransform();
        blade->GetTransform().SetLocalPosition({0, 0, -4});
        Run(1, 0.05f);
        EXPECT_EQ(T(c).Position(), engine::Vector3(0, 0, 40));
        const engine::Vector3 pad = blade->GetTransform().Position();
        EXPECT_LE(std::fabs(pad.x), 0.7f * game::roadWidth + 1e-5f);
        EXPECT_EQ(pad.z, 36);
        spread = std::max(spread, std::fabs(pad.x));
        engine::DestroyImmediate(road);
    }
    EXPECT_GT(spread, 2.4f);  // beyond what a plain standing shift reaches
}

// Hammer and knife: the same cycle, tilting to opposite sides.
class Stomp : public ObstacleMotion, public ::testing::WithParamInterface<float> {};

TEST_P(Stomp, FallsRestsRisesWaitsWithTheSamePauseEveryCycle) {
    const float tilt = GetParam();
    const float x = tilt > 0 ? -1.5f : 1.5f;
    for (int seed : {3, 11}) {
        engine::Random::Seed(seed);
        game::Obstacle* o = tilt > 0
                                ? static_cast<game::Obstacle*>(Make<game::Hammer>({x, 5, 60}, 1))
                                : Make<game::Knife>({x, 5, 60}, 1);
        engine::Transform& t = T(o);
        // Two cycles, sampled every frame from the frame the motion starts in.
        struct Sample {
            float time, y, tilt;
        };
        std::vector<Sample> trace;
        for (int i = 0; i * kDt < 8; ++i) {
            rt.Frame(kDt);
            trace.push_back({i * kDt, t.Position().y, TiltZ(t)});
            EXPECT_EQ(t.Position().x, x);
            EXPECT_EQ(t.Position().z, 60);
        }
        auto at = [&](float time) {
            return trace[std::min(trace.size() - 1, static_cast<size_t>(time / kDt + 0.5f))];
        };
        auto fallFrom = [&](float after) {
            for (const Sample& s : trace)
                if (s.time > after && s.y < 5 - 1e-4f) return s.time;
            return -1.0f;
        };
        const float t0 = fallFrom(-1);  // the end of the pause, drawn in 0..1
        ASSERT_GE(t0, 0);
        EXPECT_LE(t0, 1 + 2 * kDt);
        const float e = 3 * kDt;

        EXPECT_NEAR(at(t0 + 0.4f + e).y, 1, 1e-3f);  // down in 0.4 s, upright
        EXPECT_NEAR(at(t0 + 0.4f + e).tilt, 0, 0.05f);
        EXPECT_NEAR(at(t0 + 0.9f - e).y, 1, 1e-3f);  // rests 0.5 s
        const float mid = at(t0 + 1.3f).y;           // rising over 0.8 s
        EXPECT_GT(mid, 1.5f);
        EXPECT_LT(mid, 4.5f);
        EXPECT_NEAR(at(t0 + 1.7f + e).y, 5, 1e-3f);
        EXPECT_NEAR(at(t0 + 1.7f + e).tilt, tilt, 0.05f);
        EXPECT_NEAR(at(t0 + 2.7f - e).y, 5, 1e-3f);  // waits 1 s
        // The next cycle repeats the same pause: p + 2.7 s apart.
        EXPECT_NEAR(fallFrom(t0 + 1.8f) - t0, t0 + 2.7f, e);
        engine::DestroyImmediate(road);
    }
}

INSTANTIATE_TEST_SUITE_P(HammerAndKnife, Stomp, ::testing::Values(30.0f, -30.0f));

TEST_F(ObstacleMotion, HorizontalBladeSweepsToTheRightEdgeAndSpins) {
    auto* o = Make<game::HorizontalSawBlade>({-4, 0.6f, 70}, 2);
    engine::Transform& t = T(o);
    engine::Transform& b = blade->GetTransform();
    // Times from the frame the motion starts in.
    rt.Frame(kDt);
    auto until = [&](float time) {
        Run(time - static_cast<float>(engine::Time::Now()) + kDt, kDt);
    };
    until(0.25f);
    EXPECT_NEAR(b.LocalEulerAngles().z, 90, 2.5f);  // one turn per 2 x 0.5 s
    until(1.2f);
    EXPECT_NEAR(t.Position().x, 0, 0.05f);  // halfway through the 2.4 s sweep
    until(2.4f);
    EXPECT_NEAR(t.Position().x, game::roadWidth, 0.05f);
    until(4.8f);
    EXPECT_NEAR(t.Position().x, -4, 0.05f);  // and back
    EXPECT_EQ(t.Position().y, 0.6f);
    EXPECT_EQ(t.Position().z, 70);
    until(5.25f);
    EXPECT_NEAR(b.LocalEulerAngles().z, 90, 2.5f);  // still turning, turn after turn
}

// The lap runs through the 36 points, 0 to 350 degrees, in 2 x Speed seconds,
// then starts again at point 0.
TEST_F(ObstacleMotion, AroundBladeJumpsOutThenCirclesOncePerTwiceSpeed) {
    auto* o = Make<game::AroundSawBlade>({0, 1, 50}, 3);
    engine::Transform& t = T(o);
    rt.Frame(kDt);
    const double t0 = engine::Time::Now() - kDt;
    auto expectAt = [&](float seconds) {
        Run(seconds - static_cast<float>(engine::Time::Now() - t0), kDt);
        const float lap = std::fmod(seconds, 6.0f) / 6.0f;
        const float a = lap * 350.0f * 0.017453292f;
        const engine::Vector3 want(4 * std::cos(a), 1, 50 + 4 * std::sin(a));
        EXPECT_LT(glm::distance(t.Position(), want), 0.06f)
            << seconds << " s: " << t.Position().x << " " << t.Position().z;
    };
    EXPECT_LT(glm::distance(t.Position(), engine::Vector3(4, 1, 50)), 0.06f);
    expectAt(1.5f);
    expectAt(3.0f);
    expectAt(5.9f);
    expectAt(7.5f);  // the second lap is the same
}

TEST_F(ObstacleMotion, AroundBladeCirclesItsPlacedSpotOnAMovedRoad) {
    auto* o = Make<game::AroundSawBlade>({0, 1, 50}, 3);
    road->GetTransform().SetPosition({0, 0, -30});  // the run is already on
    rt.Frame(kDt);
    Run(1.5f - kDt, kDt);
    const engine::Vector3 p = T(o).Position();
    const float a = 87.5f * 0.017453292f;  // a quarter of the 6 s lap
    EXPECT_NEAR(p.x, 4 * std::cos(a), 0.06f);
    EXPECT_NEAR(p.z, 20 + 4 * std::sin(a), 0.06f);  // round the placed spot, not 30 further on
}

TEST_F(ObstacleMotion, BladeKindWithoutChildLogsAndStillMoves) {
    road = engine::GameObject::Create("Road");
    engine::GameObject* go = engine::GameObject::Create("Bare", &road->GetTransform());
    go->SetActive(false);
    go->GetTransform().SetLocalPosition({-4, 0.6f, 10});
    go->AddComponent<game::HorizontalSawBlade>()->Speed = 1;
    go->SetActive(true);
    Run(0.6f, kDt);
    EXPECT_TRUE(Logged("no blade child"));
    EXPECT_NEAR(go->GetTransform().Position().x, 0, 0.1f);
}

}  // namespace
