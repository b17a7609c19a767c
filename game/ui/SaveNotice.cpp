/*
 * Keeps one notice object in step with PlayerPrefs::GaveUp by asking it on each frame, so no event
 * is needed when a save fails or recovers.
 */
#include "game/ui/SaveNotice.h"

#include "engine/core/FieldVisitor.h"
#include "engine/ui/Graphic.h"
#include "game/core/PlayerPrefs.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::SaveNotice)

void SaveNotice::Fields(engine::FieldVisitor& v) {
    v.Field("notice", notice);
}

void SaveNotice::Awake() {
    engine::GameObject* go = notice.Get();
    if (!go) return;
    // The words live here, once, whatever the scene's label says.
    if (auto* text = go->GetComponentInChildren<engine::Text>(true)) text->text = kMessage;
    go->SetActive(PlayerPrefs::GaveUp());
}

void SaveNotice::Update() {
    engine::GameObject* go = notice.Get();
    if (!go) return;
    const bool shown = PlayerPrefs::GaveUp();
    // Switched only on a change, so an unchanged state costs just the comparison.
    if (go->ActiveSelf() != shown) go->SetActive(shown);
}

}  // namespace game
