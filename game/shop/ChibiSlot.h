#pragma once
// One character of the selector: its picture, name and lock overlay, which
// shows the coin price of an unlock. A click on an unlocked slot switches the
// crowd to it; every click moves the selector's highlight here.
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/collection/ChibiData.h"
#include "game/shop/SlotEvent.h"

namespace game {

class ChibiSlot : public engine::Component {
public:
    STAMPEDE_COMPONENT(ChibiSlot)

    SlotEvent<ChibiData> OnChibiChanged;   // an unlocked slot was clicked
    SlotEvent<ChibiSlot> OnChibiSelected;  // any click
    engine::Ref<engine::Image> chibiImage;
    engine::Ref<engine::Text> chibiName;
    engine::Ref<engine::GameObject> Lock;
    engine::Ref<engine::Text> priceText;  // on the lock overlay
    ChibiData* chibiData = nullptr;  // an entry of the selector's table, which outlives the slot
    engine::Ref<engine::Button> button;
    bool isLocked = true;

    static const engine::Color kAffordable, kShort;

    bool IsLocked() const { return isLocked; }
    ChibiData* GetChibiData() const { return chibiData; }

    void Awake() override;
    void Fields(engine::FieldVisitor& visitor) override;

    void SetChibiSlot(ChibiData& data);
    void SetLock(bool _isLocked);
    // The price on the lock overlay, in a warning colour when the coins fall short.
    void ShowPrice(int cost, bool affordable);
    // The slot's click.
    void ChangeRunner();
};

}  // namespace game
