// The end of a stage on the real scene: the units at the ramp grade the card,
// and the panels that follow are worked through their own buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HudFixture.h"
#include "engine/data/Resources.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/save/SqliteStore.h"
#include "engine/tween/Tweens.h"
#include "game/collection/CardGrade.h"
#include "game/core/KeyStore.h"
#include "game/session/StageEndSave.h"
#include "game/ui/RewardAnimation.h"
#include "tests/save/FaultyVfs.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

using namespace hud_test;

namespace {

const std::string kPanels = "GameCanvas/SafeArea/";

class StageEnd : public HudScene {
protected:
    // Starts the run with the scene's start control, then brings `units` past
    // the finish line to the ramp, where the first unit off it starts the grading.
    void PlayToRamp(int units) {
        Load();
        if (gm->Stage % 3 == 0) {
            // Every third stage opens with the bonus offer over the menu.
            ASSERT_TRUE(Shown(kPanels + "BonusChibiPanel"));
            RunSeconds(1.6f);
            Press(ui->bonusChibiNoThanksButton);
            ASSERT_FALSE(Shown(kPanels + "BonusChibiPanel"));
        }
        Press(Find(kPanels + "MainMenu/StartButton"));
        ASSERT_TRUE(gm->State);
        gm->Finish = true;
        crowd->CreateChibi(units);
        crowd->CardAnimation();
        crowd->CardAnimation();  // the next units off the ramp change nothing
    }
    std::string GradeKey(int stage, game::CardGrade grade) {
        return gm->GetCardData(stage - 1).GetCardSprite(grade)->AssetName();
    }
    std::vector<bool> Collected(int stage) {
        std::vector<bool> out;
        for (int g = 0; g < 4; ++g)
            out.push_back(store.GetBool(GradeKey(stage, static_cast<game::CardGrade>(g))));
        return out;
    }
    bool CardView() { return Shown(kPanels + "CompletedPanel/Completed_Illustration"); }
    bool CharacterView() { return Shown(kPanels + "CompletedPanel/Completed_Chibi"); }
};

TEST_F(StageEnd, UnitsAtTheRampDecideGradesAndAdvance) {
    struct Case {
        int units;
        std::vector<bool> grades;
        bool advanced;
        int left;
    } cases[] = {
        {19, {true, false, false, false}, false, 19},
        {50, {true, true, false, false}, false, 30},
        {60, {true, true, true, false}, true, 0},
        {320, {true, true, true, true}, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        store.SetInt(KeyStore::StageKey, 9);
        PlayToRamp(c.units);
        RunSeconds(6.0f);
        EXPECT_EQ(Collected(9), c.grades);
        EXPECT_EQ(crowd->ChibiCount.Value(), c.left);
        EXPECT_TRUE(Shown(kPanels + "CompletedPanel"));
        EXPECT_FALSE(Shown(kPanels + "PremiumPanel"));
        EXPECT_EQ(store.GetInt(KeyStore::StageKey), c.advanced ? 10 : 9);
        if (c.advanced) {
            // The card view first, with the stage just played.
            EXPECT_TRUE(CardView());
            EXPECT_FALSE(CharacterView());
            EXPECT_EQ(ui->LevelInfo->text, "STAGE : 09");
            EXPECT_EQ(ui->completedIllustation->sprite,
                      gm->GetCardData(8).GetCardSprite(
                          static_cast<game::CardGrade>(c.units > 300 ? 3 : 2)));
        } else {
            EXPECT_FALSE(CardView());
            EXPECT_TRUE(CharacterView());
        }
        for (int g = 0; g < 4; ++g)
            store.SetBool(GradeKey(9, static_cast<game::CardGrade>(g)), false);
    }
}

TEST_F(StageEnd, SeventyUnitsGetThePremiumOfferFirst) {
    PlayToRamp(70);
    RunSeconds(4.6f);  // Middle, High, the short attempt at Premium and the pause
    EXPECT_TRUE(Shown(kPanels + "PremiumPanel"));
    EXPECT_FALSE(Shown(kPanels + "CompletedPanel"));
    EXPECT_FALSE(store.HasKey(KeyStore::StageKey));
    EXPECT_EQ(crowd->ChibiCount.Value(), 10);
    // Reached, and saved with the stage end as one batch, not before it.
    EXPECT_EQ(game::StageEndSave::Collected().size(), 3u);
    EXPECT_EQ(Collected(1), (std::vector<bool>{false, false, false, false}));

    Press(ui->premiumNoThanksButton);
    EXPECT_FALSE(Shown(kPanels + "PremiumPanel"));
    RunSeconds(1.5f);  // the card flight
    EXPECT_TRUE(CardView());
    EXPECT_EQ(store.GetInt(KeyStore::StageKey), 2);
    EXPECT_EQ(Collected(1), (std::vector<bool>{true, true, true, false}))
        << "declining does not give the premium card";
}

// A scene without the premium offer: the grading that stops at High goes on
// to the card flight at once, and the stage is cleared and saved as ever.
TEST_F(StageEnd, WithoutThePremiumPanelTheCardFlightFollowsAtOnce) {
    engine::GameObject* canvas = engine::Resources::Load("GameCanvas");
    ASSERT_NE(canvas, nullptr);
    auto* uiTemplate = canvas->GetComponent<game::UIManager>();
    ASSERT_NE(uiTemplate, nullptr);
    uiTemplate->premiumPanel = {};
    PlayToRamp(70);
    RunSeconds(6.5f);  // Middle, High, the short attempt at Premium, the pause, the flight
    EXPECT_FALSE(Shown(kPanels + "PremiumPanel"));
    EXPECT_TRUE(CardView());
    EXPECT_EQ(ui->LevelInfo->text, "STAGE : 01");
    EXPECT_EQ(store.GetInt(KeyStore::StageKey), 2);
    EXPECT_EQ(Collected(1), (std::vector<bool>{true, true, true, false}));
    EXPECT_FALSE(log.Errors().empty()) << "the missing panel is logged";
}

TEST_F(StageEnd, ClearedStageLeadsThroughBothViewsToTheNextStage) {
    store.SetFloat(KeyStore::FillAmountKey, 0.5f);
    PlayToRamp(60);
    gm->WallCount = 10;
    gm->TempCoin = 12;
    RunSeconds(5.0f);
    ASSERT_TRUE(CardView());
    // Saved with the stage: a player who leaves at the card view keeps them.
    EXPECT_EQ(store.GetInt(KeyStore::CoinKey), 12);
    EXPECT_NEAR(store.GetFloat(KeyStore::FillAmountKey), 0.65f, 1e-5f);
    Press(ui->nextLevelButton_Illustration);
    EXPECT_TRUE(CharacterView());
    EXPECT_EQ(ui->UnLockedText->text, "65.0%");
    // One frame into the 0.7 s bar, which starts from the old progress.
    EXPECT_NEAR(ui->newChibiImage->FillAmount(), 0.5f, 0.02f);
    // Banked once, not again by the continue button.
    EXPECT_EQ(store.GetInt(KeyStore::CoinKey), 12);
    EXPECT_NEAR(store.GetFloat(KeyStore::FillAmountKey), 0.65f, 1e-5f);
    EXPECT_EQ(ui->coin->text, "12");
    RunSeconds(0.8f);
    EXPECT_NEAR(ui->newChibiImage->FillAmount(), 0.65f, 1e-5f);
    ASSERT_TRUE(ui->nextLevelButton_Chibi->GetGameObject().ActiveSelf());
    Press(ui->nextLevelButton_Chibi);
    app.Step();
    Bind();
    EXPECT_EQ(gm->Stage, 2);
    EXPECT_EQ(ui->stageText->text, "Stage : 02");
    EXPECT_TRUE(Shown(kPanels + "MainMenu"));
}

TEST_F(StageEnd, DiedPanelReplaysTheSameStage) {
    store.SetInt(KeyStore::StageKey, 4);
    Load();
    Press(Find(kPanels + "MainMenu/StartButton"));
    crowd->CreateChibi(0);  // the last unit dies before the finish
    EXPECT_TRUE(Shown(kPanels + "DiedPanel"));
    EXPECT_FALSE(gm->State);
    game::GameManager* before = gm;
    Press(Find(kPanels + "DiedPanel/RetryButton"));
    app.Step();
    Bind();
    EXPECT_NE(gm, before);
    EXPECT_EQ(gm->Stage, 4);
    EXPECT_EQ(store.GetInt(KeyStore::StageKey), 4);
    EXPECT_FALSE(Shown(kPanels + "DiedPanel"));
    EXPECT_TRUE(Shown(kPanels + "MainMenu"));
}

// A damaged save can leave the team at 0: the run ends at the start control's
// press, by the count rule, instead of driving an empty crowd down the road.
TEST_F(StageEnd, ARunWithNoUnitsEndsOnTheDiedPanelAtOnce) {
    // A damaged save's team of 0 is mended to 1 when it is read...
    store.SetInt(KeyStore::TeamSizeKey, 0);
    Load();
    ASSERT_EQ(crowd->ChibiCount.Value(), 1);
    // ...so the crowd is emptied at the start press instead.
    Press(Find(kPanels + "MainMenu/StartButton"));
    crowd->CreateChibi(0);
    app.Step();
    ASSERT_EQ(crowd->ChibiCount.Value(), 0);
    // Nobody to keep inside the road: the steering bounds are the road's own.
    EXPECT_EQ(crowd->minChibiX, 0.0f);
    EXPECT_EQ(crowd->maxChibiX, 0.0f);
    EXPECT_TRUE(app.RunUntil([&] { return Shown(kPanels + "DiedPanel"); }, 3 * 60))
        << "no panel within 3 s of the start";
    EXPECT_FALSE(gm->State);
    EXPECT_FALSE(crowd->Attack);
    Press(Find(kPanels + "DiedPanel/RetryButton"));
    app.Step();
    Bind();
    EXPECT_TRUE(Shown(kPanels + "MainMenu"));
}

// A crowd whose unit template is missing makes no units: its run starts with
// nobody and no change of count, and still ends on the died panel at once.
TEST_F(StageEnd, ARunThatStartsWithAnEmptyCrowdEndsOnTheDiedPanel) {
    engine::GameObject* crowdTemplate = engine::Resources::Load("Crowd");
    ASSERT_NE(crowdTemplate, nullptr);
    crowdTemplate->GetComponent<game::ChibiManager>()->chibiPrefab = {};
    Load();
    ASSERT_EQ(crowd->LiveChibiCount(), 0);
    ASSERT_EQ(crowd->ChibiCount.Value(), 0);
    EXPECT_FALSE(log.Errors().empty()) << "the missing template is logged";
    app.Run(30);
    EXPECT_FALSE(Shown(kPanels + "DiedPanel")) << "no run yet";
    Press(Find(kPanels + "MainMenu/StartButton"));
    app.Step();
    EXPECT_TRUE(app.RunUntil([&] { return Shown(kPanels + "DiedPanel"); }, 3 * 60))
        << "no panel within 3 s of the start";
    EXPECT_FALSE(gm->State);
    Press(Find(kPanels + "DiedPanel/RetryButton"));
    app.Step();
    app.Step();
    Bind();
    EXPECT_TRUE(Shown(kPanels + "MainMenu"));
}

TEST_F(StageEnd, TwoCharacterChangesInAPunchRestoreTheCrowdScale) {
    Load();
    engine::Transform* parent = crowd->chibiParent.Get();
    engine::tween::Kill(parent);  // the idle bounce would move the scale on afterwards
    const engine::Vector3 s0 = parent->LocalScale();
    auto sprite = crowd->chibiTable->ChibiDatas()[2].Sprite;
    crowd->ChangeRunner(sprite, true);
    app.Run(6);  // 0.1 s into the punch
    EXPECT_NE(parent->LocalScale(), s0);
    crowd->ChangeRunner(sprite, true);
    EXPECT_EQ(parent->LocalScale(), s0) << "the first punch's kill puts the scale back";
    app.Run(30);
    EXPECT_EQ(parent->LocalScale(), s0);
    for (engine::Transform* unit : parent->Children())
        EXPECT_EQ(
            unit->GetGameObject().GetComponentInChildren<engine::SpriteRenderer>(true)->sprite,
            sprite);
    EXPECT_EQ(crowd->chibiPrefab->GetComponentInChildren<engine::SpriteRenderer>(true)->sprite,
              sprite);
}

TEST_F(StageEnd, BankingPlaysTheCoinEffectAndPutsEveryPictureBack) {
    Load();
    auto* fx = Find(kPanels + "CoinReward")->GetComponent<game::RewardAnimation>();
    ASSERT_NE(fx, nullptr);
    engine::Transform& pile = fx->pileOfCoins->GetTransform();
    ASSERT_EQ(fx->coinsAmount, static_cast<int>(pile.ChildCount())) << "0 takes the child count";
    std::vector<engine::Vector2> start;
    for (engine::Transform* c : pile.Children())
        start.push_back(c->GetGameObject().GetComponent<engine::RectTransform>()->anchoredPosition);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 0) {
            Press(Find(kPanels + "MainMenu/StartButton"));
            gm->Finish = true;
            gm->TempCoin = 7;
            crowd->CreateChibi(5);
            crowd->CardAnimation();
            RunSeconds(1.1f);  // the short attempt ends; the coins are banked
            ASSERT_TRUE(CharacterView());
        } else {
            fx->CountCoins();
        }
        RunSeconds(1.0f);
        int moved = 0;
        for (size_t k = 0; k < start.size(); ++k)
            moved += pile.GetChild(k)
                         ->GetGameObject()
                         .GetComponent<engine::RectTransform>()
                         ->anchoredPosition != start[k];
        EXPECT_EQ(moved, static_cast<int>(start.size()));
        RunSeconds(1.2f);  // the last one is done at 0.05 x 9 + 1.6 s
        for (size_t k = 0; k < start.size(); ++k) {
            engine::Transform* c = pile.GetChild(k);
            EXPECT_EQ(c->GetGameObject().GetComponent<engine::RectTransform>()->anchoredPosition,
                      start[k])
                << k;
            EXPECT_EQ(c->LocalScale().x, 0.0f) << k;
        }
    }
    EXPECT_EQ(ui->coin->text, "7");
}

}  // namespace

