#pragma once
// The main menu's two upgrade rows (team size and income): what they show,
// which payment each button takes, and the purchases. The rows' controls are
// fields of UIManager (the scene file lists them on it), declared here as a
// group UIManager derives from; UIManager keeps the handler names the buttons
// call and hands them to UpgradeRows.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace game {

class UIManager;

// The rows' scene references, in the scene file's order.
struct UpgradeRowViews {
    engine::Ref<engine::Text> teamSizeLevelText;
    engine::Ref<engine::Text> teamSizeUpgradeCostText;
    engine::Ref<engine::Slider> teamSizeSlider;
    engine::Ref<engine::Button> teamSizeUpgradeButton;
    engine::Ref<engine::GameObject> TeamSizeADButton;  // ad marker of the row
    engine::Ref<engine::Text> incomeLevelText;
    engine::Ref<engine::Text> incomeUpgradeCostText;
    engine::Ref<engine::Slider> incomeSlider;
    engine::Ref<engine::Button> incomeUpgradeButton;
    engine::Ref<engine::GameObject> IncomeADButton;
};

class UpgradeRows {
public:
    // Level texts, prices and bars of both rows.
    static void Refresh(UpgradeRowViews& views);
    // Each row's colour and ad marker, and one listener: coins or an ad.
    static void Wire(UIManager& ui);

    static void BuyTeamSize(UIManager& ui);
    static void BuyIncome(UIManager& ui);
    static void TeamSizeForAd(UIManager& ui);
    static void IncomeForAd(UIManager& ui);

private:
    struct Row {
        engine::Slider* slider;
        engine::Text* costText;
        engine::Button* button;
        engine::GameObject* adMarker;
    };
    static Row TeamSizeRow(const UpgradeRowViews& views);
    static Row IncomeRow(const UpgradeRowViews& views);
    static void RefreshRow(const Row& row, int index, const std::vector<int>& prices);
    static void ApplyAffordability(UIManager& ui, const Row& row, void (UIManager::*coinPath)(),
                                   void (UIManager::*adPath)());
};

}  // namespace game
