/*
 * Shows one character and turns a click into a crowd change and events for the owner. The owner
 * fills the slot through SetLock and SetChibiSlot; until it has data, a click raises only the
 * selection event.
 */
#include "game/shop/ChibiSlot.h"

#include <string>

#include "engine/core/FieldVisitor.h"
#include "game/crowd/ChibiManager.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::ChibiSlot)

const engine::Color ChibiSlot::kAffordable{1, 1, 1, 1};
const engine::Color ChibiSlot::kShort{1.0f, 0.54f, 0.5f, 1};

void ChibiSlot::Fields(engine::FieldVisitor& v) {
    v.Field("chibiImage", chibiImage);
    v.Field("chibiName", chibiName);
    v.Field("Lock", Lock);
    v.Field("priceText", priceText);
    v.Field("isLocked", isLocked);
}

void ChibiSlot::Awake() {
    button = GetGameObject().GetComponent<engine::Button>();
    if (engine::Button* b = button.Get()) b->onClick.AddListener([this] { ChangeRunner(); });
}

void ChibiSlot::SetChibiSlot(ChibiData& data) {
    chibiData = &data;
    if (engine::Image* img = chibiImage.Get()) img->sprite = data.Sprite;
    if (engine::Text* t = chibiName.Get()) t->text = data.Name;
}

// The flag, not the overlay, decides what a click does, and it is set even when no overlay exists.
void ChibiSlot::SetLock(bool _isLocked) {
    if (engine::GameObject* go = Lock.Get()) go->SetActive(_isLocked);
    isLocked = _isLocked;
}

void ChibiSlot::ShowPrice(int cost, bool affordable) {
    engine::Text* t = priceText.Get();
    if (!t) return;
    t->text = std::to_string(cost);
    t->color = affordable ? kAffordable : kShort;
}

void ChibiSlot::ChangeRunner() {
    if (!isLocked && chibiData) {
        ChibiManager::Instance()->ChangeRunner(chibiData->Sprite, true);
        // Raised before the selection event, so the selector has taken over the new character by
        // the time its highlight moves.
        OnChibiChanged.Invoke(*chibiData);
    }
    OnChibiSelected.Invoke(*this);
}

}  // namespace game