namespace {

// A value straight from the file, through a connection of its own.
std::string OnFile(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    std::string value = "<none>";
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

}  // namespace

TEST_F(StageEnd, AFullDiskAtTheStageEndShowsTheNoticeAndLosesNothing) {
    save_test::FaultyVfs vfs;
    std::string folder = (std::filesystem::temp_directory_path() / "full-disk-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/save.db";
    {
        engine::OpenResult opened = engine::SqliteStore::Open(path);
        ASSERT_TRUE(opened.store) << opened.message;
        ASSERT_TRUE(opened.store->SetBool(game::StartTutorial::kDoneKey, true));
        game::PlayerPrefs::SetStore(opened.store.get());
        game::PlayerPrefs::SetClock([this] { return rt.TimeData().unscaledTime; });
        game::SaveRetries retries(rt);
        const std::string notice = "GameCanvas/SaveNotice/Notice";

        PlayToRamp(60);
        EXPECT_FALSE(Shown(notice));
        gm->WallCount = 10;
        gm->TempCoin = 40;
        vfs.SetFull(true);
        RunSeconds(6.0f);  // grading, flight, the stage end and its quick retries
        ASSERT_TRUE(CardView());
        EXPECT_GT(vfs.Refused(), 5) << "the stage end was tried again";
        EXPECT_TRUE(game::PlayerPrefs::GaveUp());
        EXPECT_TRUE(Shown(notice));
        EXPECT_EQ(Find(notice + "/Message")->GetComponent<engine::Text>()->text,
                  "Progress could not be saved");
        // The game goes on from what it set; the file has none of the stage end.
        EXPECT_EQ(gm->Stage, 2);
        EXPECT_EQ(gm->Coin, 40);
        EXPECT_EQ(OnFile(path, KeyStore::StageKey), "<none>");
        EXPECT_EQ(OnFile(path, KeyStore::CoinKey), "<none>");
        EXPECT_EQ(OnFile(path, GradeKey(1, game::CardGrade::Low)), "<none>");

        vfs.SetFull(false);
        RunSeconds(2.1f);  // the slow retry
        EXPECT_FALSE(game::PlayerPrefs::Unsaved());
        EXPECT_FALSE(Shown(notice));
        EXPECT_EQ(OnFile(path, KeyStore::StageKey), "2");
        EXPECT_EQ(OnFile(path, KeyStore::CoinKey), "40");
        EXPECT_NEAR(std::stod(OnFile(path, KeyStore::FillAmountKey)), 0.15, 1e-6);
        for (game::CardGrade g :
             {game::CardGrade::Low, game::CardGrade::Middle, game::CardGrade::High})
            EXPECT_EQ(OnFile(path, GradeKey(1, g)), "1");

        // The next scene starts from them.
        Press(ui->nextLevelButton_Illustration);
        RunSeconds(0.8f);
        Press(ui->nextLevelButton_Chibi);
        app.Step();
        Bind();
        EXPECT_EQ(gm->Stage, 2);
        EXPECT_EQ(gm->Coin, 40);
        game::PlayerPrefs::SetClock(nullptr);
        game::PlayerPrefs::SetStore(&store);
    }
    std::filesystem::remove_all(folder);
}
