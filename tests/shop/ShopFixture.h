#pragma once
// The real "Game" scene (the shared fixture) with the executable's services,
// the simulated ad network in manual time: an ad loads, plays and pays only
// when a test lets the network answer.
#include <gtest/gtest.h>

#include <string>

#include "apps/GameSystems.h"
#include "game/services/AdsManager.h"
#include "game/ui/StartTutorial.h"
#include "tests/common/GameSceneFixture.h"

namespace shop_test {

using scene_test::kDt;

inline engine::SimSettings ManualAds() {
    engine::SimSettings s;
    s.ads.latency = 0.5;
    s.ads.watchSeconds = 5.0;
    return s;
}

class ShopScene : public scene_test::GameSceneFixture {
protected:
    ShopScene() : GameSceneFixture(8, /*installEngine=*/false) {
        // Past the first-launch pointer, which leaves only the start control pressable.
        store.SetBool(game::StartTutorial::kDoneKey, true);
    }

    // The ads manager as the entry scene leaves it, then "Game" through its first frame.
    void Load() {
        if (!game::AdsManager::Instance()) {
            engine::GameObject::Create("AdsManager")->AddComponent<game::AdsManager>();
            app.Step();
            Deliver();  // the first loads answer: a rewarded ad is ready
        }
        LoadGame();
        ASSERT_FALSE(ui->GetGameObject().Hidden()) << "the scene has no UIManager";
    }
    // GameManager.ReStart: the reload lands at the end of the frame.
    void Reload() {
        gm->ReStart();
        app.Step();
        app.Step();
        Bind();
    }

    void Deliver(double seconds = 1.0) { systems.Services().scheduler->Advance(seconds); }
    // The shown rewarded ad watched to its end; the reward reaches the main loop
    // one frame after its entry ran.
    void WatchAd() {
        Deliver(5.0);
        app.Step();
        app.Step();
        Deliver();  // the next ad loads
    }
    void CloseAdEarly() {
        systems.Services().ads->CloseShownAd();
        Deliver();
        app.Run(2);
    }
    bool AdShowing() { return systems.Services().ads->CurrentOverlay().visible; }

    // The "Panel" of a menu built from its template under the safe area
    // (the settings, the pause menu).
    template <class Menu>
    engine::GameObject* MenuPanel() {
        Menu* menu = rt.FindObjectOfType<Menu>();
        engine::Transform* t = menu ? menu->GetTransform().Find("Panel") : nullptr;
        return t ? &t->GetGameObject() : nullptr;
    }

    engine::Button* ButtonNamed(const std::string& name) {
        engine::GameObject* go = Find(name);
        return go ? go->GetComponent<engine::Button>() : nullptr;
    }
    using GameSceneFixture::Click;
    void Click(engine::Button* button) {
        ASSERT_NE(button, nullptr);
        Click(&button->GetGameObject());
    }
    void Click(const std::string& name) {
        engine::Button* b = ButtonNamed(name);
        ASSERT_NE(b, nullptr) << "no button " << name;
        Click(b);
    }

    app::GameSystems systems{rt, ManualAds(), engine::SimScheduler::Mode::Manual};
};

}  // namespace shop_test
