#pragma once
// One runtime per test with the engine's systems installed, a fresh
// in-memory save, and templates kept in a dormant scene where they never wake.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/EngineSystems.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/save/MemoryStore.h"
#include "engine/tween/Tweens.h"
#include "game/core/PlayerPrefs.h"
#include "game/core/Singleton.h"
#include "game/session/GameManager.h"

namespace track_test {

class TrackFixture : public ::testing::Test {
protected:
    TrackFixture() {
        game::PlayerPrefs::SetStore(&store);
        game::SingletonStandInsAllowed() = true;  // the track is tested without the UI
        // Template files name BoxCollider; the game's set-up registers it the same way.
        auto& registry = engine::ComponentRegistry::Instance();
        if (!registry.Find("BoxCollider")) registry.Register<engine::BoxCollider>("BoxCollider");
        engine::tween::Manager().Reset();
        engine::InstallEngineSystems(rt, {.threadedSceneLoads = false});
    }
    ~TrackFixture() override {
        engine::tween::Manager().Reset();
        game::SingletonStandInsAllowed() = false;
        game::PlayerPrefs::SetStore(nullptr);
    }

    // A template root: copies of it wake, it never does.
    engine::GameObject* Template(const std::string& name, engine::Transform* parent = nullptr) {
        if (!templates) templates = &rt.CreateDormantScene("templates");
        return templates->CreateObject(name, parent);
    }
    void Run(float seconds, float dt = 0.01f) {
        rt.RunFrames(static_cast<int>(seconds / dt + 0.5f), dt);
    }
    // Some logged line holds `part`.
    bool Logged(std::string_view part) const {
        for (const auto& line : log.Lines())
            if (line.text.find(part) != std::string::npos) return true;
        return false;
    }
    game::GameManager& Gm() { return *game::GameManager::Instance(); }

    engine::MemoryStore store;
    engine::Runtime rt;
    engine::LogCapture log;
    engine::Scene* templates = nullptr;
};

}  // namespace track_test
