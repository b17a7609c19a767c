#pragma once
// The game set up in this process as `stampede --headless` sets it up (save
// in memory, services and scene loads on game time, silent sound), for the
// frame benchmark and for tests that drive frames themselves. A
// ReplaySession plays a recording on it, as `--headless --replay` does.
#include <memory>
#include <optional>
#include <string>

#include "apps/GameSystems.h"
#include "apps/Replay.h"
#include "engine/core/Runtime.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/save/MemoryStore.h"

namespace app {

class HeadlessGame {
public:
    // The save starts with `values`; Random gets `seed`; the simulated
    // services behave as `sim` says.
    HeadlessGame(const std::vector<engine::SaveEntry>& values, uint64_t seed,
                 const engine::SimSettings& sim = {});
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Loads the entry scene; false with `error` set when it cannot be used.
    bool Start(std::string& error);
    engine::Runtime& GetRuntime() { return *runtime_; }
    engine::HeadlessApp& App() { return *app_; }
    engine::MemoryStore& Store() { return store_; }
    const engine::MemoryStore& Store() const { return store_; }

private:
    engine::MemoryStore store_;
    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<GameSystems> systems_;
    std::unique_ptr<engine::HeadlessApp> app_;
};

class ReplaySession {
public:
    explicit ReplaySession(const Recording& recording);
    bool Start(std::string& error) { return game_.Start(error); }

    bool Done() const { return player_->Done(); }
    // Applies the frame's inputs; returns the delta to step it by.
    float BeforeFrame() { return player_->BeforeFrame(); }
    void AfterFrame() { player_->AfterFrame(); }
    void Step() {
        game_.App().Step(BeforeFrame());
        AfterFrame();
    }
    // The screen the frame was recorded on (the size to build its draw list at).
    const ScreenChange& Screen() const { return player_->Screen(); }
    engine::Runtime& GetRuntime() { return game_.GetRuntime(); }
    engine::HeadlessApp& App() { return game_.App(); }
    // "" when the save ended as recorded, else where it went another way.
    std::string Difference() const;

private:
    const Recording& recording_;
    HeadlessGame game_;
    std::optional<InputPlayer> player_;
};

}  // namespace app
