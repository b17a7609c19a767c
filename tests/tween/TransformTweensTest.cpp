/*
 * Runs transform tweens on a child object under an offset parent and checks where they leave it
 * after a set amount of simulated time. The fixture hooks the shared tween manager into the
 * runtime's frames, so a tween started in a test advances only while Run steps frames. Because the
 * parent sits at x = 10, world and local results differ and a mix-up of the two shows. The manager
 * is reached through a global call, so it is reset before and after each test to keep tweens from
 * leaking into the next one.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/tween/TransformTweens.h"

namespace engine {
namespace {

// Drives the default manager from the frame's tween phase, as the game does.
class TransformTweens : public testing::Test {
protected:
    void SetUp() override {
        tween::Manager().Reset();
        rt.AddHook(Phase::AfterUpdate,
                   [] { tween::Manager().Update(Time::DeltaTime(), Time::UnscaledDeltaTime()); });
        parent = GameObject::Create("parent");
        parent->GetTransform().SetPosition({10, 0, 0});
        child = GameObject::Create("child", &parent->GetTransform());
        child->GetTransform().SetLocalPosition({0, 0, 0});
    }
    void TearDown() override { tween::Manager().Reset(); }
    void Run(float seconds, float dt = 0.02f) {
        // Adding 0.5 rounds to the nearest frame: 0.06 / 0.02 may come out just under 3, and plain
        // truncation would then drop a frame.
        int frames = static_cast<int>(seconds / dt + 0.5f);
        rt.RunFrames(frames, dt);
    }

    Runtime rt;
    GameObject* parent = nullptr;
    GameObject* child = nullptr;
    Transform& T() { return child->GetTransform(); }
};

TEST_F(TransformTweens, WorldAndLocalPositionFormsWriteTheirOwnFrame) {
    tween::Move(T(), {12, 1, 0}, 0.5f);
    Run(0.6f);
    EXPECT_EQ(T().Position(), Vector3(12, 1, 0));
    EXPECT_NEAR(T().LocalPosition().x, 2, 1e-5f);

    tween::LocalMove(T(), {0, 0, 3}, 0.5f);
    Run(0.6f);
    EXPECT_EQ(T().LocalPosition(), Vector3(0, 0, 3));

    // Single-axis forms leave the other axes to other tweens.
    tween::LocalMoveY(T(), 4, 0.5f);
    // World x 7 is local x -3 under this parent; z still holds the 3 left by the move before.
    tween::MoveX(T(), 7, 0.5f);
    Run(0.6f);
    EXPECT_NEAR(T().LocalPosition().y, 4, 1e-5f);
    EXPECT_NEAR(T().Position().x, 7, 1e-5f);
    EXPECT_NEAR(T().LocalPosition().z, 3, 1e-5f);
}

TEST_F(TransformTweens, ScaleFormsAndPunchReturnToTheStart) {
    T().SetLocalScale({2, 2, 2});
    tween::LocalScaleX(T(), 1.5f, 0.4f);
    tween::LocalScaleY(T(), 0.5f, 0.4f);
    Run(0.5f);
    EXPECT_EQ(T().LocalScale(), Vector3(1.5f, 0.5f, 2));

    tween::LocalScale(T(), 1.0f, 0.2f);
    Run(0.3f);
    EXPECT_EQ(T().LocalScale(), Vector3(1, 1, 1));

    // Three loops of 0.5 s last 1.5 s: the first check falls 0.3 s into the second loop, the last
    // one after the end.
    tween::PunchScale(T(), Vector3(0.2f), 0.5f, 5, 1).SetLoops(3);
    Run(0.8f);
    EXPECT_NE(T().LocalScale(), Vector3(1, 1, 1));
    Run(1.0f);
    EXPECT_EQ(T().LocalScale(), Vector3(1, 1, 1));
}

TEST_F(TransformTweens, SpeedBasedFullTurnTakesItsAngleOverTheRate) {
    int completed = 0;
    tween::Rotate(T(), {0, 0, 360}, 90, RotateMode::FullAngle)
        .SetSpeedBased()
        .SetEase(Ease::Linear)
        .OnComplete([&] { ++completed; });
    // Half of the turn; the next two runs stop at 3.96 s and 4.02 s, on either side of the end.
    Run(2.0f);
    EXPECT_NEAR(T().EulerAngles().z, 180, 0.05f);
    Run(1.96f);
    EXPECT_EQ(completed, 0);
    Run(0.06f);
    EXPECT_EQ(completed, 1);  // 360 degrees at 90 per second: 4 s
}

TEST_F(TransformTweens, ShortestRotationTurnsTheShortWay) {
    tween::LocalRotate(T(), {0, 0, 300}, 1.0f).SetEase(Ease::Linear);
    // Both ways round end at 300, so only this halfway sample tells them apart.
    Run(0.5f);
    EXPECT_NEAR(T().LocalEulerAngles().z, 330, 0.05f);  // -30, not +150
    Run(0.6f);
    EXPECT_NEAR(T().LocalEulerAngles().z, 300, 0.05f);
}

TEST_F(TransformTweens, TimeScaleZeroFreezesScaledTweensNotUnscaledOnes) {
    tween::LocalMoveX(T(), 1, 1).SetEase(Ease::Linear);
    tween::LocalMoveY(T(), 1, 1).SetEase(Ease::Linear).SetUnscaledTime();
    Time::SetTimeScale(0);
    Run(0.5f);
    Time::SetTimeScale(1);
    EXPECT_EQ(T().LocalPosition().x, 0);
    EXPECT_NEAR(T().LocalPosition().y, 0.5f, 1e-3f);
}

TEST_F(TransformTweens, DestroyedObjectKillsItsTweensAndByTargetCallsReachThem) {
    int killed = 0;
    tween::Jump(T(), {10, 0, 5}, 2, 1, 1.0f).OnKill([&] { ++killed; });
    tween::LocalScale(T(), 3.0f, 1.0f).OnKill([&] { ++killed; });
    Run(0.2f);
    // The jump counts as one tween although it moves several axes, which with the scale makes two.
    EXPECT_EQ(tween::Pause(&T()), 2);
    EXPECT_EQ(tween::Play(&T()), 2);
    Destroy(child);  // deferred to the frame's end, after the tween phase
    Run(0.1f);
    EXPECT_EQ(killed, 2);
    EXPECT_EQ(tween::Manager().ActiveCount(), 0u);

    Transform& p = parent->GetTransform();
    tween::LocalMoveZ(p, 3, 1).OnKill([&] { ++killed; });
    // Kill runs the callback within the call, so the count rises without another frame.
    EXPECT_EQ(tween::Kill(&p), 1);
    EXPECT_EQ(killed, 3);
}

TEST_F(TransformTweens, LocalPathGoesThroughPointsInTheParentFrame) {
    const Vector3 ring[] = {{1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // From the child's origin this makes three unit segments, one second each: 1.5 s is the middle
    // of the second, at (1, 0, 0.5).
    tween::LocalPath(T(), ring, 3.0f).SetEase(Ease::Linear);
    Run(1.5f);
    EXPECT_NEAR(T().LocalPosition().x, 1, 1e-4f);
    EXPECT_NEAR(T().LocalPosition().z, 0.5f, 1e-4f);
    EXPECT_NEAR(T().Position().x, 11, 1e-4f);
    Run(1.6f);
    EXPECT_EQ(T().LocalPosition(), Vector3(0, 0, 1));
}

}  // namespace
}  // namespace engine
