// The character selector on the real scene: opened from the main menu with
// the camera's zoom, slots built from the table, purchases for coins and for
// a rewarded ad.
#include <gtest/gtest.h>

#include "engine/render/SpriteRenderer.h"
#include "game/camera/CameraController.h"
#include "game/core/KeyStore.h"
#include "game/shop/ChibiSelector.h"
#include "game/shop/ChibiSlot.h"
#include "tests/shop/ShopFixture.h"

using game::ChibiSelector;
using game::ChibiSlot;

namespace {

// The selector pointer belongs to this fixture and not to the scene binding, so Reload leaves it
// pointing at the old scene. A case that reloads has to look the selector up again before it calls
// Slots, Character or Buy.
class Selector : public shop_test::ShopScene {
protected:
    void LoadWithCoins(int coins) {
        // The balance goes into the store before Load because the scene takes its coins from there
        // as it starts.
        store.SetInt(KeyStore::CoinKey, coins);
        Load();
        selector = rt.FindObjectOfType<game::ChibiSelector>();
        ASSERT_NE(selector, nullptr) << "the scene has no ChibiSelector";
    }
    // Through the menu's button; the panel shows when the camera has arrived.
    void OpenSelector() {
        Click(ui->ChibiSelectorButton.Get());
        // The limit of 600 turns a panel that never appears into a failed assertion instead of an
        // endless loop.
        ASSERT_TRUE(app.RunUntil([&] { return ui->chibiSelectPanel->ActiveSelf(); }, 600))
            << "the selector panel never opened";
        EXPECT_FALSE(ui->mainMenu->ActiveSelf());
    }
    // Gathers the slots in child order, which the first case checks against the order of the
    // table, so index i means the same character here and in Character. The list is rebuilt on
    // each call, and children without a ChibiSlot are skipped.
    std::vector<ChibiSlot*> Slots() {
        std::vector<ChibiSlot*> out;
        engine::Transform* content = selector->content.Get();
        for (size_t i = 0; i < content->ChildCount(); ++i)
            if (auto* s = content->GetChild(i)->GetGameObject().GetComponent<ChibiSlot>())
                out.push_back(s);
        return out;
    }
    // The at() call throws for an index past the end, so a short list fails the case instead of
    // clicking through a bad pointer.
    void ClickSlot(size_t i) { Click(Slots().at(i)->button.Get()); }
    // Takes the sprite of the crowd's first unit. Comparing the shared pointers tests for the very
    // same sprite object, not for similar pictures.
    std::shared_ptr<engine::Sprite> CrowdPicture() {
        engine::Transform* units = crowd->chibiParent.Get();
        return units->GetChild(0)
            ->GetGameObject()
            .GetComponentInChildren<engine::SpriteRenderer>()
            ->sprite;
    }
    game::ChibiData& Character(size_t i) { return selector->chibiTable->ChibiDatas()[i]; }
    void Buy() { Click(selector->OpenButton.Get()); }

