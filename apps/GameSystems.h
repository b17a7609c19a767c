#pragma once
// Everything a runtime needs around it to play the game scene: the engine's
// systems, the simulated outside services, and a save checkpoint at each scene
// load. The executable and the scene tests set a runtime up through this one place.
#include <string>

#include "engine/core/Runtime.h"
#include "engine/sdk/SimulatedServices.h"
#include "game/core/PlayerPrefs.h"

namespace app {

class GameSystems {
public:
    // consentPath: where the simulated consent service keeps its answer
    // ("" keeps it in memory), so a player is asked once per save, not per start.
    explicit GameSystems(engine::Runtime& runtime, const engine::SimSettings& sim = {},
                         engine::SimScheduler::Mode mode = engine::SimScheduler::Mode::Threaded,
                         std::string consentPath = "");
    ~GameSystems();
    GameSystems(const GameSystems&) = delete;
    GameSystems& operator=(const GameSystems&) = delete;

    engine::SimulatedServices& Services() { return services_; }

private:
    engine::Runtime& runtime_;
    engine::SimulatedServices services_;
    // Values the save refused are written again from the frame loop.
    game::SaveRetries retries_;
    int sceneLoaded_ = 0;
};

}  // namespace app
