#include "apps/PlayCommand.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "apps/GameSystems.h"
#include "apps/InterfaceReachability.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Resources.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/save/SavePath.h"
#include "engine/save/SqliteStore.h"
#include "game/session/GameManager.h"
#include "game/session/PlayerPrefs.h"

#if defined(STAMPEDE_HAVE_SDL)
#include "engine/platform/sdl/SdlApp.h"
#endif

namespace app {

namespace {

constexpr float kHeadlessDelta = 1.0f / 60.0f;

// Clears the installed store however RunGame leaves.
struct StoreInstall {
    explicit StoreInstall(engine::KeyValueStore* store) { game::PlayerPrefs::SetStore(store); }
    ~StoreInstall() { game::PlayerPrefs::SetStore(nullptr); }
};

// A build tree's executable sits a few folders below the sources; point it at
// their assets unless STAMPEDE_ASSETS says otherwise.
void FindAssets() {
#if defined(STAMPEDE_SOURCE_ASSETS)
    const char* env = std::getenv("STAMPEDE_ASSETS");
    std::error_code ec;
    if ((!env || !*env) && std::filesystem::is_directory(STAMPEDE_SOURCE_ASSETS, ec))
        engine::Resources::SetRoot(STAMPEDE_SOURCE_ASSETS);
#endif
}

}  // namespace

int RunGame(const Options& options) {
    FindAssets();
    std::string path = options.savePath.empty() ? engine::DefaultSavePath() : options.savePath;
    engine::OpenResult opened = engine::SqliteStore::Open(path);
    if (opened.status == engine::OpenStatus::Locked) {
        std::cerr << "stampede: " << opened.message << "\n";
        return 3;
    }
    if (!opened.store) {
        // Playing on without the save would quietly throw the session's progress away.
        std::cerr << "stampede: " << opened.message << "\n";
        return 1;
    }
    StoreInstall install(opened.store.get());

    if (options.seed) engine::Random::Seed(*options.seed);
    engine::Platform::SetForcedOffline(options.offline);
    ReachabilityPoller reachability;
    reachability.Poll();

    engine::Runtime runtime;
    GameSystems systems(runtime, options.sim);
    if (!runtime.Scenes().LoadSceneNow(game::GameManager::kGameScene)) {
        std::cerr << "stampede: the scene \"" << game::GameManager::kGameScene
                  << "\" could not be loaded (see the log above)\n";
        return 1;
    }

    if (options.headless) {
        engine::HeadlessApp app(runtime, 1080, 1920, kHeadlessDelta);
        for (int i = 0; i < *options.frames; ++i) {
            reachability.Poll();
            app.Step();
        }
        return 0;
    }
#if defined(STAMPEDE_HAVE_SDL)
    engine::SdlApp window(runtime);
    if (!window.Open(engine::SdlAppOptions{})) {
        std::cerr << "stampede: no window could be opened (try --headless --frames N)\n";
        return 1;
    }
    int frames = 0;
    return window.Run([&] {
        reachability.Poll();
        if (options.frames && frames++ >= *options.frames) window.RequestQuit();
    });
#else
    std::cerr << "stampede: this build has no window; run with --headless --frames N\n";
    return 1;
#endif
}

}  // namespace app
