/*
 * Switches a card cell between its owned and locked looks and answers its two buttons. A click on
 * an owned card opens its picture; the ad button leads to UnLockSlot through a reward. The cell
 * keeps no lock flag of its own: SlotOnClicked goes by whether the Locked object is active.
 */
#include "game/shop/Slot.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "game/core/PlayerPrefs.h"
#include "game/services/RewardAction.h"
#include "game/ui/UIManager.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::Slot)

namespace {

void Show(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (engine::GameObject* g = go.Get()) g->SetActive(shown);
}

void Show(const engine::Ref<engine::Button>& b, bool shown) {
    if (engine::Button* button = b.Get()) button->GetGameObject().SetActive(shown);
}

}  // namespace

void Slot::Fields(engine::FieldVisitor& v) {
    v.Field("Locked", Locked);
    v.Field("ADButton", ADButton);
    v.Field("SlotButton", SlotButton);
    v.Field("girlImage", girlImage);
}

void Slot::Start() {
    if (engine::Button* b = SlotButton.Get()) b->onClick.AddListener([this] { SlotOnClicked(); });
    if (engine::Button* b = ADButton.Get()) b->onClick.AddListener([this] { ADButtonOnClicked(); });
}

void Slot::UnLockSlot() {
    if (card && card->Sprite) {
        // The key is the sprite's asset name, the same one a stage's collected cards are saved
        // under. The card is marked as well, so the table agrees without reading the save again.
        PlayerPrefs::SetBool(card->Sprite->AssetName(), true);
        card->isUnLocked = true;
    } else {
        engine::Log::Error("Slot: no card to unlock in " + GetGameObject().Name());
    }
    Show(Locked, false);
    Show(ADButton, false);
    if (engine::Image* img = girlImage.Get()) img->GetGameObject().SetActive(true);
}

// Changes only the look: neither the save entry nor the card's own flag is cleared.
void Slot::LockSlot() {
    Show(Locked, true);
    Show(ADButton, true);
    if (engine::Image* img = girlImage.Get()) img->GetGameObject().SetActive(false);
}

void Slot::SlotOnClicked() {
    engine::GameObject* lock = Locked.Get();
    if (lock && lock->ActiveSelf()) return;
    engine::Image* img = girlImage.Get();
    if (!img) return;
    UIManager::Instance()->ShowIllustration(img->sprite);
}

void Slot::ADButtonOnClicked() {
    OfferRewardTo(*this, [](Slot& s) { s.UnLockSlot(); });
}

}  // namespace game
