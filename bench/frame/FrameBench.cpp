// Whole frames of real stages through the real scene headless, every frame
// also building the draw list a window would submit. Two kinds of case: the
// bot plays one stage from a save chosen so the crowd reaches a given size,
// or a committed recording (bench/frame/recordings) is played back, the same
// frames on every machine. Only running frames count (from the start line to
// the ramp), after the run's first second. Reported: p50, p99 and the
// worst frame in microseconds (the worst one's longest stage in the label), the draw calls of
// the frame's list (median and most), heap allocations per
// running frame (a replaced operator new counts them), the same for the frames in which no unit
// was made (objects are heap objects: a gate's new units allocate), and the worst frame in which
// a gate added 500 units or more. Each case plays its stage once unmeasured first; what that
// play's counted frames allocated, all told, is first_play_allocations (a process's first play
// when the case runs alone, --benchmark_filter). A recording
// that no longer fits the game data fails the run, naming the script that remakes them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "apps/GameSystems.h"
#include "apps/Replay.h"
#include "apps/ReplaySession.h"
#include "bench/frame/CountingNew.h"
#include "engine/app/FrameProfiler.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Resources.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/render/DrawList.h"
#include "engine/save/MemoryStore.h"
#include "game/bot/BotPlayer.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"

namespace {

struct StageCase {
    uint64_t seed;
    int teamSize;  // units at the start, as saved (the game keeps it to 1..28)
    int stage;
    int startUnits = 0;  // when more: the crowd is given that many before the run
};

// What one bot stage's frames cost.
struct StageFrames {
    std::vector<double> us;
    std::vector<int> units;
    std::vector<long> allocations;
    std::vector<bool> running;
    std::vector<int> drawCalls;  // of the frame's finished list, overlays included
    std::vector<engine::FrameProfiler::Slice> worstSlice;
    int maxUnits = 0;
};

struct Size {
    int width, height;
};

// One frame stepped and its draw list built, timed, with what it allocated.
void TimedFrame(engine::HeadlessApp& app, float delta, Size screen, engine::FrameProfiler& profiler,
                engine::FrameBuilder& builder, engine::DrawList& list, StageFrames& out) {
    using Clock = std::chrono::steady_clock;
    const long before = bench::Allocations();
    const auto start = Clock::now();
    profiler.BeginFrame();
    app.Step(delta);
    builder.BuildScene(screen.width, screen.height, list);
    profiler.Mark(engine::FrameProfiler::Slice::DrawList);
    builder.BuildOverlays(list);
    profiler.Mark(engine::FrameProfiler::Slice::UI);
    profiler.EndFrame();
    const auto end = Clock::now();
    // Counted before this frame's records grow their own lists.
    out.allocations.push_back(bench::Allocations() - before);
    out.drawCalls.push_back(list.DrawCalls());
    out.us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    out.worstSlice.push_back(profiler.WorstSlice(profiler.Frames().back()));
    // Never a stand-in: the entry scene has no crowd and no manager.
    game::ChibiManager* cm = game::ChibiManager::Existing();
    const int units = cm ? cm->ChibiCount.Value() : 0;
    out.units.push_back(units);
    const game::GameManager* gm = game::GameManager::Existing();
    out.running.push_back(gm && gm->State);
    out.maxUnits = std::max(out.maxUnits, units);
}

StageFrames PlayStage(const StageCase& c) {
    engine::Log::SetEcho(false);
    engine::Resources::SetRoot(STAMPEDE_BENCH_ASSETS);
    engine::MemoryStore store;
    store.SetInt(KeyStore::TeamSizeKey, c.teamSize);
    store.SetInt(KeyStore::StageKey, c.stage);
    store.SetBool(KeyStore::StartTutorialDoneKey, true);
    game::PlayerPrefs::SetStore(&store);
    engine::Random::Seed(c.seed);
    StageFrames out;
    {
        engine::Runtime runtime;
        app::GameSystems systems(runtime, {}, engine::SimScheduler::Mode::Inline);
        systems.Services().AdvanceWithFrames(runtime);
        runtime.Scenes().SetThreaded(false);
        if (!runtime.Scenes().LoadSceneNow("Entry")) return out;
        game::BotOptions options;
        options.stages = 1;
        game::BotPlayer bot(runtime, options);
        engine::HeadlessApp app(runtime, 1080, 1920, 1.0f / 60.0f);
        engine::FrameProfiler profiler(runtime);
        engine::FrameBuilder builder;
        engine::DrawList list;
        bool grown = c.startUnits <= 0;
        for (int frame = 0; frame < 60 * 240 && !bot.Done(); ++frame) {
            if (!grown) {
                // Before the start line and outside the timed frame.
                game::ChibiManager* crowd = game::ChibiManager::Existing();
                const game::GameManager* manager = game::GameManager::Existing();
                if (crowd && manager && !manager->State && crowd->ChibiCount.Value() > 0) {
                    crowd->CreateChibi(c.startUnits);
                    grown = true;
                }
            }
            bot.BeforeFrame();
            TimedFrame(app, 1.0f / 60.0f, {1080, 1920}, profiler, builder, list, out);
        }
    }
    game::PlayerPrefs::SetStore(nullptr);
    return out;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Whether frame i counts: a running frame after a warm second of the run.
// `warm` counts the running frames so far, from 0 at frame 1.
bool Counted(const StageFrames& f, size_t i, int& warm) {
    return f.running[i] && ++warm > 60;
}

// What the counted frames of a play allocated, all told.
long CountedAllocations(const StageFrames& f) {
    long allocs = 0;
    int warm = 0;
    for (size_t i = 1; i < f.us.size(); ++i)
        if (Counted(f, i, warm)) allocs += f.allocations[i];
    return allocs;
}

// `firstPlay`: the case's unmeasured play, before which the process played
// nothing when the case runs alone (--benchmark_filter).
void Report(benchmark::State& state, const StageFrames& f, const StageFrames& firstPlay) {
    // Running frames after a warm second of the run.
    std::vector<double> running, drawCalls;
    long allocs = 0, runningFrames = 0, quietAllocs = 0, quietFrames = 0;
    double worst = 0, gateWorst = 0;
    size_t worstAt = 0;
    int warm = 0;
    for (size_t i = 1; i < f.us.size(); ++i) {
        if (!Counted(f, i, warm)) continue;
        running.push_back(f.us[i]);
        drawCalls.push_back(f.drawCalls[i]);
        allocs += f.allocations[i];
        ++runningFrames;
        // New units join the trigger world on the step after they were made.
        if (f.units[i] <= f.units[i - 1] && (i < 2 || f.units[i - 1] <= f.units[i - 2])) {
            quietAllocs += f.allocations[i];
            ++quietFrames;
        }
        if (f.us[i] > worst) worst = f.us[i], worstAt = i;
        if (f.units[i] - f.units[i - 1] >= 500) gateWorst = std::max(gateWorst, f.us[i]);
    }
    state.counters["p50_us"] = Percentile(running, 0.50);
    state.counters["p99_us"] = Percentile(running, 0.99);
    state.counters["worst_us"] = worst;
    state.counters["big_gate_us"] = gateWorst;
    state.counters["draw_calls"] = Percentile(drawCalls, 0.50);
    state.counters["draw_calls_max"] =
        drawCalls.empty() ? 0.0 : *std::max_element(drawCalls.begin(), drawCalls.end());
    state.counters["allocations_per_frame"] =
        runningFrames ? double(allocs) / double(runningFrames) : 0.0;
    state.counters["allocations_no_new_units"] =
        quietFrames ? double(quietAllocs) / double(quietFrames) : 0.0;
    state.counters["first_play_allocations"] = double(CountedAllocations(firstPlay));
    state.counters["running_frames"] = double(runningFrames);
    state.counters["units"] = f.maxUnits;
    state.counters["frames"] = double(f.us.size());
    state.SetLabel(std::string("worst frame: ") +
                   engine::FrameProfiler::Name(f.worstSlice[worstAt]));
}

void BM_StageFrames(benchmark::State& state, StageCase c) {
    // One unmeasured play first: a session plays many stages, and the pools
    // (tweens, objects, lists) are sized by the first.
    const StageFrames first = PlayStage(c);
    StageFrames f;
    for (auto _ : state) f = PlayStage(c);
    if (f.us.empty()) {
        state.SkipWithError("the Entry scene did not load");
        return;
    }
    Report(state, f, first);
}

bool g_failed = false;

// Plays the recording back; "" and the frames, or why it could not.
std::string ReplayFrames(const app::Recording& r, StageFrames& out) {
    engine::Log::SetEcho(false);
    app::ReplaySession session(r);
    std::string error;
    if (!session.Start(error)) return error;
    engine::FrameProfiler profiler(session.GetRuntime());
    engine::FrameBuilder builder;
    engine::DrawList list;
    while (!session.Done()) {
        const float delta = session.BeforeFrame();
        TimedFrame(session.App(), delta, {session.Screen().width, session.Screen().height},
                   profiler, builder, list, out);
        session.AfterFrame();
    }
    const std::string diff = session.Difference();
    if (!diff.empty())
        return "the replay went another way than the recording (" + diff +
               "); remake the recordings with " + app::kMakeRecordingsScript;
    return "";
}

void BM_Replay(benchmark::State& state, std::string path) {
    engine::Resources::SetRoot(STAMPEDE_BENCH_ASSETS);
    std::string error;
    std::optional<app::Recording> r = app::LoadRecordingForThisBuild(path, error);
    StageFrames f, warm;
    if (r) error = ReplayFrames(*r, warm);
    if (r && error.empty())
        for (auto _ : state) {
            f = StageFrames{};
            error = ReplayFrames(*r, f);
        }
    else
        for (auto _ : state) {
        }
    if (!error.empty()) {
        if (!r) error += "; remake the recordings with " + std::string(app::kMakeRecordingsScript);
        std::cerr << "bench_frame: " << error << "\n";
        g_failed = true;
        state.SkipWithError(error.c_str());
        return;
    }
    Report(state, f, warm);
}

// One case per committed recording, by file name.
const bool g_recordings = [] {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(STAMPEDE_BENCH_RECORDINGS, ec))
        if (e.path().extension() == ".rec") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files)
        benchmark::RegisterBenchmark(("BM_Replay/" + p.stem().string()).c_str(), BM_Replay,
                                     p.string())
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

// Seeds picked so the crowd reaches about 50, 300 and 2,000 units. A saved
// team stops at 28, from which the track's gates reach about 190 at most, so
// the larger crowds are given their units before the start line.
BENCHMARK_CAPTURE(BM_StageFrames, Crowd50, StageCase{3, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_StageFrames, Crowd300, StageCase{3, 28, 1, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_StageFrames, Crowd2000, StageCase{4, 28, 1, 700})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// STAMPEDE_FRAME_CASE=seed,team,stage[,units] adds a case, to look for other crowds.
const bool g_custom = [] {
    const char* env = std::getenv("STAMPEDE_FRAME_CASE");
    StageCase c{};
    if (env && std::sscanf(env, "%lu,%d,%d,%d", &c.seed, &c.teamSize, &c.stage, &c.startUnits) >= 3)
        benchmark::RegisterBenchmark("BM_StageFrames/Custom", BM_StageFrames, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

}  // namespace

// Our own main, so that a recording which no longer fits fails the run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
