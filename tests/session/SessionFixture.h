#pragma once
// One runtime and a fresh in-memory save per test, installed as the game's store.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/save/MemoryStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/core/Singleton.h"

namespace session_test {

class SessionFixture : public ::testing::Test {
protected:
    // Managers are added one at a time here, so the missing ones stand in.
    SessionFixture() {
        game::PlayerPrefs::SetStore(&store);
        game::SingletonStandInsAllowed() = true;
    }
    ~SessionFixture() override {
        game::SingletonStandInsAllowed() = false;
        game::PlayerPrefs::SetStore(nullptr);
    }

    engine::MemoryStore store;
    engine::Runtime rt;
    engine::LogCapture log;
};

}  // namespace session_test
