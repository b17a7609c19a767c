#pragma once
// Small panel moves the stage-end views share.
#include "engine/core/GameObject.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Button.h"

namespace game::panel {

inline void Show(engine::GameObject* go, bool shown) {
    if (go) go->SetActive(shown);
}

// Grows a hidden button to full size over 1.5 s, then shows it.
inline void ShowAfterGrowing(engine::Button* button) {
    if (!button) return;
    engine::GameObject* go = &button->GetGameObject();
    engine::tween::LocalScale(go->GetTransform(), 1.0f, 1.5f).OnComplete([go] {
        go->SetActive(true);
    });
}

}  // namespace game::panel
