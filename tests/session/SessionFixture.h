#pragma once
// One runtime and a fresh in-memory save per test, installed as the game's store.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/save/MemoryStore.h"
#include "game/session/PlayerPrefs.h"

namespace session_test {

class SessionFixture : public ::testing::Test {
protected:
    SessionFixture() { game::PlayerPrefs::SetStore(&store); }
    ~SessionFixture() override { game::PlayerPrefs::SetStore(nullptr); }

    engine::MemoryStore store;
    engine::Runtime rt;
    engine::LogCapture log;
};

}  // namespace session_test

#include <functional>
#include <map>
#include <string>

namespace session_test {

// Scenes made by functions, for tests that reload a scene without files.
class FunctionScenes : public engine::SceneSource {
public:
    std::map<std::string, std::function<void(engine::Scene&)>> scenes;

    std::shared_ptr<void> Parse(const std::string& name, std::string& error) override {
        if (!scenes.count(name)) {
            error = "no scene named " + name;
            return nullptr;
        }
        return std::make_shared<std::string>(name);
    }
    bool Build(engine::Scene& scene, const std::shared_ptr<void>& parsed, std::string&) override {
        scenes.at(*static_cast<std::string*>(parsed.get()))(scene);
        return true;
    }
};

}  // namespace session_test
