// The shipped "Game" scene with the executable's set-up: the session objects
// are wired, the review invitation, offline pause, analytics and the reload.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SessionFixture.h"
#include "apps/GameSystems.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/sdk/SimAnalyticsSdk.h"
#include "game/core/KeyStore.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

using game::GameManager;

namespace {

// Loads the shipped "Game" scene into the fixture's runtime and checks it from outside, through
// the live GameManager, the object tree, the in-memory store and the captured log. Conditions such
// as a saved stage, forced offline or a failing analytics status are set before Load(), so the
// scene starts up under them. Frames then run only when a test calls app.Step() or app.Run(),
// which makes frame counts part of what is checked.
class GameScene : public session_test::SessionFixture {
protected:
    // The offline flag is static and outlives the test, so it is cleared here even when an ASSERT
    // leaves the test early; otherwise later tests would start offline.
    ~GameScene() override { engine::Platform::SetForcedOffline(false); }
    // Use as ASSERT_TRUE(Load()): nothing else in a test makes sense without the scene.
    ::testing::AssertionResult Load() {
        if (rt.Scenes().LoadSceneNow("Game")) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << ::testing::PrintToString(log.Errors());
    }
    // A root by name, or "Root/Child/..." below it.
    engine::GameObject* Find(const std::string& path) {
        // "ReviewPanel/Invitation" splits into the root "ReviewPanel" and the path "Invitation"
        // below it. A missing root or child gives null.
        const size_t slash = path.find('/');
        engine::GameObject* root = rt.Scenes().ActiveScene()->Find(path.substr(0, slash), true);
        if (!root || slash == std::string::npos) return root;
        engine::Transform* t = root->GetTransform().Find(path.substr(slash + 1));
        return t ? &t->GetGameObject() : nullptr;
    }
    // Polls for up to 300 x 10 ms, about 3 seconds of real time. No frame is stepped meanwhile, so
    // the line has to come from work that does not need the frame loop. The last look catches a
    // line logged during the final sleep.
    bool WaitForLine(const char* text) {
        for (int i = 0; i < 300 && !log.Contains(text); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return log.Contains(text);
    }

    // Both members refer to rt in the base class, which is built before them and destroyed after
    // them.
    app::GameSystems systems{rt};
    engine::HeadlessApp app{rt};
};

TEST_F(GameScene, LoadsWiredAndOnline) {
    ASSERT_TRUE(Load());
    app.Run(3);
    GameManager* gm = GameManager::Instance();
    EXPECT_FALSE(gm->GetGameObject().Hidden());  // the scene's own, not a stand-in
    ASSERT_TRUE(gm->Road);
    EXPECT_EQ(gm->Road.Get(), &Find("Road")->GetTransform());
    ASSERT_TRUE(gm->cardTable);
    EXPECT_GE(gm->GetCardDataCount(), 20);
    // An index past the end gives the last card. Comparing addresses also shows that the card in
    // the table itself is returned, not a copy.
    EXPECT_EQ(&gm->GetCardData(1000), &gm->cardTable->CardList().back());
    EXPECT_TRUE(gm->cameraController);
    EXPECT_TRUE(gm->chibiTweener);
    EXPECT_TRUE(gm->isConnected);
    EXPECT_FALSE(Find("ConnectionAlert")->ActiveSelf());
    EXPECT_FALSE(Find("ReviewPanel/Invitation")->ActiveSelf());  // stage 1
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(GameScene, SavedCoinsAreOnTheLabelFromTheFirstFrame) {
    store.SetInt(KeyStore::CoinKey, 250);
    ASSERT_TRUE(Load());
    app.Step();
    engine::Text* label = game::UIManager::Instance()->coin.Get();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "250");
}

TEST_F(GameScene, StageThreeShowsTheInvitationOnceAcrossTheReload) {
    store.SetInt(KeyStore::StageKey, 3);
    ASSERT_TRUE(Load());
    app.Step();
    EXPECT_TRUE(Find("ReviewPanel/Invitation")->ActiveSelf());
    // The key is the stage number followed by "isReview". This flag in the store is what survives
    // the reload below, where the stage is still 3 but the invitation must stay hidden.
    EXPECT_TRUE(store.GetBool("3isReview"));

    GameManager* gm = GameManager::Instance();
    gm->GameStart();
    app.Run(30);
    EXPECT_LT(Find("Road")->GetTransform().Position().z, -3.0f);
    gm->ReStart();
    app.Step();  // reloaded at the end of that frame
    app.Step();
    // Fetched again because the reload replaces the scene's objects; the old pointer serves only
    // for the comparison.
    GameManager* next = GameManager::Instance();
    EXPECT_NE(next, gm);
    EXPECT_EQ(next->Stage, 3);
    EXPECT_FALSE(next->State);
    EXPECT_EQ(Find("Road")->GetTransform().Position().z, 0.0f);
    EXPECT_FALSE(Find("ReviewPanel/Invitation")->ActiveSelf());
}

TEST_F(GameScene, GameStartRunsTheCrowdModelAndFinishViewTurnsTheCamera) {
    ASSERT_TRUE(Load());
    app.Step();
    GameManager* gm = GameManager::Instance();
    EXPECT_FALSE(gm->chibiTweener->runningSequence.IsActive());
    gm->GameStart();
    EXPECT_TRUE(gm->chibiTweener->runningSequence.IsActive());

    engine::Transform& camera = gm->cameraController->GetTransform();
    // A copy, while camera is a reference that follows the live transform, so the two can be
    // compared after the run.
    engine::Vector3 before = camera.Position();
    gm->FinishView();
    EXPECT_EQ(gm->Speed, 15);
    app.Run(120);
    EXPECT_GT(glm::length(camera.Position() - before), 0.01f);
}

TEST_F(GameScene, OfflineShowsTheAlertAndFreezesTime) {
    engine::Platform::SetForcedOffline(true);
    ASSERT_TRUE(Load());
    // The run is started on purpose: without it the road would stand still anyway, and its zero
    // position would prove nothing about frozen time.
    GameManager::Instance()->GameStart();
    app.Run(20);
    EXPECT_TRUE(Find("ConnectionAlert")->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(Find("Road")->GetTransform().Position().z, 0.0f);
    // Coming back online needs no reload: within two frames the alert hides and the road moves on,
    // in the run started while offline.
    engine::Platform::SetForcedOffline(false);
    app.Run(2);
    EXPECT_FALSE(Find("ConnectionAlert")->ActiveSelf());
    EXPECT_LT(Find("Road")->GetTransform().Position().z, 0.0f);
}

TEST_F(GameScene, AnalyticsCheckLogsItsOutcome) {
    ASSERT_TRUE(Load());
    ASSERT_TRUE(WaitForLine("Analytics initialised"));
    app.Step();
    EXPECT_TRUE(GameManager::Instance()->app);
}

TEST_F(GameScene, AFailedAnalyticsCheckOnlyLogs) {
    engine::SimAnalyticsSettings failing;
    // Set before Load(), so the check made by the scene already meets the failing status.
    failing.status = 3;
    systems.Services().analytics->SetSettings(failing);
    ASSERT_TRUE(Load());
    ASSERT_TRUE(WaitForLine("Analytics not initialised"));
    EXPECT_TRUE(log.Contains("Analytics dependency check failed with status 3"));
    // Gives the manager frames in which it could still set app, so the check below is not merely
    // too early.
    app.Run(2);
    EXPECT_FALSE(GameManager::Instance()->app);
    // The error comes before the information line.
    auto lines = log.Lines();
    int errorAt = -1, infoAt = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].text.find("failed with status 3") != std::string::npos) errorAt = i;
        if (lines[i].text == "Analytics not initialised") infoAt = i;
    }
    EXPECT_EQ(lines[static_cast<size_t>(errorAt)].level, engine::LogLevel::Error);
    EXPECT_LT(errorAt, infoAt);
}

}  // namespace
