#include "apps/PlayCommand.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "apps/GameSystems.h"
#include "apps/InterfaceReachability.h"
#include "apps/Replay.h"
#include "engine/app/FrameGraph.h"
#include "engine/app/FrameProfiler.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Resources.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/FrameWatchdog.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/render/DrawList.h"
#include "engine/save/MemoryStore.h"
#include "engine/save/SavePath.h"
#include "engine/save/SqliteStore.h"
#include "engine/sdk/SdkServices.h"
#include "game/bot/BotPlayer.h"
#include "game/collection/ChibiTable.h"
#include "game/collection/TableReader.h"
#include "game/core/PlayerPrefs.h"
#include "game/session/GameManager.h"
#include "game/session/SavedProgress.h"
#include "game/ui/FPSText.h"
#include "game/ui/UIManager.h"

#if defined(STAMPEDE_HAVE_SDL)
#include "engine/platform/sdl/SdlApp.h"
#include "engine/platform/sdl/SdlUrlOpener.h"
#endif

namespace app {

namespace {

constexpr float kHeadlessDelta = 1.0f / 60.0f;
constexpr const char* kEntryScene = "Entry";
constexpr const char* kCharacterTable = "ChibiTable";
// A bot stage that has not ended after this much game time is stuck.
constexpr int kBotFramesPerStage = 60 * 240;
// So is one frame that has run this long on the wall clock: it may never
// return, and then no count of frames would see it.
constexpr double kBotSecondsPerFrame = 60.0;

game::BotPlayer::Moment MomentNamed(const std::string& name) {
    if (name == "fight") return game::BotPlayer::Moment::Fight;
    if (name == "walls") return game::BotPlayer::Moment::Walls;
    if (name == "ramp") return game::BotPlayer::Moment::Ramp;
    if (name == "card") return game::BotPlayer::Moment::Card;
    if (name == "failed") return game::BotPlayer::Moment::Failed;
    return game::BotPlayer::Moment::Gates;
}

// The bot's lines on stdout, as they come.
void PrintStages(game::BotPlayer& bot, bool json) {
    if (!json) std::cout << game::BotPlayer::TableHeader() << "\n";
    bot.onStage = [json](const game::BotStageReport& r) {
        std::cout << (json ? r.Json() : r.Line()) << std::endl;
    };
}

void PrintSummary(const game::BotPlayer& bot) {
    int clearable = 0, cleared = 0, clearedOfClearable = 0;
    for (const game::BotStageReport& r : bot.Reports()) {
        clearable += r.clearable;
        cleared += r.cleared;
        clearedOfClearable += r.cleared && r.clearable;
    }
    std::cout << "stages " << bot.Reports().size() << ", cleared " << cleared << ", clearable "
              << clearable << ", cleared of the clearable " << clearedOfClearable << "\n";
}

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

// Times each headless frame's stages, the draw list built as a window would.
struct HeadlessProfile {
    engine::FrameProfiler profiler;
    engine::FrameBuilder builder;
    engine::DrawList list;
    explicit HeadlessProfile(engine::Runtime& rt) : profiler(rt) {}
    void Frame(engine::HeadlessApp& app, float delta) {
        using Slice = engine::FrameProfiler::Slice;
        profiler.BeginFrame();
        app.Step(delta);
        builder.BuildScene(1080, 1920, list);
        profiler.Mark(Slice::DrawList);
        builder.BuildOverlays(list);
        profiler.Mark(Slice::UI);
        profiler.Mark(Slice::GpuSubmit);  // no renderer headless: both stay empty
        profiler.Mark(Slice::Swap);
        profiler.EndFrame();
    }
};

// A scene that failed to load leaves the game behind its loading overlay for
// good: the run stops there, in every mode, saying which file and where.
bool SceneFailed(engine::Runtime& runtime) {
    std::optional<engine::SceneLoadFailure> failure = runtime.Scenes().TakeFailure();
    if (!failure) return false;
    // One write: a worker's log line must not land in the middle of it.
    std::cerr << ("stampede: the scene \"" + failure->scene +
                  "\" cannot be used: " + failure->error + "\n");
    return true;
}

int Play(const Options& options, const std::optional<Recording>& replay,
         engine::KeyValueStore* store, const std::string& path);

bool FinishRecording(const std::string& file, Recording& recording, InputRecorder& recorder,
                     const engine::KeyValueStore& store) {
    recording.inputs = std::move(recorder.Inputs());
    recording.frames = recorder.Frames();
    recording.endSave = store.Entries();
    std::string why;
    if (SaveRecording(file, recording, why)) return true;
    std::cerr << "stampede: " << why << "\n";
    return false;
}

// A replay that ran to its end: false, with the first difference on stderr,
// when the save did not end as recorded.
bool EndedAsRecorded(const Recording& replay, const engine::KeyValueStore& store) {
    const std::string diff = SaveDifference(replay.endSave, store.Entries());
    if (diff.empty()) return true;
    std::cerr << "stampede: the replay went another way than the recording: " << diff << "\n";
    return false;
}

// Taken while the program's statics are set up, before main: the nearest to
// the process's start that the program itself can see.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

bool MainMenuShown() {
    const game::UIManager* ui = game::UIManager::Existing();
    const engine::GameObject* menu = ui ? ui->mainMenu.Get() : nullptr;
    return menu && menu->ActiveInHierarchy();
}

// --time-start: when the first frame and the main menu's first frame were
// done (drawn and shown, in a window), counted from the process's start.
class StartupTimes {
public:
    explicit StartupTimes(bool on) : on_(on) {}
    // After each frame; true once the main menu's first frame is done.
    bool AfterFrame(const char* done) {
        if (!on_ || menu_) return false;
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - g_processStart)
                              .count();
        ++frames_;
        if (!first_) first_ = ms;
        if (!MainMenuShown()) return false;
        menu_ = ms;
        std::printf(
            "start-up: first frame %s at %.1f ms, the main menu's first frame at %.1f ms "
            "(frame %d)\n",
            done, *first_, ms, frames_);
        std::fflush(stdout);
        return true;
    }
    // False, with a line on stderr, when the menu was asked for and never came.
    bool Reached() const {
        if (!on_ || menu_) return true;
        std::cerr << "stampede: the main menu never came (" << frames_ << " frames)\n";
        return false;
    }

private:
    bool on_;
    int frames_ = 0;
    std::optional<double> first_, menu_;
};

}  // namespace

