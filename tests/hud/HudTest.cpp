// The main menu on the real scene: labels and formats, the upgrade rows'
// affordability and "MAX", the notification timing, the first-launch pointer.
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "engine/tween/TweenManager.h"
#include "game/core/KeyStore.h"
#include "game/ui/attentionToTarget.h"

using namespace hud_test;

namespace {

const char* kMenu = "GameCanvas/SafeArea/MainMenu";

TEST_F(HudScene, StageLabelHasAtLeastTwoDigits) {
    for (auto [stage, text] :
         {std::pair{1, "Stage : 01"}, {12, "Stage : 12"}, {123, "Stage : 123"}}) {
        store.SetInt(KeyStore::StageKey, stage);
        Load();
        EXPECT_EQ(ui->stageText->text, text);
        rt.Scenes().LoadScene("Game");
        app.Step();
    }
    EXPECT_EQ(game::UIManager::TwoDigits(9), "09");
}

TEST_F(HudScene, NewPlayerSeesLevelOneAndFirstPricesWithPanelsClosed) {
    Load();
    EXPECT_EQ(ui->coin->text, "0");
    EXPECT_EQ(ui->teamSizeLevelText->text, "LEVEL : 1");
    EXPECT_EQ(ui->incomeLevelText->text, "LEVEL : 1");
    EXPECT_EQ(ui->teamSizeUpgradeCostText->text, "3");
    EXPECT_EQ(ui->incomeUpgradeCostText->text, "2");
    EXPECT_TRUE(Shown(kMenu));
    for (const char* panel : {"DiedPanel", "CompletedPanel", "IllustrationPanel",
                              "ChibiSelectPanel", "BonusChibiPanel", "PremiumPanel"})
        EXPECT_FALSE(Shown(std::string("GameCanvas/SafeArea/") + panel)) << panel;
    EXPECT_EQ(ui->notifyMessage->GetTransform().LocalScale().x, 0.0f);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// The price row with coins exactly at the price and one below, through real clicks.
TEST_F(HudScene, RowIsAffordableFromExactlyThePrice) {
    struct Case {
        int coins;
        bool affordable;
    } cases[] = {{2, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        store.SetInt(KeyStore::CoinKey, c.coins);
        Load();
        EXPECT_EQ(ui->incomeUpgradeCostText->color,
                  c.affordable ? engine::Color(1, 1, 1, 1) : engine::Color(1, 0, 0, 1));
        EXPECT_EQ(ui->IncomeADButton->ActiveSelf(), !c.affordable);
        EXPECT_EQ(ui->incomeUpgradeButton->onClick.ListenerCount(), 1u);
        Press(ui->incomeUpgradeButton);
        if (c.affordable) {
            EXPECT_EQ(gm->Coin, 0);
            EXPECT_EQ(store.GetInt(KeyStore::CoinKey), 0);
            EXPECT_EQ(gm->IncomeUpgradeCount, 1);
            EXPECT_EQ(ui->incomeLevelText->text, "LEVEL : 2");
            EXPECT_EQ(ui->incomeUpgradeCostText->text, "6");
        } else {
            // The ad path: no coins taken and no level without a watched ad.
            EXPECT_EQ(gm->Coin, 1);
            EXPECT_EQ(gm->IncomeUpgradeCount, 0);
        }
        store.SetInt(KeyStore::IncomeUpgradeKey, 0);
        rt.Scenes().LoadScene("Game");
        app.Step();
    }
}

TEST_F(HudScene, BothRowsAtTheTopShowMaxAndDoNothing) {
    store.SetInt(KeyStore::TeamSizeKey, 28);
    store.SetInt(KeyStore::IncomeUpgradeKey, 27);
    store.SetInt(KeyStore::CoinKey, 100000);
    Load();
    EXPECT_EQ(ui->teamSizeLevelText->text, "LEVEL : 28");
    EXPECT_EQ(ui->incomeLevelText->text, "LEVEL : 28");
    for (auto* row : {&ui->teamSizeUpgradeCostText, &ui->incomeUpgradeCostText})
        EXPECT_EQ((*row)->text, "MAX");
    EXPECT_FALSE(ui->teamSizeUpgradeButton->interactable);
    EXPECT_FALSE(ui->incomeUpgradeButton->interactable);
    EXPECT_FALSE(ui->TeamSizeADButton->ActiveSelf());
    EXPECT_FALSE(ui->IncomeADButton->ActiveSelf());
    EXPECT_EQ(ui->teamSizeSlider->Value(), ui->teamSizeSlider->maxValue);
    EXPECT_EQ(ui->incomeSlider->Value(), ui->incomeSlider->maxValue);
    Press(ui->teamSizeUpgradeButton);
    Press(ui->incomeUpgradeButton);
    EXPECT_EQ(gm->Coin, 100000);
    EXPECT_EQ(crowd->TeamSize, 28);
    EXPECT_EQ(gm->IncomeUpgradeCount, 27);
}

TEST_F(HudScene, NotificationGrowsStaysAndShrinks) {
    Load();
    engine::Transform& t = ui->notifyMessage->GetTransform();
    ui->ShowNotifyMessage(game::UIManager::kNotEnoughCoin);
    EXPECT_EQ(ui->notifyMessage->text, "Not enough coin");
    app.Run(15);
    EXPECT_GT(t.LocalScale().x, 0.2f);
    EXPECT_LT(t.LocalScale().x, 1.0f);
    app.Run(15);  // 0.5 s
    EXPECT_FLOAT_EQ(t.LocalScale().x, 1.0f);
    app.Run(59);  // just under 1.5 s: still held
    EXPECT_FLOAT_EQ(t.LocalScale().x, 1.0f);
    app.Run(16);
    EXPECT_LT(t.LocalScale().x, 1.0f);
    app.Run(16);  // 2 s
    EXPECT_FLOAT_EQ(t.LocalScale().x, 0.0f);
}

TEST_F(HudScene, TooFewCoinsOnTheCoinPathShowsTheNotice) {
    store.SetInt(KeyStore::CoinKey, 5);
    Load();
    gm->Coin = 0;  // spent elsewhere after the last refresh
    Press(ui->teamSizeUpgradeButton);
    EXPECT_EQ(ui->notifyMessage->text, "Not enough coin");
    EXPECT_EQ(crowd->TeamSize, 1);
}

TEST_F(HudScene, StartControlStartsTheRunAndHidesTheMenu) {
    Load();
    Press(Find(std::string(kMenu) + "/StartButton"));
    EXPECT_TRUE(gm->State);
    EXPECT_FALSE(Shown(kMenu));
}

TEST_F(HudScene, FirstLaunchPointerLeavesOnlyTheStartControl) {
    store.SetBool(game::StartTutorial::kDoneKey, false);
    store.SetInt(KeyStore::CoinKey, 100);
    Load();
    const std::string pointer = "GameCanvas/SafeArea/TutorialPointer";
    ASSERT_TRUE(Shown(pointer));
    // An upgrade under a blocking panel takes nothing.
    Press(ui->teamSizeUpgradeButton);
    EXPECT_EQ(crowd->TeamSize, 1);
    Press(Find(std::string(kMenu) + "/StartButton"));
    EXPECT_TRUE(gm->State);
    EXPECT_FALSE(Shown(pointer));
    EXPECT_TRUE(store.GetBool(game::StartTutorial::kDoneKey));

    rt.Scenes().LoadScene("Game");
    app.Step();
    app.Step();
    EXPECT_FALSE(Shown(pointer)) << "shown once only";
}

// Target 200 x 100 at the canvas centre, panels 2000 x 2000.
TEST_F(HudScene, PointerPanelsCircleTheTarget) {
    Load();
    auto* pointer =
        Find("GameCanvas/SafeArea/TutorialPointer")->GetComponent<game::attentionToTarget>();
    ASSERT_NE(pointer, nullptr);
    ASSERT_EQ(pointer->RaycastBlockers.size(), 4u);
    engine::GameObject* target =
        engine::GameObject::Create("Target", &Find("GameCanvas")->GetTransform());
    auto* r = target->AddComponent<engine::RectTransform>();
    r->sizeDelta = {200, 100};
    const engine::Vector2 expected[4] = {{-900, 1050}, {-1100, -950}, {900, -1050}, {1100, 950}};
    for (int call = 0; call < 2; ++call) {  // a second call must not drift
        pointer->setRaycastBlockerToTarget(*r);
        for (int i = 0; i < 4; ++i) {
            engine::Vector2 p = pointer->RaycastBlockers[static_cast<size_t>(i)]->anchoredPosition;
            EXPECT_FLOAT_EQ(p.x, expected[i].x) << "panel " << i;
            EXPECT_FLOAT_EQ(p.y, expected[i].y) << "panel " << i;
        }
    }
    auto* self = pointer->GetComponent<engine::RectTransform>();
    EXPECT_EQ(self->CanvasRect().Center(), r->CanvasRect().Center());
    EXPECT_EQ(self->CanvasRect().Size(), engine::Vector2(200, 100));
}

}  // namespace
