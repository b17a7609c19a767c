#pragma once
// The real "Game" scene (the shared fixture) past the first-launch pointer,
// with helpers that press the scene's own buttons.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "game/ui/StartTutorial.h"
#include "tests/common/GameSceneFixture.h"

namespace hud_test {

class HudScene : public scene_test::GameSceneFixture {
protected:
    HudScene() : GameSceneFixture(7) {
        if (!engine::ComponentRegistry::Instance().Find("BoxCollider"))
            engine::ComponentRegistry::Instance().Register<engine::BoxCollider>("BoxCollider");
        // Most tests are past the first-launch pointer; the tutorial test clears this.
        store.SetBool(game::StartTutorial::kDoneKey, true);
    }

    void Load() { LoadGame(); }
    // Presses the centre of a scene object on the screen, as a player would.
    void Press(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        ASSERT_NE(go->GetComponent<engine::RectTransform>(), nullptr);
        app.Click(ScreenCentre(*go));
    }
    void Press(const engine::Ref<engine::Button>& b) {
        ASSERT_TRUE(b);
        Press(&b->GetGameObject());
    }
    void RunSeconds(float s) { Seconds(s); }
};

}  // namespace hud_test
