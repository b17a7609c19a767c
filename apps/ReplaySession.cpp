/*
 * Sets up one game in this process that runs the same way every time, and plays a recording on it.
 * The constructor fills the in-memory save, seeds Random and builds the runtime, Start then loads
 * the entry scene and makes the app, and only after that may frames be stepped. At the end the
 * save is compared with the recorded one.
 */
#include "apps/ReplaySession.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Platform.h"
#include "game/core/PlayerPrefs.h"

namespace app {

namespace {
constexpr const char* kEntryScene = "Entry";
}

HeadlessGame::HeadlessGame(const std::vector<engine::SaveEntry>& values, uint64_t seed,
                           const engine::SimSettings& sim) {
    // A refusal is only logged, and Start does not report it either.
    if (!FillStore(store_, values))
        engine::Log::Error("replay: the recording's starting values were refused");
    // The store and the seed go in before the runtime and systems exist, so whatever those read or
    // draw while being built already comes from the recording.
    game::PlayerPrefs::SetStore(&store_);
    engine::Random::Seed(seed);
    engine::Platform::SetForcedOffline(false);
    runtime_ = std::make_unique<engine::Runtime>();
    systems_ = std::make_unique<GameSystems>(*runtime_, sim, engine::SimScheduler::Mode::Inline);
    systems_->Services().AdvanceWithFrames(*runtime_);
    runtime_->Scenes().SetThreaded(false);
    engine::AudioOptions audio;
    audio.output = engine::AudioOutput::Silent;
    engine::AudioSystem::Install(*runtime_, audio);
}

// Users go before what they use: the app and the systems were built on the runtime, and the global
// store pointer is cleared before store_ itself is destroyed.
HeadlessGame::~HeadlessGame() {
    app_.reset();
    systems_.reset();
    runtime_.reset();
    game::PlayerPrefs::SetStore(nullptr);
}

bool HeadlessGame::Start(std::string& error) {
    if (!runtime_->Scenes().LoadSceneNow(kEntryScene)) {
        std::optional<engine::SceneLoadFailure> failure = runtime_->Scenes().TakeFailure();
        error = "the scene \"" + std::string(kEntryScene) + "\" cannot be used" +
                (failure ? ": " + failure->error : std::string());
        return false;
    }
    app_ = std::make_unique<engine::HeadlessApp>(*runtime_, 1080, 1920);
    return true;
}

ReplaySession::ReplaySession(const Recording& recording)
    : recording_(recording), game_(recording.startSave, recording.seed, recording.sim) {
    // The player keeps references to the recording and the runtime, so the caller's recording must
    // outlive the session.
    player_.emplace(recording_, game_.GetRuntime());
}

std::string ReplaySession::Difference() const {
    return SaveDifference(recording_.endSave, game_.Store().Entries());
}

}  // namespace app
