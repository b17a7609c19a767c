// The browser entry: the same boot as the desktop game (save, services,
// engine systems, the "Game" scene), with the save in localStorage, the
// simulated services delivered from the frame loop and scene loads read
// without a worker, since a plain page has no threads.
#include <filesystem>
#include <memory>
#include <string>

#include "apps/web/WebDebugState.h"
#include "engine/app/EngineSystems.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/web/WebApp.h"
#include "engine/platform/web/WebAudioUnlock.h"
#include "engine/platform/web/WebConsole.h"
#include "engine/platform/web/WebHaptics.h"
#include "engine/platform/web/WebLocalStorage.h"
#include "engine/platform/web/WebUrlOpener.h"
#include "engine/save/BrowserStore.h"
#include "engine/save/MemoryStore.h"
#include "engine/sdk/SimulatedServices.h"
#include "game/core/PlayerPrefs.h"
#include "game/session/GameManager.h"

namespace {

// Everything the page keeps after main returns: the browser calls the frame
// loop from then on.
struct WebGame {
    std::unique_ptr<engine::KeyValueStore> store;
    engine::Runtime runtime;
    engine::SimulatedServices services;
    std::unique_ptr<engine::WebApp> app;
};

std::unique_ptr<engine::KeyValueStore> OpenSave() {
    std::string error;
    if (auto storage = engine::OpenWebLocalStorage(error))
        return std::make_unique<engine::BrowserStore>(std::move(storage));
    engine::Log::Error("save: the browser gives no localStorage (" + error +
                       "); progress lasts only until the page closes");
    return std::make_unique<engine::MemoryStore>();
}

}  // namespace

int main() {
    engine::SendLogToWebConsole();
    engine::Resources::SetRoot("/assets");  // where --preload-file puts them

    auto* game = new WebGame;  // lives as long as the page
    game->store = OpenSave();
    game::PlayerPrefs::SetStore(game->store.get());

    engine::Runtime& runtime = game->runtime;
    auto& registry = engine::ComponentRegistry::Instance();
    if (!registry.Find("BoxCollider")) registry.Register<engine::BoxCollider>("BoxCollider");
    engine::InstallEngineSystems(runtime, {.threadedSceneLoads = false});
    game->services = engine::SimulatedServices::Make({}, engine::SimScheduler::Mode::Inline);
    game->services.AdvanceWithFrames(runtime);
    // Values the browser refused (a full storage) are written again from the frame loop.
    new game::SaveRetries(runtime);  // lives as long as the page
    engine::SdkServices::Install(game->services.Services()).urlOpener =
        std::make_shared<engine::WebUrlOpener>();
    runtime.Scenes().SubscribeSceneLoaded(
        [](engine::Scene&, engine::LoadSceneMode) { game::PlayerPrefs::Store().Checkpoint(); });

    game->app = std::make_unique<engine::WebApp>(runtime);
    if (!game->app->Open(engine::WebAppOptions{})) return 1;
    // The page's sound starts at the player's first tap (browsers allow no
    // sooner); the device must open after the unlock is in place.
    engine::InstallWebAudioUnlock();
    engine::AudioSystem::Install(runtime, {.output = engine::AudioOutput::Device});
    engine::Haptics::SetBackend(std::make_unique<engine::WebHaptics>());
    // The entry scene loads "Game" behind the loading overlay; builds without
    // one start on "Game" itself.
    std::error_code ec;
    const char* first = std::filesystem::exists("/assets/scenes/Entry.json", ec)
                            ? "Entry"
                            : game::GameManager::kGameScene;
    if (!runtime.Scenes().LoadSceneNow(first)) {
        engine::WebApp::ShowPageMessage(std::string("The scene \"") + first +
                                        "\" could not be loaded (see the console)");
        return 1;
    }
    game->app->SetDebugState([game] { return app_web::DebugState(game->runtime, *game->app); });
    // A scene that fails later (the "Game" behind the loading overlay) is told
    // on the page too, with its file and JSON path, instead of a stuck overlay.
    game->app->Run([game] {
        if (auto failure = game->runtime.Scenes().TakeFailure())
            engine::WebApp::ShowPageMessage("The scene \"" + failure->scene +
                                            "\" cannot be used: " + failure->error);
    });
    return 0;
}
