// What the player sees of a run on the real track: the drag hint of a
// first run and its guiding first gate pair, the progress bar, the ramp's
// clear target, the failed-finish reason and the coin counter.
#include <string>

#include "engine/ui/Graphic.h"
#include "game/core/KeyStore.h"
#include "game/crowd/Chibi.h"
#include "game/track/Gate.h"
#include "game/ui/RunHud.h"
#include "game/ui/UIManager.h"
#include "tests/crowd/CrowdFixture.h"

namespace crowd_test {
namespace {

class RunFeedback : public CrowdScene {
protected:
    game::RunHud* Hud() { return game::RunHud::Current(); }
    // Runs until pred() or the run's end; false when the run ended first.
    template <class P>
    bool RunUntil(P pred, int frames = 60 * 90) {
        engine::Ref<game::GameManager> g(game::GameManager::Instance());
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            app.Step();
            if (!g) return false;
        }
        return pred();
    }
};

TEST_F(RunFeedback, TheDragHintShowsUntilTheFirstDragAndNeverAgain) {
    Load(/*withTrack=*/true);
    ASSERT_NE(Hud(), nullptr);
    gm->GameStart();
    app.Run(30);
    EXPECT_TRUE(Hud()->DragHintShown());
    app.PointerDown({540, 900});
    app.Run(10);
    EXPECT_TRUE(Hud()->DragHintShown()) << "a press alone is no drag";
    app.Drag({540, 900}, {700, 900}, 10);
    app.Step();
    EXPECT_FALSE(Hud()->DragHintShown());
    EXPECT_TRUE(store.GetBool(KeyStore::DragTutorialDoneKey, false));

    // The next attempt loads the scene again: no hint.
    ASSERT_TRUE(rt.Scenes().LoadSceneNow("Game"));
    app.Step();
    game::GameManager::Instance()->GameStart();
    app.Run(30);
    EXPECT_FALSE(game::RunHud::Current()->DragHintShown());
}

TEST_F(RunFeedback, DoingNothingOnAFirstRunTakesTheFirstPairsAddingGate) {
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        engine::Random::Seed(seed);
        ASSERT_TRUE(rt.Scenes().LoadSceneNow("Game"));
        app.Step();
        game::ChibiManager* c = game::ChibiManager::Instance();
        game::GameManager::Instance()->GameStart();
        engine::Ref<game::ChibiManager> cref(c);
        // No input at all: the single unit meets the first pair's adding gate.
        ASSERT_TRUE(RunUntil([&] { return cref && cref->ChibiCount.Value() > 1; }, 60 * 6))
            << "seed " << seed << ": the first gate pair was not passed";
        EXPECT_GE(cref->ChibiCount.Value(), 1 + game::Gate::kAddMin) << "seed " << seed;
    }
}

TEST_F(RunFeedback, ProgressRampTargetCoinsAndTheFailedFinishReason) {
    store.SetInt(KeyStore::TeamSizeKey, 30);
    store.SetBool(KeyStore::DragTutorialDoneKey, true);
    Load(/*withTrack=*/true);
    engine::Ref<game::GameManager> g(gm);
    game::RunHud* hud = Hud();
    gm->GameStart();
    crowd->CreateChibi(150);  // enough to reach the finish line without steering
    app.Step();
    EXPECT_NEAR(hud->Progress(), 0, 0.03f) << "at the start";
    EXPECT_GT(hud->FinishAt(), 0.5f);
    EXPECT_LT(hud->FinishAt(), 1.0f);

    // Coins picked up show on the counter at once, banked ones included.
    game::UIManager* ui = game::UIManager::Instance();
    int coinsSeen = 0;
    ASSERT_TRUE(RunUntil([&] {
        if (g->TempCoin > coinsSeen) {
            coinsSeen = g->TempCoin;
            EXPECT_EQ(ui->coin->text, std::to_string(g->Coin + g->TempCoin));
        }
        return g->Finish;
    })) << "the run ended before the finish line";
    EXPECT_NEAR(hud->Progress(), hud->FinishAt(), 0.03f) << "at the finish line";
    EXPECT_EQ(hud->RampNeeds(), game::RunHud::ClearTarget());
    EXPECT_EQ(game::RunHud::ClearTarget(), 60);

    // Only ten go on: the ramp's target counts down by the units that arrive.
    game::ChibiManager* c = game::ChibiManager::Instance();
    std::vector<game::Chibi*> units;
    for (engine::Transform* t : c->chibiParent->Children())
        if (auto* u = t->GetGameObject().GetComponent<game::Chibi>()) units.push_back(u);
    for (size_t i = 10; i < units.size(); ++i) units[i]->killChibi();
    app.Step();
    ASSERT_EQ(c->ChibiCount.Value(), 10);
    int last = hud->RampNeeds(), downs = 0;
    float atFirstJump = -1, fillAtFirstJump = -1;
    ASSERT_TRUE(RunUntil([&] {
        if (atFirstJump < 0 && hud->ArrivedAtRamp() > 0) {
            atFirstJump = hud->Progress();
            fillAtFirstJump = hud->progressFill->FillAmount();
        }
        int now = game::RunHud::Current() ? game::RunHud::Current()->RampNeeds() : last;
        EXPECT_LE(now, last) << "the target only counts down";
        downs += now < last ? 1 : 0;
        last = now;
        return game::RunHud::Current() && !game::RunHud::Current()->FailReason().empty();
    })) << "no failed-finish reason came";
    EXPECT_GE(downs, 2) << "the target counted down as units arrived";
    // The bar is full when the first unit jumps off the ramp, and its fill shows it.
    EXPECT_NEAR(atFirstJump, 1.0f, 0.03f) << "at the ramp";
    EXPECT_FLOAT_EQ(fillAtFirstJump, atFirstJump);
    EXPECT_EQ(hud->RampNeeds(), 60 - hud->ArrivedAtRamp());
    EXPECT_GT(hud->ArrivedAtRamp(), 0);
    EXPECT_EQ(hud->FailReason(), "Need 60 at the ramp");
}

}  // namespace
}  // namespace crowd_test
