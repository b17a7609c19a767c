#pragma once
// The real "Game" scene, headless at 1080 x 1920, with a fresh in-memory save
// installed as the game's store and the globals a scene test must not inherit
// (reachability, the random seed, the default tween manager) set or reset.
// Clicks go through the event system at the screen point of an object, as a
// finger would press it. Each folder's fixture adds what its tests need.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/app/EngineSystems.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/save/MemoryStore.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

namespace scene_test {

inline constexpr float kDt = 1.0f / 60.0f;

class GameSceneFixture : public ::testing::Test {
protected:
    // installEngine: false where the fixture installs the whole GameSystems instead.
    explicit GameSceneFixture(std::uint64_t seed, bool installEngine = true) {
        game::PlayerPrefs::SetStore(&store);
        if (installEngine) engine::InstallEngineSystems(rt, {.threadedSceneLoads = false});
        engine::Platform::SetInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        engine::Random::Seed(seed);
    }
    ~GameSceneFixture() override {
        engine::TweenManager::Default().Reset();
        game::PlayerPrefs::SetStore(nullptr);
    }

    // Loads "Game" and runs its first frame (Awake, Start), then binds the managers.
    void LoadGame() {
        ASSERT_TRUE(rt.Scenes().LoadSceneNow("Game")) << ::testing::PrintToString(log.Errors());
        app.Step();
        Bind();
    }
    void Bind() {
        gm = game::GameManager::Instance();
        crowd = game::ChibiManager::Instance();
        ui = game::UIManager::Instance();
        ASSERT_FALSE(gm->GetGameObject().Hidden()) << "the scene has no GameManager";
    }

    // "Root/Child/Grandchild" in the active scene, inactive objects included.
    engine::GameObject* Find(const std::string& path) {
        const size_t slash = path.find('/');
        engine::GameObject* root = rt.Scenes().ActiveScene()->Find(path.substr(0, slash), true);
        if (!root || slash == std::string::npos) return root;
        engine::Transform* t = root->GetTransform().Find(path.substr(slash + 1));
        return t ? &t->GetGameObject() : nullptr;
    }
    bool Shown(const std::string& path) {
        engine::GameObject* go = Find(path);
        return go && go->ActiveInHierarchy();
    }
    // The screen point at the centre of a UI object.
    static engine::Vector2 ScreenCentre(engine::GameObject& go) {
        auto* r = go.GetComponent<engine::RectTransform>();
        const engine::Rect rect = r->ScaledCanvasRect();
        engine::Canvas* c = r->GetCanvas();
        return c ? c->CanvasToScreen(rect.Center()) : rect.Center();
    }
    // Presses and releases at the centre of `go`; fails the test when something
    // drawn above would take that press.
    void Click(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        ASSERT_TRUE(go->ActiveInHierarchy()) << go->Name() << " is hidden";
        ASSERT_NE(go->GetComponent<engine::RectTransform>(), nullptr) << go->Name();
        engine::EventSystem::ArrangeLayouts();
        const engine::Vector2 at = ScreenCentre(*go);
        engine::Graphic* hit = engine::EventSystem::Current()->Raycast(at);
        ASSERT_NE(hit, nullptr) << "nothing takes a press on " << go->Name();
        ASSERT_TRUE(IsWithin(hit->GetGameObject(), *go))
            << hit->GetGameObject().Name() << " covers " << go->Name();
        app.Click(at);
    }
    static bool IsWithin(engine::GameObject& go, engine::GameObject& ancestor) {
        for (engine::Transform* t = &go.GetTransform(); t; t = t->Parent())
            if (&t->GetGameObject() == &ancestor) return true;
        return false;
    }
    void Seconds(float s) { app.Run(static_cast<int>(s / kDt + 0.5f)); }

    engine::MemoryStore store;
    engine::LogCapture log;
    engine::Runtime rt;
    engine::HeadlessApp app{rt, 1080, 1920, kDt};
    game::GameManager* gm = nullptr;
    game::ChibiManager* crowd = nullptr;
    game::UIManager* ui = nullptr;
};

}  // namespace scene_test