    ChibiSelector* selector = nullptr;
};

TEST_F(Selector, ANewPlayerSeesEveryCharacterWithOnlyTheFirstUnlocked) {
    LoadWithCoins(0);
    OpenSelector();
    auto slots = Slots();
    ASSERT_EQ(slots.size(), selector->chibiTable->ChibiDatas().size());
    for (size_t i = 0; i < slots.size(); ++i) {
        // Locked is expected for every index but 0, so one expression covers both the free first
        // character and the rest.
        EXPECT_EQ(slots[i]->IsLocked(), i != 0) << i;
        EXPECT_EQ(slots[i]->Lock->ActiveSelf(), i != 0) << i;
        EXPECT_EQ(slots[i]->chibiName->text, Character(i).Name);
    }
    EXPECT_EQ(selector->costTxt->text, "1000");
    // The fallback of -1 tells a saved choice of 0 apart from a key that was never written.
    EXPECT_EQ(store.GetInt(KeyStore::SelectedChibiKey, -1), 0);
    ClickSlot(slots.size() - 1);  // the whole list fits on screen
    EXPECT_EQ(selector->selectedSlot.Get(), slots.back());

    Click(ui->ChibiSelectorClose.Get());
    EXPECT_TRUE(ui->mainMenu->ActiveSelf());
    EXPECT_FALSE(ui->chibiSelectPanel->ActiveSelf());
}

TEST_F(Selector, BuyingWithExactlyTheCoinsUnlocksSelectsAndRaisesThePrice) {
    // 1000 is exactly the first price, so this is the boundary where buying must still succeed and
    // leave 1000 - 1000 = 0.
    LoadWithCoins(1000);
    OpenSelector();
    ClickSlot(1);
    ASSERT_TRUE(selector->OpenButton->GetGameObject().ActiveSelf());
    Buy();
    EXPECT_EQ(gm->Coin, 0);
    EXPECT_EQ(store.GetInt(KeyStore::CoinKey, -1), 0);
    EXPECT_FALSE(Slots()[1]->IsLocked());
    // The character's name is itself the store key that records ownership.
    EXPECT_TRUE(store.HasKey(Character(1).Name));
    EXPECT_EQ(store.GetInt(KeyStore::SelectedChibiKey, -1), 1);
    EXPECT_EQ(CrowdPicture(), Character(1).Sprite);
    // One purchase moves the price from 1000 to 1200, and the new price is saved as well as shown.
    EXPECT_EQ(store.GetInt(KeyStore::ChibiOpenKey, -1), 1200);
    EXPECT_EQ(selector->costTxt->text, "1200");
    EXPECT_FALSE(selector->OpenButton->GetGameObject().ActiveSelf());
    EXPECT_EQ(ui->coin->text, "0");

    // The price and the choice come back with the next scene.
    Reload();
    selector = rt.FindObjectOfType<game::ChibiSelector>();
    EXPECT_EQ(selector->cost, 1200);
    // This compares addresses, so the restored choice must be the entry in the reloaded table and
    // not a copy of it.
    EXPECT_EQ(selector->selectedChibi, &Character(1));
}

TEST_F(Selector, AnAdUnlockAfterTwoPurchasesLeavesThePriceAt1400) {
    // 2200 is the sum of the first two prices, 1000 + 1200. The third character can then be had
    // only through the ad, because no coins are left.
    LoadWithCoins(2200);
    OpenSelector();
    ClickSlot(1);
    Buy();
    ClickSlot(2);
    Buy();
    ASSERT_EQ(gm->Coin, 0);
    ClickSlot(3);
    Click(selector->ADButton.Get());
    ASSERT_TRUE(AdShowing());
    WatchAd();
    EXPECT_FALSE(Slots()[3]->IsLocked());
    EXPECT_EQ(store.GetInt(KeyStore::SelectedChibiKey, -1), 3);
    // Two purchases took the price from 1000 through 1200 to 1400. A third step would show 1600,
    // so 1400 proves that the ad unlock left the price alone.
    EXPECT_EQ(selector->cost, 1400);
    EXPECT_EQ(store.GetInt(KeyStore::ChibiOpenKey, -1), 1400);
    EXPECT_EQ(gm->Coin, 0);
}

TEST_F(Selector, WithTooFewCoinsOrAnAdClosedEarlyNothingIsUnlocked) {
    // One coin below the price of 1000, the nearest balance that must be refused.
    LoadWithCoins(999);
    OpenSelector();
    ClickSlot(1);
    Buy();
    EXPECT_EQ(ui->notifyMessage->text, "Not enough coin");
    EXPECT_EQ(gm->Coin, 999);
    Click(selector->ADButton.Get());
    ASSERT_TRUE(AdShowing());
    CloseAdEarly();
    // Six more seconds outlast the five an ad takes to watch, so a reward wrongly left pending
    // would arrive before the checks below.
    Deliver(6.0);
    app.Run(2);
    EXPECT_TRUE(Slots()[1]->IsLocked());
    EXPECT_FALSE(store.HasKey(Character(1).Name));
    EXPECT_EQ(selector->cost, 1000);
}

TEST_F(Selector, ALockedSlotOnlyMovesTheHighlight) {
    LoadWithCoins(0);
    OpenSelector();
    auto before = CrowdPicture();
    ClickSlot(4);
    EXPECT_EQ(CrowdPicture(), before);
    EXPECT_EQ(store.GetInt(KeyStore::SelectedChibiKey, -1), 0);
    engine::Transform& border = selector->selectedBorder->GetTransform();
    // There is one border for the whole list, and it marks a slot by becoming its child.
    EXPECT_EQ(border.Parent(), &Slots()[4]->GetTransform());
    EXPECT_TRUE(selector->ADButton->GetGameObject().ActiveSelf());

    // The unlocked first slot hides the unlock buttons and keeps one pulse on the border.
    ClickSlot(0);
    EXPECT_EQ(border.Parent(), &Slots()[0]->GetTransform());
    EXPECT_FALSE(selector->OpenButton->GetGameObject().ActiveSelf());
    EXPECT_FALSE(selector->ADButton->GetGameObject().ActiveSelf());
    // Half a second after the click the pulse stands at its 1.05 scale, which gives the next click
    // something to restore.
    Seconds(0.5f);
    EXPECT_NEAR(border.LocalScale().x, 1.05f, 0.01f);
    ClickSlot(4);  // the old pulse is killed and its scale restored before the new one
    EXPECT_NEAR(border.LocalScale().x, 1.0f, 0.01f);
}

TEST_F(Selector, ClickingTheSelectedCharacterAgainPunchesTheCrowdAndKeepsTheChoice) {
    LoadWithCoins(0);
    OpenSelector();
    // No punch may be running before the click, otherwise the check after it would prove nothing.
    ASSERT_FALSE(crowd->chibiPunchScale.IsActive());
    ClickSlot(0);
    EXPECT_TRUE(crowd->chibiPunchScale.IsActive());
    EXPECT_EQ(store.GetInt(KeyStore::SelectedChibiKey, -1), 0);
    EXPECT_EQ(CrowdPicture(), Character(0).Sprite);
}

// The buy buttons can be on screen from scene state before any slot is picked:
// a click then must not take the coins.
TEST_F(Selector, BuyingWithNoLockedSlotSelectedTakesNothing) {
    LoadWithCoins(5000);
    OpenSelector();
    selector->OpenButton->GetGameObject().SetActive(true);
    selector->ADButton->GetGameObject().SetActive(true);
    Buy();
    EXPECT_EQ(gm->Coin, 5000);
    EXPECT_EQ(selector->cost, 1000);
    Click(selector->ADButton.Get());
    // Without a locked slot picked, the ad button must not even start an ad, since its reward
    // would have no character to unlock.
    EXPECT_FALSE(AdShowing());
    for (ChibiSlot* s : Slots()) EXPECT_EQ(s->IsLocked(), s != Slots()[0]);
}

TEST_F(Selector, AnAdUnlockArrivingAfterAReloadDoesNothing) {
    LoadWithCoins(0);
    OpenSelector();
    ClickSlot(2);
    Click(selector->ADButton.Get());
    ASSERT_TRUE(AdShowing());
    // The ad is on screen but has not paid yet. The reload removes the selector that asked for it,
    // and WatchAd then delivers the reward to a request whose owner is gone.
    Reload();
    // The old selector went with its scene; the table is read through the new one.
    selector = rt.FindObjectOfType<game::ChibiSelector>();
    ASSERT_NE(selector, nullptr);
    WatchAd();
    EXPECT_FALSE(store.HasKey(Character(2).Name));
    EXPECT_EQ(store.GetInt(KeyStore::SelectedChibiKey, -1), 0);
    // The late reward must also end quietly: an unchanged store is not enough if the callback
    // logged an error.
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

}  // namespace
