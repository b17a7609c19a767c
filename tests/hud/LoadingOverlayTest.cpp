// The entry scene and the loading overlay: fade, bar, and the hold of the
// loaded "Game" scene for the app-open ad (at most a little over 5 s).
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "engine/core/Time.h"
#include "engine/sdk/SdkServices.h"
#include "engine/sdk/SimulatedServices.h"
#include "game/loading/LoadingSceneController.h"

using namespace hud_test;
using game::LoadingSceneController;

namespace {

class Loading : public HudScene {
protected:
    // The hook below decides when the ad is ready; a real ad loading on the
    // wall clock would show as the first start's ad whenever the machine is
    // slow enough for it to arrive inside the hold. On a clock nobody moves
    // it never does.
    Loading() {
        engine::SdkServices::Install(
            engine::SimulatedServices::Make({}, engine::SimScheduler::Mode::Manual).Services());
    }
    ~Loading() override { LoadingSceneController::appOpenAdReady = nullptr; }

    bool InGame() {
        return rt.Scenes().ActiveScene() && rt.Scenes().ActiveScene()->Name() == "Game";
    }

    // Frames from the bar reaching 0.9 until "Game" is active; the ad turns
    // ready `readyAfter` frames after that (-1: never).
    int HoldFrames(int readyAfter, float timeScale) {
        int frame = 0, reached = -1;
        LoadingSceneController::appOpenAdReady = [&] {
            return readyAfter >= 0 && reached >= 0 && frame - reached >= readyAfter;
        };
        EXPECT_TRUE(rt.Scenes().LoadSceneNow("Entry"));
        engine::Time::SetTimeScale(timeScale);
        for (; frame < 600 && !InGame(); ++frame) {
            app.Step();
            LoadingSceneController* overlay = LoadingSceneController::Instance();
            if (reached < 0 && overlay->progressBar && overlay->progressBar->FillAmount() >= 0.9f)
                reached = frame;
        }
        return reached < 0 ? -1 : frame - reached;
    }
};

TEST_F(Loading, HoldsForTheAdOrFiveSeconds) {
    struct Case {
        int readyAfter;  // frames after the load reached 0.9
        float timeScale;
        int hold;  // frames
    } cases[] = {
        {0, 1.0f, 60},     // ready before the scene: the bar's one second
        {30, 1.0f, 60},    // ready while the bar still runs: waits for the bar
        {120, 1.0f, 120},  // ready late: at once
        {-1, 1.0f, 301},   // never: the first frame past 5 s
        {-1, 0.0f, 301},   // a paused game does not stop the overlay
        {30, 0.0f, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "ready after " << c.readyAfter << ", time scale " << c.timeScale);
        const int hold = HoldFrames(c.readyAfter, c.timeScale);
        EXPECT_NEAR(hold, c.hold, 2);
        engine::Time::SetTimeScale(1.0f);
        LoadingSceneController* overlay = LoadingSceneController::Instance();
        EXPECT_FLOAT_EQ(overlay->progressBar->FillAmount(), 1.0f);
        app.Run(30);  // the fade-out
        EXPECT_FALSE(overlay->GetGameObject().ActiveSelf());
        EXPECT_EQ(LoadingSceneController::Instance(), overlay) << "one overlay, reused";
        EXPECT_EQ(rt.FindObjectsOfType<LoadingSceneController>(true).size(), 1u);
    }
}

TEST_F(Loading, FadesInOverAThirdOfASecondBeforeLoading) {
    LoadingSceneController::appOpenAdReady = [] { return true; };
    ASSERT_TRUE(rt.Scenes().LoadSceneNow("Entry"));
    app.Step();
    LoadingSceneController* overlay = LoadingSceneController::Instance();
    ASSERT_TRUE(overlay->canvasGroup);
    EXPECT_TRUE(overlay->GetGameObject().ActiveSelf());
    EXPECT_EQ(overlay->loadSceneName, "Game");
    app.Run(10);
    EXPECT_GT(overlay->canvasGroup->alpha, 0.2f);
    EXPECT_LT(overlay->canvasGroup->alpha, 1.0f);
    app.Run(12);
    EXPECT_FLOAT_EQ(overlay->canvasGroup->alpha, 1.0f);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(Loading, AnUnknownSceneIsReportedAndTheOverlayGoes) {
    LoadingSceneController* overlay = LoadingSceneController::Instance();
    overlay->LoadScene("NoSuchScene");
    app.Run(90);
    EXPECT_FALSE(overlay->GetGameObject().ActiveSelf());
    EXPECT_FALSE(log.Errors().empty());
}

}  // namespace
