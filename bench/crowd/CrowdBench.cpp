// One frame of a running stage with a crowd of 100, 1,000 and 10,000 units on
// the real Game scene: steering from a held drag, the road sliding, the
// crowd's running hop, the trigger world refreshing every unit's box, and (in
// the second benchmark) a full re-layout with its tweens. The track's own
// content is taken off the road so the crowd keeps its size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/app/EngineSystems.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/tween/TweenManager.h"
#include "game/crowd/ChibiManager.h"
#include "game/formations/ChibiTweener.h"
#include "game/session/GameManager.h"

namespace {

struct Stage {
    engine::Runtime rt;
    engine::HeadlessApp app{rt, 1080, 1920, 1.0f / 60.0f};
    game::ChibiManager* crowd = nullptr;
    float x = 540;
    float dx = 3;

    explicit Stage(int units) {
        engine::Resources::SetRoot(STAMPEDE_SOURCE_DIR "/assets");
        engine::InstallEngineSystems(rt, {.threadedSceneLoads = false});
        engine::Platform::SetInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        if (!rt.Scenes().LoadSceneNow("Game")) std::abort();
        app.Step();
        game::GameManager* gm = game::GameManager::Instance();
        for (engine::Transform* t : gm->Road->Children()) engine::Destroy(&t->GetGameObject());
        crowd = game::ChibiManager::Instance();
        crowd->CreateChibi(units);
        gm->GameStart();
        app.Run(60);  // layout tweens done, running hop on
        app.PointerDown({x, 900});
        app.Step();
    }
    ~Stage() { engine::TweenManager::Default().Reset(); }

    // A finger sweeping left and right across the middle of the screen.
    void SteeredFrame() {
        x += dx;
        if (x > 700 || x < 380) dx = -dx;
        app.PointerMove({x, 900});
        app.Step();
    }
};

void Report(benchmark::State& state, int units) {
    state.counters["units"] = units;
    state.counters["per_unit"] = benchmark::Counter(
        units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RunningFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Stage stage(units);
    if (stage.crowd->ChibiCount.Value() != units) state.SkipWithError("crowd size changed");
    for (auto _ : state) stage.SteeredFrame();
    Report(state, units);
}
BENCHMARK(BM_RunningFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A frame that lays the whole crowd out again (a gate, an obstacle passed, a landing).
void BM_RelayoutFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Stage stage(units);
    for (auto _ : state) {
        stage.crowd->FormatChibi();
        stage.SteeredFrame();
        // Let the 0.5 s layout tweens finish untimed, so they do not pile up.
        state.PauseTiming();
        for (int i = 0; i < 32; ++i) stage.SteeredFrame();
        state.ResumeTiming();
    }
    Report(state, units);
}
BENCHMARK(BM_RelayoutFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same, with every unit a little off its place first (untimed, and its
// boxes refreshed in two frames), so the layout's first frame reads and
// writes each one; in the frame above each stands on its place already.
void BM_RelayoutMovedFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Stage stage(units);
    float d = 0.05f;
    for (auto _ : state) {
        state.PauseTiming();
        d = -d;
        for (engine::Transform* t : stage.crowd->chibiParent->Children())
            t->SetLocalPosition(t->LocalPosition() + engine::Vector3(d, 0, 0));
        stage.SteeredFrame();
        stage.SteeredFrame();
        state.ResumeTiming();
        stage.crowd->FormatChibi();
        stage.SteeredFrame();
        state.PauseTiming();
        for (int i = 0; i < 32; ++i) stage.SteeredFrame();
        state.ResumeTiming();
    }
    Report(state, units);
}
BENCHMARK(BM_RelayoutMovedFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The frame in which a gate adds 1,000 units to a crowd of 1,000: the units
// made, the layout started, then the frame itself and the next one, in which
// the new units join the trigger world.
void BM_GateFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto stage = std::make_unique<Stage>(1000);
        state.ResumeTiming();
        stage->crowd->CreateChibi(2000);
        stage->SteeredFrame();
        stage->SteeredFrame();
        state.PauseTiming();
        stage.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GateFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// A gate adding `added` units to a crowd of `units` standing on its places:
// the units made and the layout started (CreateChibi), then the frame of the
// layout's first pass. Untimed between rounds: the added units die and the
// crowd of `units` settles on its places again. The third argument 0 runs
// the layout with nothing kept between its passes (every unit read).
void BM_GateRelayoutFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    const int added = static_cast<int>(state.range(1));
    game::ChibiManager::SetLayoutMemory(state.range(2) != 0);
    Stage stage(units);
    engine::Transform& parent = *stage.crowd->chibiParent;
    for (auto _ : state) {
        stage.crowd->CreateChibi(units + added);
        stage.SteeredFrame();
        state.PauseTiming();
        for (int i = 0; i < 32; ++i) stage.SteeredFrame();
        while (parent.ChildCount() > static_cast<size_t>(units))
            engine::DestroyImmediate(&parent.GetChild(parent.ChildCount() - 1)->GetGameObject());
        stage.crowd->CreateChibi(units);
        for (int i = 0; i < 32; ++i) stage.SteeredFrame();
        state.ResumeTiming();
    }
    if (stage.crowd->ChibiCount.Value() != units) state.SkipWithError("crowd size changed");
    game::ChibiManager::SetLayoutMemory(true);
    Report(state, units);
}
BENCHMARK(BM_GateRelayoutFrame)
    ->Args({1000, 10, 1})
    ->Args({1000, 10, 0})
    ->Args({1000, 500, 1})
    ->Args({1000, 500, 0})
    ->Args({1000, 1000, 1})
    ->Args({1000, 1000, 0})
    ->Args({10000, 100, 1})
    ->Args({10000, 100, 0})
    ->Args({10000, 5000, 1})
    ->Args({10000, 5000, 0})
    ->Args({10000, 10000, 1})
    ->Args({10000, 10000, 0})
    ->Unit(benchmark::kMillisecond);

// A frame while the whole crowd's 0.5 s layout tweens run (the frames after a gate).
void BM_TweeningFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Stage stage(units);
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 25 == 0) {
            state.PauseTiming();
            for (int i = 0; i < 32; ++i) stage.SteeredFrame();  // the last layout has ended
            stage.crowd->FormatChibi();
            stage.SteeredFrame();  // its first frame, measured above
            state.ResumeTiming();
        }
        stage.SteeredFrame();
    }
    Report(state, units);
}
BENCHMARK(BM_TweeningFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Units with nothing to do: the run not started and the model's idle loop
// stopped. No unit has per-frame work, so the frame should not grow with the crowd.
void BM_StillFrame(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    Stage stage(units);
    game::GameManager::Instance()->State = false;
    if (auto* model = stage.crowd->chibiParent->GetGameObject().GetComponent<game::ChibiTweener>())
        model->StopAllTween();
    stage.app.PointerUp();
    stage.app.Run(2);
    for (auto _ : state) stage.app.Step();
    Report(state, units);
}
BENCHMARK(BM_StillFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
