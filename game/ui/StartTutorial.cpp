/*
 * Shows the pointer's overlay over the start button at scene start until that button has been
 * pressed once, a fact kept in PlayerPrefs under kDoneKey.
 */
#include "game/ui/StartTutorial.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "game/core/PlayerPrefs.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::StartTutorial)

void StartTutorial::Fields(engine::FieldVisitor& v) {
    v.Field("pointer", pointer);
    v.Field("startButton", startButton);
}

void StartTutorial::Start() {
    attentionToTarget* p = pointer.Get();
    engine::Button* button = startButton.Get();
    if (!p) return;
    engine::GameObject* overlay = &p->GetGameObject();
    // Without a button nothing here could dismiss the overlay, so it is hidden just as for a
    // player who is done.
    if (!button || PlayerPrefs::GetBool(kDoneKey, false)) {
        overlay->SetActive(false);
        return;
    }
    overlay->SetActive(true);
    if (auto* rt = button->GetComponent<engine::RectTransform>()) p->setRaycastBlockerToTarget(*rt);
    engine::Ref<engine::GameObject> shown(overlay);
    button->onClick.AddListener([shown] {
        PlayerPrefs::SetBool(kDoneKey, true);
        if (engine::GameObject* go = shown.Get()) go->SetActive(false);
    });
}

}  // namespace game
