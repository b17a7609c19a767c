// The main menu's upgrade purchases: coins when the row is affordable, a
// rewarded ad otherwise (SetTextColor picks which one a click takes).
#include "game/audio/SoundDirector.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/services/RewardAction.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

// Takes the price when the coins cover it; false (and the notice) when not.
bool Pay(UIManager& ui, int index, const std::vector<int>& prices) {
    if (index < 0 || index >= static_cast<int>(prices.size())) return false;
    GameManager* gm = GameManager::Instance();
    const int price = prices[static_cast<size_t>(index)];
    if (gm->Coin < price) {
        ui.ShowNotifyMessage(UIManager::kNotEnoughCoin);
        return false;
    }
    return true;
}

void Charge(int price) {
    GameManager* gm = GameManager::Instance();
    gm->Coin -= price;
    PlayerPrefs::SetInt(KeyStore::CoinKey, gm->Coin);
    SoundDirector::PlayPurchase();
}

}  // namespace

void UIManager::teamSizeUpgradeOnClicked() {
    GameManager* gm = GameManager::Instance();
    ChibiManager* crowd = ChibiManager::Instance();
    const int index = crowd->TeamSize - 1;
    if (!Pay(*this, index, gm->TeamSizeUpgradeCost)) return;
    const int price = gm->TeamSizeUpgradeCost[static_cast<size_t>(index)];
    // The level and its price in one batch: never a free level, never a lost payment.
    PlayerPrefs::InOneBatch([&] {
        crowd->UpgradeChibiTeamSize();
        Charge(price);
    });
    MainSceneUIUpdate();
}

void UIManager::incomeUpgradeOnClicked() {
    GameManager* gm = GameManager::Instance();
    const int index = gm->IncomeUpgradeCount;
    if (!Pay(*this, index, gm->incomeUpgradeCost)) return;
    const int price = gm->incomeUpgradeCost[static_cast<size_t>(index)];
    PlayerPrefs::InOneBatch([&] {
        gm->UpgradeIncome();
        Charge(price);
    });
    MainSceneUIUpdate();
}

// A reward that lands after a reload finds this menu gone and upgrades nothing.
void UIManager::teamSizeUpgradeADOnClicked() {
    OfferRewardTo(*this, [](UIManager& ui) {
        ChibiManager::Instance()->UpgradeChibiTeamSize();
        ui.MainSceneUIUpdate();
    });
}

void UIManager::incomeUpgradeADOnClicked() {
    OfferRewardTo(*this, [](UIManager& ui) {
        GameManager::Instance()->UpgradeIncome();
        ui.MainSceneUIUpdate();
    });
}

}  // namespace game
