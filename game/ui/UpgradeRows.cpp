// The main menu's two upgrade rows: their levels, prices and bars, which
// payment each button takes, and the purchases (coins when the row is
// affordable, a rewarded ad otherwise).
#include "game/ui/UpgradeRows.h"
#include "game/audio/SoundDirector.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/services/RewardAction.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

constexpr engine::Color kAffordable{1, 1, 1, 1};
constexpr engine::Color kTooDear{1, 0, 0, 1};

// Takes the price when the coins cover it; false (and the notice) when not.
bool Pay(UIManager& ui, int index, const std::vector<int>& prices) {
    // An index past the end means the row has no further level to sell: five prices allow 0 to 4,
    // and 5 is refused here without a notice. The check also keeps the lookup below in range.
    if (index < 0 || index >= static_cast<int>(prices.size())) return false;
    GameManager* gm = GameManager::Instance();
    const int price = prices[static_cast<size_t>(index)];
    if (gm->Coin < price) {
        ui.ShowNotifyMessage(UIManager::kNotEnoughCoin);
        return false;
    }
    // Nothing has been deducted yet; the caller does that through Charge, in the same batch as the
    // upgrade.
    return true;
}

// Has no check of its own, so it may be called only after Pay has passed. The new balance is
// stored whole, not as a difference.
void Charge(int price) {
    GameManager* gm = GameManager::Instance();
    gm->Coin -= price;
    PlayerPrefs::SetInt(KeyStore::CoinKey, gm->Coin);
    SoundDirector::PlayPurchase();
}

}  // namespace

void UpgradeRows::BuyTeamSize(UIManager& ui) {
    GameManager* gm = GameManager::Instance();
    ChibiManager* crowd = ChibiManager::Instance();
    // Levels count from 1 and prices from 0, so a team size of 1 pays the first price.
    const int index = crowd->TeamSize - 1;
    if (!Pay(ui, index, gm->TeamSizeUpgradeCost)) return;
    // Copied before the upgrade runs, so the charge is for the level being bought.
    const int price = gm->TeamSizeUpgradeCost[static_cast<size_t>(index)];
    // The level and its price in one batch: never a free level, never a lost payment.
    PlayerPrefs::InOneBatch([&] {
        crowd->UpgradeChibiTeamSize();
        Charge(price);
    });
    // Both rows share the coins, so one purchase can put either out of reach; bars, colours and
    // click paths are rebuilt from the new balance.
    ui.MainSceneUIUpdate();
}

void UpgradeRows::BuyIncome(UIManager& ui) {
    GameManager* gm = GameManager::Instance();
    // This counts upgrades already bought, so it indexes the prices directly, without the team
    // row's minus one.
    const int index = gm->IncomeUpgradeCount;
    if (!Pay(ui, index, gm->incomeUpgradeCost)) return;
    const int price = gm->incomeUpgradeCost[static_cast<size_t>(index)];
    PlayerPrefs::InOneBatch([&] {
        gm->UpgradeIncome();
        Charge(price);
    });
    ui.MainSceneUIUpdate();
}

// A reward that lands after a reload finds this menu gone and upgrades nothing.
void UpgradeRows::TeamSizeForAd(UIManager& ui) {
    // The reward works on the UIManager handed to it, not on the captured ui, because the ad may
    // finish after this call has returned.
    OfferRewardTo(ui, [](UIManager& live) {
        ChibiManager::Instance()->UpgradeChibiTeamSize();
        live.MainSceneUIUpdate();
    });
}

void UpgradeRows::IncomeForAd(UIManager& ui) {
    OfferRewardTo(ui, [](UIManager& live) {
        GameManager::Instance()->UpgradeIncome();
        live.MainSceneUIUpdate();
    });
}

UpgradeRows::Row UpgradeRows::TeamSizeRow(const UpgradeRowViews& views) {
    return {views.teamSizeSlider.Get(), views.teamSizeUpgradeCostText.Get(),
            views.teamSizeUpgradeButton.Get(), views.TeamSizeADButton.Get()};
}

UpgradeRows::Row UpgradeRows::IncomeRow(const UpgradeRowViews& views) {
    return {views.incomeSlider.Get(), views.incomeUpgradeCostText.Get(),
            views.incomeUpgradeButton.Get(), views.IncomeADButton.Get()};
}

void UpgradeRows::RefreshRow(const Row& row, int index, const std::vector<int>& prices) {
    const int coins = GameManager::Instance()->Coin;
    if (index >= 0 && index < static_cast<int>(prices.size())) {
        if (row.slider) {
            // The maximum goes in first so that the coins are placed on the current price's scale.
            // With a price of 100 and 60 coins the bar stands at 60 of 100, which
            // ApplyAffordability then reads as too dear.
            row.slider->maxValue = static_cast<float>(prices[static_cast<size_t>(index)]);
            row.slider->SetValue(static_cast<float>(coins));
        }
        if (row.costText) row.costText->text = std::to_string(prices[static_cast<size_t>(index)]);
        return;
    }
    // No price is left for this level. Filling the bar makes the later affordability test pass,
    // which keeps the ad marker hidden and the ad path off the button.
    if (row.costText) row.costText->text = "MAX";
    if (row.button) row.button->interactable = false;
    if (row.slider) row.slider->SetValue(row.slider->maxValue);
    if (row.adMarker) row.adMarker->SetActive(false);
}

void UpgradeRows::Refresh(UpgradeRowViews& views) {
    GameManager* gm = GameManager::Instance();
    const int teamSize = ChibiManager::Instance()->TeamSize;
    if (engine::Text* t = views.teamSizeLevelText.Get())
        t->text = "LEVEL : " + std::to_string(teamSize);
    if (engine::Text* t = views.incomeLevelText.Get())
        t->text = "LEVEL : " + std::to_string(gm->IncomeUpgradeCount + 1);
    RefreshRow(TeamSizeRow(views), teamSize - 1, gm->TeamSizeUpgradeCost);
    RefreshRow(IncomeRow(views), gm->IncomeUpgradeCount, gm->incomeUpgradeCost);
}

// Relies on the slider as RefreshRow left it, so that must run first. A row without a slider
// counts as affordable and takes the coin path, where Pay still checks the balance.
void UpgradeRows::ApplyAffordability(UIManager& ui, const Row& row, void (UIManager::*coinPath)(),
                                     void (UIManager::*adPath)()) {
    // A full bar means the coins cover the price; a row at "MAX" shows a full bar too.
    const bool affordable = !row.slider || row.slider->Value() >= row.slider->maxValue;
    if (row.costText) row.costText->color = affordable ? kAffordable : kTooDear;
    if (row.adMarker) row.adMarker->SetActive(!affordable);
    if (row.button) {
        // This runs on each refresh, so the old listener has to go first; otherwise listeners
        // would pile up and one click could buy twice, or both pay and offer an ad.
        row.button->onClick.RemoveAllListeners();
        auto path = affordable ? coinPath : adPath;
        row.button->onClick.AddListener([&ui, path] { (ui.*path)(); });
    }
}

void UpgradeRows::Wire(UIManager& ui) {
    ApplyAffordability(ui, TeamSizeRow(ui), &UIManager::teamSizeUpgradeOnClicked,
                       &UIManager::teamSizeUpgradeADOnClicked);
    ApplyAffordability(ui, IncomeRow(ui), &UIManager::incomeUpgradeOnClicked,
                       &UIManager::incomeUpgradeADOnClicked);
}

}  // namespace game
