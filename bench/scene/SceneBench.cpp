// Loading the Game scene: from its JSON file to the end of the first frame,
// the wait a player sees on every restart of a stage.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/app/EngineSystems.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/Resources.h"
#include "engine/save/MemoryStore.h"
#include "engine/sdk/SdkServices.h"
#include "engine/sdk/SimulatedServices.h"
#include "game/core/PlayerPrefs.h"

namespace {

void BM_LoadGameScene(benchmark::State& state) {
    engine::Log::SetEcho(false);
    if (!std::getenv("STAMPEDE_ASSETS")) engine::Resources::SetRoot(STAMPEDE_SOURCE_DIR "/assets");
    engine::MemoryStore store;
    game::PlayerPrefs::SetStore(&store);
    for (auto _ : state) {
        state.PauseTiming();
        {
            engine::Runtime rt;
            engine::InstallEngineSystems(rt, {.threadedSceneLoads = false});
            auto sim = engine::SimulatedServices::Make({}, engine::SimScheduler::Mode::Manual);
            engine::SdkServices::Install(sim.Services());
            state.ResumeTiming();
            rt.Scenes().LoadSceneNow("Game");
            rt.Frame(1.0f / 60);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    game::PlayerPrefs::SetStore(nullptr);
}
BENCHMARK(BM_LoadGameScene)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