engine::SaveKeyRules SaveCommandRules() {
    FindAssets();
    std::optional<int> characters;
    nlohmann::json json;
    std::string file, error;
    if (game::TableReader::LoadFile(kCharacterTable, json, file, error)) {
        if (auto table = game::ChibiTable::FromJson(json, file, kCharacterTable, nullptr, error))
            characters = static_cast<int>(table->ChibiDatas().size());
    }
    if (!characters)
        std::cerr << "stampede save: the character table cannot be read (" << error
                  << "); \"selectedChibi\" is checked against 0 only\n";
    return game::GameSaveKeyRules(characters);
}

int RunGame(const Options& options) {
    FindAssets();
    std::optional<Recording> replay;
    if (!options.replayPath.empty()) {
        std::string why;
        replay = LoadRecordingForThisBuild(options.replayPath, why);
        if (!replay) {
            std::cerr << "stampede: " << why << "\n";
            return 1;
        }
    }
    std::unique_ptr<engine::KeyValueStore> store;
    std::string path;  // the save file; empty while a replay plays into memory
    if (replay && options.savePath.empty()) {
        store = std::make_unique<engine::MemoryStore>();  // never the player's own save
    } else {
        path = options.savePath.empty() ? engine::DefaultSavePath() : options.savePath;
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
        store = std::move(opened.store);
    }
    if (replay) {
        if (!store->Entries().empty()) {
            std::cerr << "stampede: --replay plays into a new save; " << options.savePath
                      << " already holds values\n";
            return 1;
        }
        if (!FillStore(*store, replay->startSave)) {
            // A replay from other starting values would only go another way.
            std::cerr << "stampede: --replay could not write the recording's starting values into "
                      << options.savePath << "\n";
            return 1;
        }
    }
    StoreInstall install(store.get());
    int code = Play(options, replay, store.get(), path);
    // What the store refused during the session gets a last few tries here.
    if (!game::PlayerPrefs::FlushAtExit()) {
        std::cerr << "stampede: the last progress could not be saved"
                  << (path.empty() ? std::string() : " to " + path) << " (see the log above)\n";
        if (code == 0) code = 1;
    }
    return code;
}

