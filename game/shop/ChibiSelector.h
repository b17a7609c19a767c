#pragma once
// The character selector: one slot per character of the table, the highlight
// on the slot clicked last, and the unlock of a locked character for coins
// (1000, then 200 more with every purchase) or for a rewarded ad. Keeps the
// selected character's pictures on the menus and its index in the save, and
// the price on every locked slot in step with the price and the coins.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/collection/ChibiData.h"
#include "game/collection/ChibiTable.h"

namespace game {

class ChibiSlot;

class ChibiSelector : public engine::Component {
public:
    STAMPEDE_COMPONENT(ChibiSelector)
    // Its first frame builds the slots from the flags the crowd loads at its own.
    static constexpr int kExecutionOrder = 10;

    std::shared_ptr<ChibiTable> chibiTable;
    engine::Ref<engine::Transform> content;
    engine::Ref<engine::GameObject> chibiSlotPrefab;
    engine::Ref<engine::Image> upgradeImage;
    engine::Ref<engine::Image> selectorImage;
    engine::Ref<engine::Image> illustrationButtonImage;
    engine::Ref<engine::Image> selectedBorder;
    engine::Ref<engine::Button> OpenButton;
    engine::Ref<engine::Button> ADButton;
    engine::Ref<engine::Text> costTxt;
    ChibiData* selectedChibi = nullptr;  // an entry of chibiTable
    engine::Ref<ChibiSlot> selectedSlot;
    int index = 0;
    int cost = kFirstCost;

    void Awake() override;
    void Start() override;
    void Update() override;
    void Fields(engine::FieldVisitor& visitor) override;

    void ChangeUI(ChibiData& chibiData);
    std::shared_ptr<engine::Sprite> GetIllustration() const;
    void OpenChibiButtonOnCliked();
    void ADButtonOnClicked();
    // Unlocks the character of the selected slot and makes it the selected one.
    void Open();
    void SetSelectedSlot(ChibiSlot& chibiSlot);
    void SetBorderAnimation();
    // Writes the price on every locked slot, coloured by whether the coins cover it.
    void ShowPrices();

    static constexpr int kFirstCost = 1000;
    static constexpr int kCostStep = 200;

private:
    // The slot a purchase would open: the selected one while it is still locked.
    ChibiSlot* LockedSelection() const;
    void WireMenuButtons();

    std::vector<engine::Ref<ChibiSlot>> slots_;
    int shownCost_ = -1;
    bool shownAffordable_ = false;
};

}  // namespace game
