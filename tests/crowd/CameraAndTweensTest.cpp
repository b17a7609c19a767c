// The camera's zooms and finish view on the Game scene's camera, and the
// model tweens on small objects of their own.
#include <glm/geometric.hpp>

#include "engine/core/Time.h"
#include "game/crowd/RunnerController.h"
#include "game/formations/ChibiTweener.h"
#include "game/formations/tweeners/PulsingTweener.h"
#include "game/formations/tweeners/RotationTweener.h"
#include "tests/crowd/CrowdFixture.h"

namespace crowd_test {
namespace {

using engine::Vector3;

// Base for the zoom, finish-view and game-start tests. The scene is loaded before each test body,
// so a test changes the controller's fields directly and then calls it.
class CameraZoom : public CrowdScene {
protected:
    void SetUp() override {
        Load();
        // Fetched after Load, since the controller under test is the one on the loaded scene's
        // camera.
        cam = game::CameraController::Instance();
        // A fatal failure in SetUp makes googletest skip the test body, so no zoom runs without a
        // scene camera.
        ASSERT_FALSE(cam->GetGameObject().Hidden()) << "the scene has no camera";
    }
    engine::Transform& T() { return cam->GetTransform(); }
    game::CameraController* cam = nullptr;
};

TEST_F(CameraZoom, ZoomSpeedTwoOverTenUnitsEndsWithASnapAtProgressPointNineNine) {
    cam->ZoomSpeed = 2;
    // Ten units make progress easy to read as distance: at progress 0.99 the camera is 10 * 0.01 =
    // 0.1 from the target, which is the snap distance.
    cam->MaxZoomIn = cam->InitPos + Vector3(0, 0, 10);
    const float dt = 0.005f;
    app.Step(dt);  // the zoom's first step uses this frame's time
    int calls = 0;
    cam->ZoomIn([&] { ++calls; });
    // Steps of 0.01 progress, the first in the calling frame: within 0.1 of the
    // target after 99 of them (0.495 s), then the snap and the callback.
    int steps = 1;
    // The extra 1e-4 absorbs float rounding right at the threshold, and the cap of 200 steps ends
    // the loop if the camera stops short.
    while (glm::distance(T().LocalPosition(), cam->MaxZoomIn) > 0.1f + 1e-4f && steps < 200) {
        EXPECT_EQ(calls, 0);
        app.Step(dt);
        ++steps;
    }
    EXPECT_NEAR(steps * dt, 0.495f, 1.01f * dt);
    // The snap may come a frame after the camera gets within range, so up to two more frames are
    // allowed.
    for (int i = 0; i < 2 && calls == 0; ++i) app.Step(dt);
    EXPECT_EQ(calls, 1);
    // Exact equality holds only because the end is a snap; interpolation alone would leave the
    // camera about 0.1 short.
    EXPECT_EQ(T().LocalPosition(), cam->MaxZoomIn);
    EXPECT_FALSE(cam->ZoomInCoroutine);
    EXPECT_FALSE(cam->ZoomOutCoroutine);
}

TEST_F(CameraZoom, WithinSnapDistanceCompletesInTheCallingFrame) {
    // 0.05 is inside the 0.1 snap distance. No frame is stepped after ZoomIn, so the callback must
    // have run before the call returned.
    cam->MaxZoomIn = T().LocalPosition() + Vector3(0.05f, 0, 0);
    int calls = 0;
    cam->ZoomIn([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(T().LocalPosition(), cam->MaxZoomIn);
    EXPECT_FALSE(cam->ZoomInCoroutine);
}

TEST_F(CameraZoom, SecondZoomInIsIgnoredAndZoomOutTakesOverMidway) {
    cam->ZoomSpeed = 2;
    int first = 0, second = 0, out = 0;
    cam->ZoomIn([&] { ++first; });
    cam->ZoomIn([&] { ++second; });
    // At speed 2 a zoom takes about 0.5 s, so 0.2 s is roughly 40% of the way. The two distance
    // checks below confirm that the camera is clear of both ends.
    Seconds(0.2f);
    const Vector3 midway = T().LocalPosition();
    EXPECT_GT(glm::distance(midway, cam->InitPos), 0.5f);
    EXPECT_GT(glm::distance(midway, cam->MaxZoomIn), 0.5f);

    // Closing the selector quickly: the zoom-in's callback never runs.
    cam->ZoomOut([&] { ++out; });
    EXPECT_FALSE(cam->ZoomInCoroutine);
    // Not an exact match, because a zoom takes its first step within the call that starts it.
    EXPECT_LT(glm::distance(T().LocalPosition(), midway), 0.2f)
        << "starts where the zoom-in stopped";
    Seconds(1.0f);
    EXPECT_EQ(T().LocalPosition(), cam->InitPos);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(out, 1);

    // A completed zoom-out must leave the controller ready for a new zoom-in. A count of 1 also
    // shows that the interrupted callback was not run late.
    cam->ZoomIn([&] { ++first; });
    Seconds(1.0f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(T().LocalPosition(), cam->MaxZoomIn);
}

TEST_F(CameraZoom, FinishLineMovesAndTiltsToTheFinishView) {
    StartStill();
    // Placed over the crowd at the origin, so the finish is met without the crowd having to run to
    // it.
    Box("Finish", {0, 1, 0}, {8, 2, 0.5f});
    app.Run(2);
    ASSERT_TRUE(gm->Finish);
    Seconds(0.6f);
    const Vector3 p = T().Position();
    EXPECT_NEAR(glm::distance(p, cam->FinishView), 0.0f, 1e-4f);
    const Vector3 e = T().EulerAngles();
    EXPECT_NEAR(e.x, 6.0f, 1e-2f);
    EXPECT_NEAR(e.y, 0.0f, 1e-2f);
}

// The model tweens, each on a bare object in a runtime of their own.
class ModelTweens : public ::testing::Test {
protected:
    ModelTweens() { engine::InstallEngineSystems(rt, {.threadedSceneLoads = false}); }
    // This body runs before the member rt is destroyed, so the shared manager drops its tweens
    // while their objects still exist. It also keeps them out of the next test.
    ~ModelTweens() override { engine::TweenManager::Default().Reset(); }
    engine::GameObject* Object(Vector3 scale = {1, 1, 1}) {
        engine::GameObject* go = engine::GameObject::Create("Model");
        go->GetTransform().SetLocalScale(scale);
        go->GetTransform().SetPosition({0, 1, 0});
        return go;
    }
    // Adding 0.5 rounds to the nearest frame count: a quotient of 24.99 would otherwise be cut to
    // 24 and end the wait one frame early.
    void Seconds(float s, float dt = 0.01f) { rt.RunFrames(static_cast<int>(s / dt + 0.5f), dt); }
    // The values are written before any frame runs, and the scales, heights and times expected by
    // the tests below derive from them.
    game::ChibiTweener* Tweener(engine::GameObject* go) {
        auto* t = go->AddComponent<game::ChibiTweener>();
        t->IdleScaleX = 1.1f;
        t->IdleScaleY = 0.8f;
        t->IdleDuration = 0.5f;
        t->squashScale = 0.7f;
        t->animationDuration = 0.25f;
        t->bounceHeight = 0.5f;
        return t;
    }
    engine::Runtime rt;
};

TEST_F(ModelTweens, ChibiTweenerIdlesAtOnceBetweenRestAndDeepPoint) {
    engine::GameObject* go = Object();
    Tweener(go);
    engine::Transform& t = go->GetTransform();
    Seconds(0.5f);  // one idle step: at the deep point
    EXPECT_NEAR(t.LocalScale().x, 1.1f, 1e-3f);
    EXPECT_NEAR(t.LocalScale().y, 0.8f, 1e-3f);
    Seconds(0.5f);
    EXPECT_NEAR(t.LocalScale().y, 1.0f, 1e-3f);
    float lowest = 1;
    // 200 frames of 0.01 s cover two full cycles of 0.5 s down and 0.5 s back, so overshoot on
    // either side would show.
    for (int i = 0; i < 200; ++i) {
        Seconds(0.01f);
        lowest = std::min(lowest, t.LocalScale().y);
        EXPECT_GE(t.LocalScale().y, 0.8f - 1e-3f);
        EXPECT_LE(t.LocalScale().y, 1.0f + 1e-3f);
    }
    EXPECT_NEAR(lowest, 0.8f, 1e-2f);
}

TEST_F(ModelTweens, RunningRestartsOnASecondCallAndStopRestoresTheModel) {
    // A rest scale other than 1 tells restoring the model's own scale apart from resetting it to
    // 1. The animated y values stay absolute: 0.7 at the top of the hop, not 1.4.
    engine::GameObject* go = Object({2, 2, 2});
    game::ChibiTweener* tw = Tweener(go);
    engine::Transform& t = go->GetTransform();
    Seconds(0.3f);
    tw->StartRunningAnimation();
    EXPECT_FALSE(tw->idleSequence.IsActive());
    EXPECT_EQ(t.LocalScale(), Vector3(2, 2, 2)) << "the idle loop's kill restores the scale";
    Seconds(0.25f);  // top of the hop
    // Rest height 1 plus bounceHeight 0.5, reached after one animationDuration of 0.25 s.
    EXPECT_NEAR(t.LocalPosition().y, 1.5f, 1e-3f);
    EXPECT_NEAR(t.LocalScale().y, 0.7f, 1e-3f);
    Seconds(0.1f);
    tw->StartRunningAnimation();  // from its beginning again
    Seconds(0.25f);
    // Without a restart the hop would be 0.6 s in, past its landing and low in the next one.
    // Reaching exactly 1.5 also shows that the new hop starts from rest height 1, not from where
    // the old one was cut off.
    EXPECT_NEAR(t.LocalPosition().y, 1.5f, 1e-3f);

    tw->StopAllTween();
    EXPECT_EQ(t.LocalScale(), Vector3(2, 2, 2));
    EXPECT_EQ(t.LocalPosition(), Vector3(0, 1, 0));
    // Waits longer than one animationDuration, so a tween that survived the stop would have moved
    // the scale.
    Seconds(0.3f);
    EXPECT_EQ(t.LocalScale(), Vector3(2, 2, 2));
    tw->StartIdleAnimation();
    Seconds(0.5f);
    EXPECT_NEAR(t.LocalScale().y, 0.8f, 1e-3f);
}

TEST_F(ModelTweens, PulsingFromScaleTwoSwingsBetweenTwoAndThree) {
    engine::GameObject* go = Object({2, 2, 2});
    go->AddComponent<game::PulsingTweener>();
    engine::Transform& t = go->GetTransform();
    rt.Frame(0.01f);  // Start
    // Together with the Start frame this makes 0.5 s, one swing from 2 up to 3.
    Seconds(0.49f);
    EXPECT_NEAR(t.LocalScale().x, 3.0f, 1e-3f);
    Seconds(0.5f);
    EXPECT_NEAR(t.LocalScale().x, 2.0f, 1e-3f);
    Seconds(0.5f);
    EXPECT_NEAR(t.LocalScale().z, 3.0f, 1e-3f);
}

TEST_F(ModelTweens, RotationSpinsAboutZAtItsSpeed) {
    engine::GameObject* go = Object();
    go->AddComponent<game::RotationTweener>()->speed = 90;
    engine::Transform& t = go->GetTransform();
    rt.Frame(0.01f);
    Seconds(1.0f);
    // The 1 degree tolerance covers the extra first frame, worth at most 90 * 0.01 = 0.9 degrees.
    EXPECT_NEAR(t.EulerAngles().z, 90.0f, 1.0f);
    Seconds(4.0f);  // past a whole turn: keeps going
    // Five seconds at 90 degrees per second is 450, which reads as 90 after one whole turn.
    EXPECT_NEAR(t.EulerAngles().z, 90.0f, 1.0f);
    Seconds(0.5f);
    EXPECT_NEAR(t.EulerAngles().z, 135.0f, 1.0f);
}

// The standalone steering: clamped to the road itself, whatever the run flags.
TEST_F(ModelTweens, RunnerControllerSteersWithinTheRoad) {
    engine::HeadlessApp app(rt, 1080, 1920, 0.01f);
    engine::GameObject* go = Object();
    auto* runner = go->AddComponent<game::RunnerController>();
    ASSERT_EQ(runner->swipeSensitivity, 2.0f);
    struct Case {
        float drag, x;
    };
    // At sensitivity 2 a full-width swipe is worth 8 units, so 135 of 1080 px gives 1.0 and -270
    // px gives -2.0. The full-width drags would give 8 and -8 and are held at the road's
    // half-width of 4.
    for (Case c : {Case{135, 1.0f}, Case{-270, -2.0f}, Case{1080, 4.0f}, Case{-1080, -4.0f}}) {
        // Steering adds to the current position, so each case starts again from the centre.
        go->GetTransform().SetLocalPosition({0, 1, 0});
        app.Drag({540, 500}, {540 + c.drag, 500}, 6);
        EXPECT_NEAR(go->GetTransform().LocalPosition().x, c.x, 1e-4f) << "drag " << c.drag;
        EXPECT_EQ(go->GetTransform().LocalPosition().y, 1.0f);
    }
}

TEST_F(CameraZoom, GameStartSwitchesTheCrowdModelToRunning) {
    game::ChibiTweener* model = gm->chibiTweener.Get();
    ASSERT_NE(model, nullptr) << "GameManager.chibiTweener is not set in the scene";
    EXPECT_TRUE(model->idleSequence.IsActive());
    gm->GameStart();
    EXPECT_TRUE(model->runningSequence.IsActive());
    EXPECT_FALSE(model->idleSequence.IsActive());
    // The model hangs under the crowd's own transform, so it moves along when the crowd is
    // steered.
    EXPECT_EQ(model->GetTransform().Parent(), &crowd->GetTransform());
}

}  // namespace
}  // namespace crowd_test
