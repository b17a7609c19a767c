// The browser entry: the same boot as the desktop game (save, services,
// engine systems, the "Game" scene), with the save in localStorage, the
// simulated services delivered from the frame loop and scene loads read
// without a worker, since a plain page has no threads.
#include <memory>
#include <string>

#include "apps/web/WebDebugState.h"
#include "engine/app/EngineSystems.h"
#include "engine/app/FrameProfiler.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/system/AssetFiles.h"
#include "engine/platform/web/WebApp.h"
#include "engine/platform/web/WebAudioUnlock.h"
#include "engine/platform/web/WebConsole.h"
#include "engine/platform/web/WebDownload.h"
#include "engine/platform/web/WebHaptics.h"
#include "engine/platform/web/WebLocalStorage.h"
#include "engine/platform/web/WebTasks.h"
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
    std::unique_ptr<engine::FrameProfiler> profiler;
};

constexpr const char* kProfileFile = "stampede-profile.json";
// At 4 ms a try, about half a second; then the start-up waits on the shaders.
constexpr int kShaderWaits = 120;
// A frame's share of the sound decode: well under the 50 ms a task may take on
// a slow phone before the page counts as blocked.
constexpr float kDecodeMsPerFrame = 3.0f;

engine::WebStep Step(bool ok) {
    return ok ? engine::WebStep::Next : engine::WebStep::Stop;
}

std::unique_ptr<engine::KeyValueStore> OpenSave() {
    std::string error;
    if (auto storage = engine::OpenWebLocalStorage(error))
        return std::make_unique<engine::BrowserStore>(std::move(storage));
    engine::Log::Error("save: the browser gives no localStorage (" + error +
                       "); progress lasts only until the page closes");
    return std::make_unique<engine::MemoryStore>();
}

// With ?profile=1 in the page's address every frame's stretches are recorded,
// and the P key or the page's "profile" link downloads them as trace events.
void OfferProfile(WebGame& game) {
    if (engine::WebUrlParameter("profile").value_or("0") == "0") return;
    game.profiler = std::make_unique<engine::FrameProfiler>(game.runtime);
    engine::FrameProfiler* profiler = game.profiler.get();
    game.app->OnStep([profiler](engine::WebApp::Step step) {
        using Slice = engine::FrameProfiler::Slice;
        switch (step) {
            case engine::WebApp::Step::SceneBuilt:
                profiler->Mark(Slice::DrawList);
                break;
            case engine::WebApp::Step::OverlaysBuilt:
                profiler->Mark(Slice::UI);
                break;
            case engine::WebApp::Step::Submitted:
                profiler->Mark(Slice::GpuSubmit);
                break;
            case engine::WebApp::Step::Swapped:
                profiler->Mark(Slice::Swap);
                profiler->EndFrame();
                break;
        }
    });
    auto download = [profiler] {
        engine::OfferWebDownload(kProfileFile, "application/json", profiler->TraceJson());
        engine::Log::Info(std::string("profile: ") + kProfileFile + " offered, " +
                          std::to_string(profiler->Frames().size()) + " frames");
    };
    game.app->OnKey("p", download);
    game.app->OnKey("P", download);
    engine::ShowWebLink("stampede-profile", "profile", download);
}

}  // namespace

// The start-up runs as a chain of short browser tasks: the page stays free to
// paint and answer between them, and the context comes first so that the
// browser compiles the shaders while the rest is set up.
int main() {
    engine::SendLogToWebConsole();
    engine::Resources::SetRoot("/assets");  // where --preload-file puts them

    auto* game = new WebGame;  // lives as long as the page
    game->app = std::make_unique<engine::WebApp>(game->runtime);
    engine::RunWebSteps({
        [game] { return Step(game->app->OpenContext(engine::WebAppOptions{})); },
        [game] {
            game->store = OpenSave();
            game::PlayerPrefs::SetStore(game->store.get());
            auto& registry = engine::ComponentRegistry::Instance();
            if (!registry.Find("BoxCollider"))
                registry.Register<engine::BoxCollider>("BoxCollider");
            engine::InstallEngineSystems(game->runtime, {.threadedSceneLoads = false});
            // The "Game" scene's templates load a frame at a time behind the
            // loading overlay instead of all in its activation frame.
            game->runtime.Scenes().SetPrepareWhileHeld(true);
            return engine::WebStep::Next;
        },
        [game] {
            engine::Runtime& runtime = game->runtime;
            game->services =
                engine::SimulatedServices::Make({}, engine::SimScheduler::Mode::Inline);
            game->services.AdvanceWithFrames(runtime);
            // Values the browser refused (a full storage) are written again from the frame loop.
            new game::SaveRetries(runtime);  // lives as long as the page
            engine::SdkServices::Install(game->services.Services()).urlOpener =
                std::make_shared<engine::WebUrlOpener>();
            runtime.Scenes().SubscribeSceneLoaded([](engine::Scene&, engine::LoadSceneMode) {
                game::PlayerPrefs::Store().Checkpoint();
            });
            // The page's sound starts at the player's first tap (browsers allow
            // no sooner); the device must open after the unlock is in place.
            engine::InstallWebAudioUnlock();
            return engine::WebStep::Next;
        },
        [game] {
            // The sounds decode a few milliseconds a frame: all at once they
            // held the "Game" scene's first frame for 160 ms.
            // The device (a sound context of the browser's, 60-80 ms to make on
            // a slow machine) opens inside the first tap, where the page's
            // sound may begin; the game runs silent until then.
            engine::AudioSystem::Install(game->runtime, {.output = engine::AudioOutput::Device,
                                                         .decodeMsPerFrame = kDecodeMsPerFrame,
                                                         .deviceOnRequest = true});
            engine::OnFirstWebGesture([game] {
                if (engine::AudioSystem* audio = engine::AudioSystem::Of(game->runtime))
                    audio->OpenDevice();
            });
            engine::Haptics::SetBackend(std::make_unique<engine::WebHaptics>());
            return engine::WebStep::Next;
        },
        [game, waits = 0]() mutable {
            // The shaders are compiled elsewhere; asking before they are done would wait on them.
            if (!game->app->ShadersReady() && ++waits < kShaderWaits) return engine::WebStep::Later;
            if (game->app->FinishShader()) return engine::WebStep::Later;
            return Step(game->app->FinishOpen());
        },
        [game] {
            // The entry scene loads "Game" behind the loading overlay; builds
            // without one start on "Game" itself.
            const char* first = engine::IsAssetFile(engine::Resources::Root(), "scenes/Entry.json")
                                    ? "Entry"
                                    : game::GameManager::kGameScene;
            if (!game->runtime.Scenes().LoadSceneNow(first)) {
                engine::WebApp::ShowPageMessage(std::string("The scene \"") + first +
                                                "\" could not be loaded (see the console)");
                return engine::WebStep::Stop;
            }
            game->app->SetDebugState(
                [game] { return app_web::DebugState(game->runtime, *game->app); });
            OfferProfile(*game);
            // A scene that fails later (the "Game" behind the loading overlay)
            // is told on the page too, with its file and JSON path, instead of
            // a stuck overlay.
            game->app->Run([game] {
                if (game->profiler) game->profiler->BeginFrame();
                if (auto failure = game->runtime.Scenes().TakeFailure())
                    engine::WebApp::ShowPageMessage("The scene \"" + failure->scene +
                                                    "\" cannot be used: " + failure->error);
            });
            return engine::WebStep::Next;
        },
    });
    return 0;
}
