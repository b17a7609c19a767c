#pragma once
// The real "Game" scene, headless, with a fresh in-memory save and the
// simulated ad network in manual time: an ad loads, plays and pays only when
// a test lets the network answer. Clicks go through the event system at the
// screen point of a button, as a finger would press it.
#include <gtest/gtest.h>

#include <string>

#include "apps/GameSystems.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/save/MemoryStore.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/crowd/ChibiManager.h"
#include "game/services/AdsManager.h"
#include "game/session/GameManager.h"
#include "game/core/PlayerPrefs.h"
#include "game/ui/StartTutorial.h"
#include "game/ui/UIManager.h"

namespace shop_test {

inline constexpr float kDt = 1.0f / 60.0f;

inline engine::SimSettings ManualAds() {
    engine::SimSettings s;
    s.ads.latency = 0.5;
    s.ads.watchSeconds = 5.0;
    return s;
}

class ShopScene : public ::testing::Test {
protected:
    ShopScene() {
        game::PlayerPrefs::SetStore(&store);
        // Past the first-launch pointer, which leaves only the start control pressable.
        store.SetBool(game::StartTutorial::kDoneKey, true);
        engine::Platform::SetInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        engine::Random::Seed(8);
    }
    ~ShopScene() override {
        engine::TweenManager::Default().Reset();
        game::PlayerPrefs::SetStore(nullptr);
    }

    // The ads manager as the entry scene leaves it, then "Game" through its first frame.
    void Load() {
        if (!game::AdsManager::Instance()) {
            engine::GameObject::Create("AdsManager")->AddComponent<game::AdsManager>();
            app.Step();
            Deliver();  // the first loads answer: a rewarded ad is ready
        }
        ASSERT_TRUE(rt.Scenes().LoadSceneNow("Game")) << ::testing::PrintToString(log.Errors());
        app.Step();
        Bind();
    }
    // GameManager.ReStart: the reload lands at the end of the frame.
    void Reload() {
        gm->ReStart();
        app.Step();
        app.Step();
        Bind();
    }
    void Bind() {
        gm = game::GameManager::Instance();
        crowd = game::ChibiManager::Instance();
        ui = game::UIManager::Instance();
        ASSERT_FALSE(ui->GetGameObject().Hidden()) << "the scene has no UIManager";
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
    void Seconds(float s) { app.Run(static_cast<int>(s / kDt + 0.5f)); }

    engine::GameObject* Find(const std::string& name) {
        return rt.Scenes().ActiveScene()->Find(name, true);
    }
    engine::Button* ButtonNamed(const std::string& name) {
        engine::GameObject* go = Find(name);
        return go ? go->GetComponent<engine::Button>() : nullptr;
    }

    // Presses and releases at the centre of the button on screen; fails the test
    // when something else would take that press.
    void Click(engine::Button* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->GetGameObject().ActiveInHierarchy())
            << button->GetGameObject().Name() << " is hidden";
        engine::EventSystem::ArrangeLayouts();
        auto* rect = button->GetGameObject().GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr);
        engine::Canvas* canvas = rect->GetCanvas();
        ASSERT_NE(canvas, nullptr);
        engine::Vector2 at = canvas->CanvasToScreen(rect->ScaledCanvasRect().Center());
        engine::Graphic* hit = engine::EventSystem::Current()->Raycast(at);
        ASSERT_NE(hit, nullptr) << "nothing takes a press on " << button->GetGameObject().Name();
        ASSERT_TRUE(IsWithin(hit->GetGameObject(), button->GetGameObject()))
            << hit->GetGameObject().Name() << " covers " << button->GetGameObject().Name();
        app.Click(at);
    }
    void Click(const std::string& name) {
        engine::Button* b = ButtonNamed(name);
        ASSERT_NE(b, nullptr) << "no button " << name;
        Click(b);
    }
    static bool IsWithin(engine::GameObject& go, engine::GameObject& ancestor) {
        for (engine::Transform* t = &go.GetTransform(); t; t = t->Parent())
            if (&t->GetGameObject() == &ancestor) return true;
        return false;
    }

    engine::MemoryStore store;
    engine::Runtime rt;
    app::GameSystems systems{rt, ManualAds(), engine::SimScheduler::Mode::Manual};
    engine::HeadlessApp app{rt, 1080, 1920, kDt};
    engine::LogCapture log;
    game::GameManager* gm = nullptr;
    game::ChibiManager* crowd = nullptr;
    game::UIManager* ui = nullptr;
};

}  // namespace shop_test
