#pragma once
// Everything a runtime needs around it to play the game scene: the engine's
// systems, the simulated outside services, and a save checkpoint at each scene
// load. The executable and the scene tests set a runtime up through this one place.
#include "engine/core/Runtime.h"
#include "engine/sdk/SimulatedServices.h"

namespace app {

class GameSystems {
public:
    explicit GameSystems(engine::Runtime& runtime, const engine::SimSettings& sim = {},
                         engine::SimScheduler::Mode mode = engine::SimScheduler::Mode::Threaded);
    ~GameSystems();
    GameSystems(const GameSystems&) = delete;
    GameSystems& operator=(const GameSystems&) = delete;

    engine::SimulatedServices& Services() { return services_; }

private:
    engine::Runtime& runtime_;
    engine::SimulatedServices services_;
    int sceneLoaded_ = 0;
};

}  // namespace app
