#pragma once
// The main menu's two upgrade rows (team size and income): what they show,
// which payment each button takes, and the purchases. The rows' controls are
// scene references on UIManager, which keeps the handler names the buttons call.
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace game {

class UIManager;

class UpgradeRows {
public:
    // Level texts, prices and bars of both rows.
    static void Refresh(UIManager& ui);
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
    static Row TeamSizeRow(const UIManager& ui);
    static Row IncomeRow(const UIManager& ui);
    static void RefreshRow(const Row& row, int index, const std::vector<int>& prices);
    static void ApplyAffordability(UIManager& ui, const Row& row, void (UIManager::*coinPath)(),
                                   void (UIManager::*adPath)());
};

}  // namespace game
