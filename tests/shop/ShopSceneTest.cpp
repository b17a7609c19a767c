// The main menu's upgrade rows, the stage-end character progress with its
// claim and decline, and the bonus and premium offers, on the real scene
// through the buttons a player presses.
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "game/audio/SoundDirector.h"
#include "game/core/KeyStore.h"
#include "game/shop/ChibiSelector.h"
#include "game/shop/ChibiSlot.h"
#include "tests/shop/ShopFixture.h"

namespace {

using shop_test::ShopScene;

class Upgrades : public ShopScene {
protected:
    // Saved levels and coins, then the scene (loaded, or reloaded by a previous case).
    void LoadWith(int coins, int teamSize = 1, int income = 0) {
        // All three values are written on every call, so a case run in a loop does not inherit
        // what the previous one bought.
        store.SetInt(KeyStore::CoinKey, coins);
        store.SetInt(KeyStore::TeamSizeKey, teamSize);
        store.SetInt(KeyStore::IncomeUpgradeKey, income);
        // The manager pointer is empty until the first Load, so it tells whether a scene is
        // already there to be reloaded.
        if (gm)
            Reload();
        else
            Load();
    }
};

TEST_F(Upgrades, ANewPlayerWithTwoCoinsBuysIncomeAndTheTeamRowPlaysAnAd) {
    // Two coins pay exactly for the income row and are one short of the team row's 3.
    LoadWith(2);
    EXPECT_EQ(ui->incomeUpgradeCostText->text, "2");
    EXPECT_EQ(ui->teamSizeUpgradeCostText->text, "3");
    Click(ui->incomeUpgradeButton.Get());
    EXPECT_EQ(gm->Coin, 0);
    EXPECT_EQ(store.GetInt(KeyStore::CoinKey, -1), 0);
    // The income label runs one ahead of the stored count: a saved 1 reads as level 2. The team
    // row shows the team size itself.
    EXPECT_EQ(ui->incomeLevelText->text, "LEVEL : 2");
    EXPECT_EQ(ui->incomeUpgradeCostText->text, "6");
    EXPECT_EQ(store.GetInt(KeyStore::IncomeUpgradeKey, -1), 1);

    // With 0 coins left against a price of 3, the same button offers an ad instead of a purchase.
    Click(ui->teamSizeUpgradeButton.Get());
    ASSERT_TRUE(AdShowing());
    WatchAd();
    EXPECT_EQ(crowd->TeamSize, 2);
    EXPECT_EQ(ui->teamSizeLevelText->text, "LEVEL : 2");
    EXPECT_EQ(gm->Coin, 0);  // the ad paid, not the coins
}

// Team size 27 and income count 26 both stand at level 27, because the income label adds one. A
// single purchase therefore brings either row to level 28.
TEST_F(Upgrades, TheLastPriceMovesEitherRowToMaxAtLevel28) {
    struct Case {
        const char* row;
        int teamSize, income;
    } cases[] = {{"team size", 27, 0}, {"income", 1, 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // 20780 is the exact last price of both rows, so the purchase also has to empty the
        // balance.
        LoadWith(20780, c.teamSize, c.income);
        // The starting team size identifies the row: only the first case begins at 27.
        const bool team = c.teamSize == 27;
        engine::Button* button =
            team ? ui->teamSizeUpgradeButton.Get() : ui->incomeUpgradeButton.Get();
        engine::Text* cost =
            team ? ui->teamSizeUpgradeCostText.Get() : ui->incomeUpgradeCostText.Get();
        engine::Text* level = team ? ui->teamSizeLevelText.Get() : ui->incomeLevelText.Get();
        EXPECT_EQ(cost->text, "20780");
        Click(button);
        EXPECT_EQ(gm->Coin, 0);
        EXPECT_EQ(cost->text, "MAX");
        EXPECT_EQ(level->text, "LEVEL : 28");
        EXPECT_FALSE(button->interactable);
    }
}

TEST_F(Upgrades, ATeamSizePurchaseAddsAUnitToTheCrowdOnTheMenu) {
    LoadWith(3);
    ASSERT_EQ(crowd->LiveChibiCount(), 1);
    Click(ui->teamSizeUpgradeButton.Get());
    // The crowd is counted one frame after the click, once the purchase has had a step to show.
    app.Step();
    EXPECT_EQ(crowd->LiveChibiCount(), 2);
    // The counted objects and the counter value are separate readings, and both must follow the
    // purchase.
    EXPECT_EQ(crowd->ChibiCount.Value(), 2);
    EXPECT_EQ(store.GetInt(KeyStore::TeamSizeKey, -1), 2);
    EXPECT_EQ(gm->Coin, 0);
}

TEST_F(Upgrades, AnAdClosedEarlyOrARewardAfterAReloadUpgradesNothing) {
    // Zero coins make both rows take the ad path.
    LoadWith(0);
    Click(ui->teamSizeUpgradeButton.Get());
    ASSERT_TRUE(AdShowing());
    CloseAdEarly();
    EXPECT_EQ(crowd->TeamSize, 1);

    Click(ui->incomeUpgradeButton.Get());
    ASSERT_TRUE(AdShowing());
    // The reload comes while the ad is still showing, so the reward that WatchAd delivers was
    // requested by a scene that no longer exists.
    Reload();
    WatchAd();
    EXPECT_EQ(gm->IncomeUpgradeCount, 0);
    EXPECT_EQ(store.GetInt(KeyStore::IncomeUpgradeKey, -1), 0);
    EXPECT_EQ(ui->incomeLevelText->text, "LEVEL : 1");
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// The stage-end panel as a stage not cleared opens it, with the walls of the run.
class Progress : public ShopScene {
protected:
    // The order matters: the saved fill must be in the store before the scene loads, while walls
    // and coins belong to the loaded manager and must be set before the panel opens and counts
    // them. A fill of 0 leaves the key unwritten.
    void EndStage(float savedFill, int walls, int coinsPicked = 0) {
        if (savedFill > 0) store.SetFloat(KeyStore::FillAmountKey, savedFill);
        Load();
        gm->WallCount = walls;
        gm->TempCoin = coinsPicked;
        ui->ShowCompletedPanel(false, nullptr);
    }
    std::string Line() const { return ui->UnLockedText->text; }
    bool Shown(const engine::Ref<engine::Button>& b) const {
        return b->GetGameObject().ActiveSelf();
    }
    game::ChibiData& Character(size_t i) { return crowd->chibiTable->ChibiDatas()[i]; }
};

TEST_F(Progress, HalfwayWithTenWallsShows65PercentAndContinues) {
    // Each wall is worth 1.5 points, so 10 walls add 0.15 and take the bar from 0.5 to 0.65.
    EndStage(0.5f, 10, 7);
    EXPECT_EQ(Line(), "65.0%");
    // The new fill and the coins are saved as the panel opens, before any time passes. Leaving
    // during the animation therefore loses neither.
    EXPECT_NEAR(store.GetFloat(KeyStore::FillAmountKey), 0.65f, 1e-6f);
    EXPECT_EQ(store.GetInt(KeyStore::CoinKey, -1), 7);
    // The way on stays hidden while the bar is still moving and appears once it has settled.
    EXPECT_FALSE(Shown(ui->nextLevelButton_Chibi));
    Seconds(0.35f);  // on its way from half to 65 %
    EXPECT_GT(ui->newChibiImage->FillAmount(), 0.5f);
    EXPECT_LT(ui->newChibiImage->FillAmount(), 0.65f);
    // 0.35 + 0.4 = 0.75 s after opening, the bar has come to rest. The cases below wait the same
    // 0.75 s for this point.
    Seconds(0.4f);
    EXPECT_NEAR(ui->newChibiImage->FillAmount(), 0.65f, 1e-4f);
    EXPECT_TRUE(Shown(ui->nextLevelButton_Chibi));
    EXPECT_FALSE(Shown(ui->chibiClaimADButton));
    Click(ui->nextLevelButton_Chibi.Get());
    // The button reloads the scene at the end of the frame, so one step has to pass before Bind
    // can pick up the new objects.
    app.Step();
    Bind();
    EXPECT_FALSE(ui->completedPanel->ActiveSelf());  // a fresh scene
}

TEST_F(Progress, AFullBarUnlocksAndTheClaimAdMakesItTheSelectedCharacter) {
    // 0.99 plus two walls at 0.015 makes 1.02, which must be held at 100.0%.
    EndStage(0.99f, 2);
    EXPECT_EQ(Line(), "100.0%");
    Seconds(0.75f);
    const game::ChibiData& next = Character(1);  // the first character not yet cleared
    std::string upper = next.Name;
    // The cast to unsigned char is required because toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Line(), upper + " UNLOCKED!");
    ASSERT_TRUE(Shown(ui->chibiClaimADButton));
    EXPECT_FALSE(Shown(ui->chibiClaimNoThanksButton));
    // 0.75 + 1.55 = 2.3 s after opening, the decline button's 1.5 s grow-in is over. Until then
    // the claim is the only choice on show.
    Seconds(1.55f);
    EXPECT_TRUE(Shown(ui->chibiClaimNoThanksButton));

    Click(ui->chibiClaimADButton.Get());
    ASSERT_TRUE(AdShowing());
    WatchAd();
    EXPECT_TRUE(store.GetBool(next.Name));
    // Two keys are written. The name marks the character as owned, and the clear key marks its
    // offer as settled, so the next bar aims at the following character.
    EXPECT_TRUE(store.GetBool(KeyStore::ChibiClearKey(next.Name)));
    EXPECT_EQ(store.GetFloat(KeyStore::FillAmountKey, -1), 0.0f);
    EXPECT_EQ(store.GetInt(KeyStore::SelectedChibiKey, -1), 1);
    EXPECT_TRUE(ui->completedPanel->ActiveSelf());  // the panel stays; no thanks goes on
}

TEST_F(Progress, AfterAClaimOnlyTheWayOnIsLeftAndNoSecondAdPlays) {
    struct Case {
        const char* when;
        float wait;  // before the claim: the no-thanks button grows in for 1.5 s
    } cases[] = {{"before no thanks shows", 0.75f}, {"after no thanks shows", 2.3f}};
    int next = 1;  // each claim clears a character: the next case aims at the following one
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // The claim in the previous pass put the fill back to 0, so each pass has to save 0.99
        // again before the scene loads.
        store.SetFloat(KeyStore::FillAmountKey, 0.99f);
        if (gm) {
            Reload();
            gm->WallCount = 2;
            ui->ShowCompletedPanel(false, nullptr);
        } else {
            EndStage(0.99f, 2);
        }
        Seconds(c.wait);
        engine::Button* claim = ui->chibiClaimADButton.Get();
        auto* rect = claim->GetGameObject().GetComponent<engine::RectTransform>();
        // The screen position is taken while the claim button is still shown, so that the same
        // spot can be pressed after the button has gone.
        const engine::Vector2 at =
            rect->GetCanvas()->CanvasToScreen(rect->ScaledCanvasRect().Center());
        Click(claim);
        ASSERT_TRUE(AdShowing());
        WatchAd();
        Seconds(2.0f);  // a grow-in still running must not bring no thanks back
        // The expected index rises with each pass: the first claim selects character 1 and the
        // second selects character 2.
        EXPECT_EQ(store.GetInt(KeyStore::SelectedChibiKey, -1), next++);
        EXPECT_FALSE(Shown(ui->chibiClaimADButton));
        EXPECT_FALSE(Shown(ui->chibiClaimNoThanksButton));
        ASSERT_TRUE(Shown(ui->nextLevelButton_Chibi));
        // This presses a point on the screen and not a particular button, as a player tapping
        // twice would, so whatever now lies there receives it.
        app.Click(at);  // where the claim button stood
        EXPECT_FALSE(AdShowing()) << "a second claim played another ad";
        Click(ui->nextLevelButton_Chibi.Get());
        app.Step();
        Bind();
        EXPECT_FALSE(ui->completedPanel->ActiveSelf());  // a fresh scene
    }
}

TEST_F(Progress, WithEveryCharacterClearedTheBarStopsAndNothingIsOffered) {
    // The first load only gives access to the character table. After every clear key is written,
    // the reload starts the scene with nothing left to win.
    Load();
    for (const game::ChibiData& c : crowd->chibiTable->ChibiDatas())
        store.SetBool(KeyStore::ChibiClearKey(c.Name), true);
    store.SetFloat(KeyStore::FillAmountKey, 0.5f);
    Reload();
    gm->WallCount = 40;  // 60 % more would pass 100 %
    gm->TempCoin = 3;
    ui->ShowCompletedPanel(false, nullptr);
    // 2.5 s is longer than the 2.3 s after which a decline button would be fully shown, so its
    // absence is not just a matter of timing.
    Seconds(2.5f);
    EXPECT_EQ(Line(), "50.0%");
    EXPECT_NEAR(ui->newChibiImage->FillAmount(), 0.5f, 1e-4f);
    EXPECT_NEAR(store.GetFloat(KeyStore::FillAmountKey), 0.5f, 1e-6f);
    EXPECT_EQ(store.GetInt(KeyStore::CoinKey, -1), 3);  // the coins are still paid
    EXPECT_FALSE(Shown(ui->chibiClaimADButton));
    EXPECT_FALSE(Shown(ui->chibiClaimNoThanksButton));
    Click(ui->nextLevelButton_Chibi.Get());
    app.Step();
    Bind();
    EXPECT_FALSE(ui->completedPanel->ActiveSelf());
}

TEST_F(Progress, ADeclinedCharacterStaysLockedAndTheNextStageFillsTowardsTheFollowingOne) {
    EndStage(0.99f, 2);
    Seconds(2.3f);
    const std::string declined = Character(1).Name;
    Click(ui->chibiClaimNoThanksButton.Get());
    app.Step();
    Bind();  // the decline reloads the scene
    // Declining settles the offer without granting ownership: the clear key is set while the key
    // named after the character stays absent.
    EXPECT_TRUE(store.GetBool(KeyStore::ChibiClearKey(declined)));
    EXPECT_FALSE(store.HasKey(declined));
    EXPECT_EQ(store.GetFloat(KeyStore::FillAmountKey, -1), 0.0f);
    EXPECT_EQ(store.GetInt(KeyStore::SelectedChibiKey, -1), 0);

    game::ChibiSelector* selector = rt.FindObjectOfType<game::ChibiSelector>();
    ASSERT_NE(selector, nullptr);
    engine::Transform* content = selector->content.Get();
    // Child 1 of the list is the slot of character 1, the one just declined.
    EXPECT_TRUE(content->GetChild(1)->GetGameObject().GetComponent<game::ChibiSlot>()->IsLocked());

    // The next stage end aims at the character after the declined one.
    gm->WallCount = 67;
    // From an empty bar 67 walls are the fewest that fill it: 67 * 0.015 = 1.005, while 66 give
    // only 0.99.
    ui->ShowCompletedPanel(false, nullptr);
    Seconds(0.75f);
    std::string upper = Character(2).Name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Line(), upper + " UNLOCKED!");
}

TEST_F(Progress, AClaimRewardLandingAfterTheDeclineReloadDoesNothing) {
    EndStage(0.99f, 2);
    Seconds(2.3f);
    Click(ui->chibiClaimADButton.Get());
    ASSERT_TRUE(AdShowing());
    // Reload is called directly with the ad still on screen, so the claim's reward arrives when
    // the panel that requested it is gone.
    Reload();
    WatchAd();
    EXPECT_FALSE(store.HasKey(Character(1).Name));
    EXPECT_EQ(store.GetInt(KeyStore::SelectedChibiKey, -1), 0);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

class Offers : public ShopScene {};

// The offer depends on the stage being divisible by 3: stages 3 and 6 show it, 1 and 7 do not.
// Stage 7 directly follows 6, so a panel left open across the reload would be noticed.
TEST_F(Offers, TheBonusIsOfferedOnEveryThirdStageOnly) {
    struct Case {
        int stage;
        bool offered;
    } cases[] = {{6, true}, {7, false}, {1, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        store.SetInt(KeyStore::StageKey, c.stage);
        if (gm)
            Reload();
        else
            Load();
        EXPECT_EQ(ui->bonusChibiPanel->ActiveSelf(), c.offered);
    }
}

TEST_F(Offers, ACompletedBonusAdTurnsFiveUnitsInto55) {
    store.SetInt(KeyStore::StageKey, 6);
    store.SetInt(KeyStore::TeamSizeKey, 5);
    Load();
    ASSERT_EQ(crowd->ChibiCount.Value(), 5);
    Click(ui->bonusChibiADButton.Get());
    ASSERT_TRUE(AdShowing());
    WatchAd();
    // The bonus adds 50 units to the 5 already there, and the counter must agree with the number
    // of live units.
    EXPECT_EQ(crowd->ChibiCount.Value(), 55);
    EXPECT_EQ(crowd->LiveChibiCount(), 55);
    EXPECT_FALSE(ui->bonusChibiPanel->ActiveSelf());
}

TEST_F(Offers, OnlyACompletedPremiumAdOwnsThePremiumCard) {
    // Each case has its own stage and so its own card, stage 1 using index 0 and stage 2 index 1.
    // The card saved by the watched case cannot satisfy the check of the declined one.
    struct Case {
        int stage;
        bool watch;
    } cases[] = {{1, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.watch);
        store.SetInt(KeyStore::StageKey, c.stage);
        if (gm)
            Reload();
        else
            Load();
        // The asset name of the premium sprite is the store key under which a won card is
        // recorded.
        const std::string key =
            gm->GetCardData(c.stage - 1).GetCardSprite(game::CardGrade::Premium)->AssetName();
        Seconds(1.6f);  // the no-thanks button grows in from the first frame
        ui->ShowPremiumPanel();
        if (c.watch) {
            Click(ui->premiumADButton.Get());
            ASSERT_TRUE(AdShowing());
            WatchAd();
        } else {
            Click(ui->premiumNoThanksButton.Get());
        }
        EXPECT_FALSE(ui->premiumPanel->ActiveSelf());
        Seconds(1.5f);  // the card flight, whose stage end saves the card with the stage
        EXPECT_EQ(store.HasKey(key), c.watch);
    }
}

// The premium card sounds however it is won: units paying for the grade play
// it in the grading, and a watched offer's ad plays it too (declined: silence).
TEST_F(Offers, APremiumCardWonThroughTheAdPlaysItsSound) {
    // Audio is installed before the first load, so it is already there when the scene and its
    // sound director start.
    engine::AudioSystem& audio =
        engine::AudioSystem::Install(rt, {engine::AudioOutput::Loopback, 24, 44100});
    // The declined pass runs first, so no sound from a watched ad can still be playing when
    // silence is expected.
    for (bool watch : {false, true}) {
        SCOPED_TRACE(watch ? "watched" : "declined");
        if (gm)
            Reload();
        else
            Load();
        auto* director = rt.GetService<game::SoundDirector>();
        ASSERT_NE(director, nullptr);
        const engine::SoundId premium = director->Id(game::Sfx::CardPremium);
        // A missing sound would make the silence checks pass for the wrong reason, so the id has
        // to be a real one.
        ASSERT_NE(premium, engine::kNoSound);
        Click("GameCanvas/SafeArea/MainMenu/StartButton");
        // 100 units at the ramp pay for Middle and High and fall short of Premium.
        gm->Finish = true;
        // The grading is started directly with a crowd of known size, which skips the run along
        // the track.
        crowd->CreateChibi(100);
        crowd->CardAnimation();
        ASSERT_TRUE(app.RunUntil([&] { return ui->premiumPanel->ActiveSelf(); }, 10 * 60));
        // Nothing may sound yet. This ties anything heard later to the ad and not to the grading.
        EXPECT_EQ(audio.Playing(premium), 0);
        Seconds(1.6f);  // the no-thanks button grows in
        if (watch) {
            Click(ui->premiumADButton.Get());
            ASSERT_TRUE(AdShowing());
            WatchAd();
        } else {
            Click(ui->premiumNoThanksButton.Get());
            // The decline needs a frame to take effect, while WatchAd already steps the loop
            // itself.
            app.Step();
        }
        ASSERT_FALSE(ui->premiumPanel->ActiveSelf());
        EXPECT_EQ(audio.Playing(premium) > 0, watch);
    }
}

TEST_F(Offers, TheMoreButtonShowsTheSelectedCharactersIllustration) {
    // The choice is saved before loading, and index 2 differs from the default character 0, so
    // showing the default illustration would fail.
    store.SetInt(KeyStore::SelectedChibiKey, 2);
    Load();
    Click(ui->MoreButton.Get());
    EXPECT_TRUE(ui->illustrationPanel->ActiveSelf());
    EXPECT_EQ(ui->illustration->sprite, crowd->chibiTable->ChibiDatas()[2].Illustration);
    Click(ui->illustrationClose.Get());
    EXPECT_FALSE(ui->illustrationPanel->ActiveSelf());
}

}  // namespace