namespace {

int Play(const Options& options, const std::optional<Recording>& replay,
         engine::KeyValueStore* store, const std::string& path) {
    Recording recording;
    if (!options.recordPath.empty()) {
        recording.fingerprint = ReplayFingerprint();
        // A recorded run needs a seed; one from the clock unless given.
        recording.seed = options.seed
                             ? *options.seed
                             : static_cast<uint64_t>(
                                   std::chrono::steady_clock::now().time_since_epoch().count());
        recording.startSave = store->Entries();
    }
    // The services' settings: a replay's own, else the command line's. A
    // recording needs their draws repeatable, so "seed=0" (a fresh one each
    // run) becomes one taken from the run's seed and kept in the file.
    engine::SimSettings sim = replay ? replay->sim : options.sim;
    if (!options.recordPath.empty()) {
        if (sim.ads.seed == 0) {
            const uint64_t mixed = (recording.seed + 1) * 0x9E3779B97F4A7C15ull;
            sim.ads.seed = static_cast<uint32_t>(mixed >> 32);
            if (sim.ads.seed == 0) sim.ads.seed = 1;
        }
        recording.sim = sim;
    }
    if (replay)
        engine::Random::Seed(replay->seed);
    else if (!options.recordPath.empty())
        engine::Random::Seed(recording.seed);
    else if (options.seed)
        engine::Random::Seed(*options.seed);
    engine::Platform::SetForcedOffline(options.offline);
    ReachabilityPoller reachability;
    reachability.Poll();

    engine::Runtime runtime;
    // Headless, the simulated services run on game time: frames are not paced
    // to the clock, so an ad's latency in real time would outlast the run.
    // --threaded keeps the window's threads (a worker delivers the services'
    // answers, scenes parse in the background) on that same game time. A
    // recorded window does as headless does: an answer from another thread
    // lands in whichever frame is running then, which no replay could match.
    // Its frames follow the clock, so the services' delays feel the same.
    // A replay in the window runs on game time too, as what it plays did, and
    // so does a screenshot run, one 1/60 s step a frame: its pictures then show
    // the same moments of the same run however loaded the machine is.
    const bool fixedStep = !options.headless && !options.screenshotPath.empty() && !replay;
    const bool gameClock = options.headless || !options.recordPath.empty() || replay || fixedStep;
    GameSystems systems(runtime, sim,
                        !gameClock         ? engine::SimScheduler::Mode::Threaded
                        : options.threaded ? engine::SimScheduler::Mode::Worker
                                           : engine::SimScheduler::Mode::Inline,
                        path.empty() ? std::string() : path + ".consent");
    if (gameClock) {
        systems.Services().AdvanceWithFrames(runtime);
        // Likewise the loader's scene parse: on the main loop, or the entry
        // scene could wait on it for the whole of a short run.
        runtime.Scenes().SetThreaded(options.threaded);
    }
    game::FPSText::enabledByCommandLine = options.fps;
    std::optional<InputPlayer> player;  // before the first scene: it sets the recorded network
    if (replay) player.emplace(*replay, runtime);

    // Headless runs mix only when asked to write what they played; a window
    // plays to the sound card unless muted.
    engine::AudioOptions audioOptions;
    audioOptions.output =
        options.headless
            ? (options.audioOut.empty() ? engine::AudioOutput::Silent
                                        : engine::AudioOutput::Loopback)
            : (options.mute ? engine::AudioOutput::Silent : engine::AudioOutput::Device);
    engine::AudioSystem& audio = engine::AudioSystem::Install(runtime, audioOptions);
    audio.SetMuted(options.mute);
    engine::WavWriter wav;
    if (!options.audioOut.empty()) {
        std::string error;
        if (audio.Output() != engine::AudioOutput::Loopback) {
            std::cerr << "stampede: --audio-out needs OpenAL Soft's loopback device (see the log "
                         "above)\n";
            return 1;
        }
        if (!wav.Open(options.audioOut, 2, audio.SampleRate(), error)) {
            std::cerr << "stampede: " << error << "\n";
            return 1;
        }
        audio.SetSink([&wav](const std::int16_t* stereo, int frames) {
            wav.Write(stereo, static_cast<size_t>(frames));
        });
    }
    engine::Haptics::SetBackend(options.headless ? nullptr
                                                 : std::make_unique<engine::LoggingHaptics>());

    if (!runtime.Scenes().LoadSceneNow(kEntryScene)) {
        SceneFailed(runtime);
        return 1;
    }

    game::BotOptions botOptions;
    // Headless plays one stage unless told; a window plays on, or a few
    // stages in search of the moment of a screenshot.
    botOptions.stages = options.stages.value_or(
        options.headless ? 1 : (options.screenshotMoment.empty() ? 1000000 : 3));
    botOptions.watchAds = options.watchAds;
    // A failed finish to picture: the bot brings too few units to the ramp.
    for (const std::string& m : options.screenshotMoments)
        if (m == "failed") botOptions.keepForRamp = 25;
    game::BotPlayer bot(runtime, botOptions);
    if (options.bot) PrintStages(bot, options.json);
    StartupTimes startup(options.timeStart);

    if (options.headless) {
        engine::HeadlessApp app(runtime, 1080, 1920, kHeadlessDelta);
        std::unique_ptr<HeadlessProfile> profile;
        if (!options.profilePath.empty()) profile = std::make_unique<HeadlessProfile>(runtime);
        std::optional<InputRecorder> recorder;
        if (!options.recordPath.empty()) recorder.emplace(runtime);
        bool unitsGiven = options.giveUnits <= 0;
        const long long limit =
            replay           ? static_cast<long long>(replay->frames)
            : options.frames ? *options.frames
                             : static_cast<long long>(botOptions.stages) * kBotFramesPerStage;
        std::atomic<long long> frame{0};
        std::optional<engine::FrameWatchdog> watchdog;
        if (options.bot)
            watchdog.emplace(kBotSecondsPerFrame, [&frame](double seconds) {
                std::cerr << "stampede: the bot got stuck (frame " << frame.load()
                          << " has run for " << static_cast<int>(seconds) << " s)" << std::endl;
                std::_Exit(1);  // the main thread is lost in that frame; the save is durable
            });
        for (long long i = 0; i < limit; ++i) {
            frame = i;
            engine::WatchedFrame watched(watchdog ? &*watchdog : nullptr);
            if (!player) reachability.Poll();  // a replay has the recorded network
            if (options.bot) {
                if (bot.Done() && !replay) break;
                bot.BeforeFrame();
            }
            if (!unitsGiven && GiveCrowdUnits(options.giveUnits)) {
                unitsGiven = true;
                if (recorder) recorder->GaveUnits(options.giveUnits);
            }
            // Only a recording being played moves the pointer; a bot along for
            // its report lines gets no say.
            const float delta = player ? player->BeforeFrame() : kHeadlessDelta;
            if (recorder) recorder->BeforeFrame(delta);
            if (profile) {
                profile->Frame(app, delta);
            } else {
                app.Step(delta);
            }
            if (recorder) recorder->AfterFrame();
            if (player) player->AfterFrame();
            if (SceneFailed(runtime)) return 1;
            if (startup.AfterFrame("stepped")) break;
        }
        if (profile) {
            std::string why;
            if (!profile->profiler.WriteTrace(options.profilePath, why)) {
                std::cerr << "stampede: " << why << "\n";
                return 1;
            }
        }
        if (recorder && !FinishRecording(options.recordPath, recording, *recorder, *store))
            return 1;
        if (!startup.Reached()) return 1;
        if (replay && !EndedAsRecorded(*replay, *store)) return 1;
        if (wav.IsOpen()) {
            audio.SetSink({});
            std::string error;
            if (!wav.Close(error)) {
                std::cerr << "stampede: " << error << "\n";
                return 1;
            }
        }
        if (options.bot) {
            if (!options.json) PrintSummary(bot);
            if (!bot.Done() && !options.frames && !replay && !options.timeStart) {
                std::cerr << "stampede: the bot got stuck (" << bot.Reports().size() << " of "
                          << botOptions.stages << " stages played)\n";
                return 1;
            }
        }
        return 0;
    }
#if defined(STAMPEDE_HAVE_SDL)
    engine::SdlApp window(runtime);
    engine::SdlAppOptions windowOptions;
    windowOptions.windowWidth = options.windowWidth;
    windowOptions.windowHeight = options.windowHeight;
    windowOptions.safeInsets = options.safeArea;
    if (fixedStep) {
        // Only the pictures matter: a glimpse of the run, at the machine's pace.
        windowOptions.drawEvery = 15;
        windowOptions.paced = false;
        windowOptions.vsync = false;
    }
    windowOptions.playback = replay.has_value();
    if (!window.Open(windowOptions)) {
        std::cerr << "stampede: no window could be opened (try --headless --frames N)\n";
        return 1;
    }
    // A player's session opens the store page in the system browser; the bot's
    // and screenshot runs keep logging it, so a test never starts a browser.
    // Nor does a replay, which would open it again with every recorded press.
    if (!options.bot && options.screenshotPath.empty() && !replay)
        engine::SdkServices::Current().urlOpener = std::make_shared<engine::SdlUrlOpener>();
    int frames = 0;
    bool shotAsked = false;
    // Several moments: one file each, in the order the run reaches them.
    std::vector<std::string> moments = options.screenshotMoments;
    if (moments.empty() && !options.screenshotMoment.empty()) moments = {options.screenshotMoment};
    const bool several = moments.size() > 1;
    size_t shotsTaken = 0;
    std::vector<bool> taken(moments.size(), false);
    std::unique_ptr<engine::FrameGraph> frameGraph;
    if (options.fps) frameGraph = std::make_unique<engine::FrameGraph>();
    std::unique_ptr<engine::FrameProfiler> profiler;
    if (!options.profilePath.empty()) profiler = std::make_unique<engine::FrameProfiler>(runtime);
    // The window's frames take what the clock gives; a recording notes each
    // one's delta with the rest of what the frame reads.
    std::optional<InputRecorder> recorder;
    if (!options.recordPath.empty()) recorder.emplace(runtime);
    // A replay's frames step by the recorded deltas, with the recorded
    // inputs, however fast this machine draws them.
    window.frameDelta = [&](float measured) {
        const float delta = player ? player->BeforeFrame() : fixedStep ? 1.0f / 60.0f : measured;
        if (recorder) recorder->BeforeFrame(delta);
        // Here, after the bot and the options had their say: every frame is timed.
        if (profiler) profiler->BeginFrame();
        return delta;
    };
    bool unitsGiven = options.giveUnits <= 0;
    window.onStep = [&](engine::SdlApp::Step step) {
        using Slice = engine::FrameProfiler::Slice;
        switch (step) {
            case engine::SdlApp::Step::SceneBuilt:
                if (recorder) recorder->AfterFrame();
                if (player) {
                    player->AfterFrame();
                    if (player->Done()) window.RequestQuit();  // after this frame is shown
                }
                if (profiler) profiler->Mark(Slice::DrawList);
                break;
            case engine::SdlApp::Step::OverlaysBuilt:
                if (profiler) profiler->Mark(Slice::UI);
                break;
            case engine::SdlApp::Step::Submitted:
                if (profiler) profiler->Mark(Slice::GpuSubmit);
                break;
            case engine::SdlApp::Step::Swapped:
                if (profiler) {
                    profiler->Mark(Slice::Swap);
                    profiler->EndFrame();
                }
                if (startup.AfterFrame("drawn")) window.RequestQuit();
                break;
        }
    };
    bool sceneFailed = false;
    if (player && player->Done()) window.RequestQuit();  // a recording of no frames
    int code = window.Run([&] {
        if (!player) reachability.Poll();  // a replay has the recorded network
        if (SceneFailed(runtime)) {
            sceneFailed = true;
            window.RequestQuit();
        }
        // A replay is as long as its recording, whatever --frames or the bot say.
        if (options.frames && !replay && frames++ >= *options.frames) window.RequestQuit();
        if (options.bot) {
            bot.BeforeFrame();
            if (bot.Done() && options.screenshotPath.empty() && !replay) window.RequestQuit();
        }
        if (!unitsGiven && GiveCrowdUnits(options.giveUnits)) {
            unitsGiven = true;
            if (recorder) recorder->GaveUnits(options.giveUnits);
        }
        if (options.screenshotPath.empty() || shotAsked) return;
        if (moments.empty()) {
            if (runtime.TimeData().unscaledTime >= options.screenshotAt) {
                // Saved after this frame is drawn; the loop then ends.
                window.RequestScreenshot(options.screenshotPath, options.shotWidth,
                                         options.shotHeight);
                if (!replay) window.RequestQuit();  // a replay plays on to its end
                shotAsked = true;
            }
            return;
        }
        for (size_t i = 0; i < moments.size(); ++i) {
            if (taken[i] || !bot.Reached(MomentNamed(moments[i]))) continue;
            // One picture per frame; a moment reached together with another waits a frame.
            taken[i] = true;
            ++shotsTaken;
            window.RequestScreenshot(
                several ? ShotPathFor(options.screenshotPath, moments[i]) : options.screenshotPath,
                options.shotWidth, options.shotHeight);
            break;
        }
        if (shotsTaken == moments.size()) {
            if (!replay) window.RequestQuit();
            shotAsked = true;
        } else if (bot.Done() && !replay) {
            for (size_t i = 0; i < moments.size(); ++i)
                if (!taken[i])
                    std::cerr << "stampede: the run never reached " << moments[i] << "\n";
            window.RequestQuit();
        }
    });
    if (profiler) {
        std::string why;
        if (!profiler->WriteTrace(options.profilePath, why)) {
            std::cerr << "stampede: " << why << "\n";
            return 1;
        }
    }
    if (sceneFailed) return 1;
    if (player && !player->Done()) {
        // Esc or the window closed: what was watched is fine, but the end was never reached.
        std::cerr << "stampede: the replay was stopped at frame " << player->Frame() << " of "
                  << replay->frames << ", so its end was not checked\n";
        return 1;
    }
    if (replay && !EndedAsRecorded(*replay, *store)) return 1;
    if (recorder && !FinishRecording(options.recordPath, recording, *recorder, *store)) return 1;
    if (!startup.Reached()) return 1;
    if (options.bot && !options.json) PrintSummary(bot);
    if (!options.screenshotPath.empty() && !shotAsked) return 1;
    return code;
#else
    std::cerr << "stampede: this build has no window; run with --headless --frames N\n";
    return 1;
#endif
}

}  // namespace

}  // namespace app
