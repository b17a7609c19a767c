#pragma once
// The real "Game" scene, headless at 1080 x 1920 with a fresh in-memory save,
// and helpers that press the scene's own buttons through the event system.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/EngineSystems.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/save/MemoryStore.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"
#include "game/core/PlayerPrefs.h"
#include "game/ui/StartTutorial.h"
#include "game/ui/UIManager.h"

namespace hud_test {

class HudScene : public ::testing::Test {
protected:
    HudScene() {
        game::PlayerPrefs::SetStore(&store);
        engine::InstallEngineSystems(rt, {.threadedSceneLoads = false});
        if (!engine::ComponentRegistry::Instance().Find("BoxCollider"))
            engine::ComponentRegistry::Instance().Register<engine::BoxCollider>("BoxCollider");
        engine::Platform::SetInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        engine::Random::Seed(7);
        // Most tests are past the first-launch pointer; the tutorial test clears this.
        store.SetBool(game::StartTutorial::kDoneKey, true);
    }
    ~HudScene() override {
        engine::TweenManager::Default().Reset();
        game::PlayerPrefs::SetStore(nullptr);
    }

    // Loads "Game" and runs its first frame.
    void Load() {
        ASSERT_TRUE(rt.Scenes().LoadSceneNow("Game")) << ::testing::PrintToString(log.Errors());
        app.Step();
        Bind();
    }
    void Bind() {
        ui = game::UIManager::Instance();
        gm = game::GameManager::Instance();
        crowd = game::ChibiManager::Instance();
        ASSERT_FALSE(ui->GetGameObject().Hidden()) << "the scene has no UIManager";
    }

    // "Root/Child/Grandchild" in the active scene, inactive objects included.
    engine::GameObject* Find(const std::string& path) {
        size_t start = 0, slash = path.find('/');
        engine::GameObject* go =
            rt.Scenes().ActiveScene()->Find(path.substr(0, slash), true);
        while (go && slash != std::string::npos) {
            start = slash + 1;
            slash = path.find('/', start);
            const std::string name = path.substr(start, slash - start);
            engine::GameObject* next = nullptr;
            for (engine::Transform* c : go->GetTransform().Children())
                if (c->GetGameObject().Name() == name) next = &c->GetGameObject();
            go = next;
        }
        return go;
    }
    bool Shown(const std::string& path) {
        engine::GameObject* go = Find(path);
        return go && go->ActiveInHierarchy();
    }
    // Presses the centre of a scene object on the screen, as a player would.
    void Press(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        auto* r = go->GetComponent<engine::RectTransform>();
        ASSERT_NE(r, nullptr);
        const engine::Rect rect = r->ScaledCanvasRect();
        engine::Canvas* c = r->GetCanvas();
        app.Click(c ? c->CanvasToScreen(rect.Center()) : rect.Center());
    }
    void Press(const engine::Ref<engine::Button>& b) {
        ASSERT_TRUE(b);
        Press(&b->GetGameObject());
    }
    void RunSeconds(float s) { app.Run(static_cast<int>(s * 60.0f + 0.5f)); }

    engine::MemoryStore store;
    engine::LogCapture log;
    engine::Runtime rt;
    engine::HeadlessApp app{rt, 1080, 1920};
    game::UIManager* ui = nullptr;
    game::GameManager* gm = nullptr;
    game::ChibiManager* crowd = nullptr;
};

}  // namespace hud_test
