#include "apps/GameSystems.h"

#include "engine/app/EngineSystems.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Platform.h"
#include "engine/save/KeyValueStore.h"
#include "engine/sdk/SdkServices.h"
#include "game/core/PlayerPrefs.h"

namespace app {

GameSystems::GameSystems(engine::Runtime& runtime, const engine::SimSettings& sim,
                         engine::SimScheduler::Mode mode, std::string consentPath)
    : runtime_(runtime),
      services_(engine::SimulatedServices::Make(sim, mode, std::move(consentPath))),
      retries_(runtime) {
    engine::InstallEngineSystems(runtime);
    // The simulated network is down whenever the device says so (`--offline`, F9).
    services_.ads->SetNetworkProbe([] {
        return engine::Platform::InternetReachability() !=
               engine::NetworkReachability::NotReachable;
    });
    engine::SdkServices::Install(services_.Services());
    // Scene loads are the quiet moments to fold the save's journal into its file.
    sceneLoaded_ = runtime.Scenes().SubscribeSceneLoaded(
        [](engine::Scene&, engine::LoadSceneMode) { game::PlayerPrefs::Store().Checkpoint(); });
}

GameSystems::~GameSystems() {
    runtime_.Scenes().UnsubscribeSceneLoaded(sceneLoaded_);
}

}  // namespace app
