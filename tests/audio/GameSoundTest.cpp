// The game's sound and vibration through whole stages played by the bot:
// what the settings let through reaches the mix and the haptics record.
#include <gtest/gtest.h>

#include "AudioFixture.h"
#include "apps/GameSystems.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/save/MemoryStore.h"
#include "game/audio/SoundDirector.h"
#include "game/bot/BotPlayer.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"

namespace audio_test {
namespace {

using engine::HapticPulse;
using engine::Haptics;

// Runs the game headless with a bot at the controls and judges it by three records: the captured
// mix, the mixer's counters and the haptics recorder. GameRun fills a memory store with the
// settings before Play loads the entry scene, so the game starts with them. The preference store
// and the haptics are static state shared between tests, which is why the constructor sets them
// and the destructor puts them back. The last test plays no stage and calls the sound director
// directly.
struct GameRun {
    explicit GameRun(bool sound = true, bool music = true, bool vibration = true) {
        game::PlayerPrefs::SetStore(&store);
        store.SetBool(KeyStore::SoundOnKey, sound);
        store.SetBool(KeyStore::MusicOnKey, music);
        store.SetBool(KeyStore::VibrationOnKey, vibration);
        // A full team past the first-launch hints: the stages reach the finish.
        store.SetInt(KeyStore::TeamSizeKey, 28);
        store.SetBool(KeyStore::StartTutorialDoneKey, true);
        store.SetBool(KeyStore::DragTutorialDoneKey, true);
        // A null backend also starts an empty record, so pulses from an earlier test are not
        // counted.
        Haptics::SetBackend(nullptr);
        engine::Random::Seed(1);
        systems.Services().AdvanceWithFrames(rt);
        rt.Scenes().SetThreaded(false);
        audio = &engine::AudioSystem::Install(rt, {engine::AudioOutput::Loopback, 24, kRate});
        audio->SetSink([this](const std::int16_t* s, int frames) {
            capture.stereo.insert(capture.stereo.end(), s, s + 2 * frames);
        });
    }
    // The destructor's body runs before the members go, so the static pointer to the store is
    // cleared while the store still exists.
    ~GameRun() {
        game::PlayerPrefs::SetStore(nullptr);
        Haptics::SetBackend(nullptr);
        Haptics::SetEnabled(true);
    }
    // The bot plays `stages` attempts from the entry scene.
    void Play(int stages) {
        ASSERT_TRUE(rt.Scenes().LoadSceneNow("Entry"));
        game::BotPlayer bot(rt, {.stages = stages});
        engine::HeadlessApp app(rt, 1080, 1920, kFrame);
        // The cap is 240 seconds of game time a stage, 28,800 frames for two, so a stuck bot fails
        // the assertion below instead of looping forever.
        for (int f = 0; f < stages * 60 * 240 && !bot.Done(); ++f) {
            bot.BeforeFrame();
            app.Step();
        }
        ASSERT_TRUE(bot.Done());
    }
    int Pulses(HapticPulse kind) const {
        int n = 0;
        for (HapticPulse p : Haptics::Recorder()->pulses) n += p == kind;
        return n;
    }

    engine::MemoryStore store;
    engine::Runtime rt;
    app::GameSystems systems{rt, {}, engine::SimScheduler::Mode::Inline};
    engine::AudioSystem* audio = nullptr;
    Capture capture;
    engine::LogCapture log;
};

TEST(GameSound, TwoStagesSoundAndPulseWithinLimits) {
    GameRun run;
    run.Play(2);
    const SoundLevels levels = MeasureLevels(run.capture.stereo.data(), run.capture.stereo.size());
    EXPECT_GT(levels.rmsDb, -35.0) << "well above silence";
    EXPECT_LT(levels.peakDb, -1.0) << "never near clipping";
    EXPECT_GT(run.audio->Stats().started, 20);
    EXPECT_GT(run.Pulses(HapticPulse::Light), 0) << "gates";
    EXPECT_GT(run.Pulses(HapticPulse::Medium), 0) << "walls falling, the stage cleared";
    // Never more than a few a second of game time.
    const double seconds = static_cast<double>(run.capture.Frames()) / kRate;
    // Seconds come from the frames mixed: 441,000 of them make 10 s and allow 10 / kMinInterval
    // pulses.
    EXPECT_LE(Haptics::Recorder()->pulses.size(), seconds / Haptics::kMinInterval);
}

// Each setting read at the start: what it turns off is not in the mix.
TEST(GameSound, SettingsShapeTheMix) {
    struct Case {
        const char* what;
        bool sound, music, vibration;
        bool audible, pulses;
    };
    // In each row audible is sound or music, and pulses follows vibration alone; the "sound only"
    // row has vibration on as well.
    const Case cases[] = {
        {"all off", false, false, false, false, false},
        {"music only", false, true, false, true, false},
        {"sound only", true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameRun run(c.sound, c.music, c.vibration);
        run.Play(1);
        EXPECT_EQ(run.capture.Rms() > 0, c.audible);
        EXPECT_EQ(!Haptics::Recorder()->pulses.empty(), c.pulses);
        // With music on the mix is audible anyway, so the count of started sounds is what shows
        // that effects stayed off. Music must not add to that count.
        if (!c.sound) {
            EXPECT_EQ(run.audio->Stats().started, 0) << "no effect took a source";
        }
        if (!c.music) {
            EXPECT_EQ(run.audio->Music(), engine::kNoSound);
        }
    }
}

// A change during play is saved and heard at once.
TEST(GameSound, SettingChangesApplyAtOnceAndAreSaved) {
    GameRun run;
    ASSERT_TRUE(run.rt.Scenes().LoadSceneNow("Entry"));
    engine::HeadlessApp app(run.rt, 1080, 1920, kFrame);
    ASSERT_TRUE(app.RunUntil([&] { return run.audio->Music() != engine::kNoSound; }, 60 * 20));
    game::SoundDirector::SetMusicOn(false);
    game::SoundDirector::SetSoundOn(false);
    game::SoundDirector::SetVibrationOn(false);
    // The fallback passed is true, so a key that was never written would fail here; a saved false
    // is needed to pass.
    EXPECT_FALSE(run.store.GetBool(KeyStore::MusicOnKey, true));
    EXPECT_FALSE(run.store.GetBool(KeyStore::SoundOnKey, true));
    EXPECT_FALSE(run.store.GetBool(KeyStore::VibrationOnKey, true));
    app.Run(60);  // the music's short fade out
    run.capture.Clear();
    game::SoundDirector::PlayGate(true, 3);
    app.Run(60);
    EXPECT_EQ(run.capture.Rms(), 0.0);
    EXPECT_TRUE(Haptics::Recorder()->pulses.empty());

    game::SoundDirector::SetSoundOn(true);
    game::SoundDirector::SetVibrationOn(true);
    game::SoundDirector::PlayGate(true, 3);
    app.Run(30);
    // The capture still holds the 60 silent frames from above, so the gate fills a third of it at
    // most: its own 30 frames must average above about 0.017 for the whole to pass 0.01.
    EXPECT_GT(run.capture.Rms(), 0.01);
    EXPECT_EQ(Haptics::Recorder()->pulses.size(), 1u);
}

// Which events pulse, and how hard.
TEST(GameSound, EventPulses) {
    // The pulse is an int, not a HapticPulse, to leave room for -1.
    struct Case {
        const char* what;
        void (*event)();
        int pulse;  // -1: none
    };
    const Case cases[] = {
        {"gate", [] { game::SoundDirector::PlayGate(false, 20); },
         static_cast<int>(HapticPulse::Light)},
        {"wall falls", [] { game::SoundDirector::PlayWallFall(); },
         static_cast<int>(HapticPulse::Medium)},
        {"stage cleared", [] { game::SoundDirector::PlayStageCleared(); },
         static_cast<int>(HapticPulse::Medium)},
        {"fight lost", [] { game::SoundDirector::PlayStageFailed(true); },
         static_cast<int>(HapticPulse::Heavy)},
        {"lost to hazards", [] { game::SoundDirector::PlayStageFailed(false); }, -1},
        {"coin", [] { game::SoundDirector::PlayCoin(); }, -1},
        {"unit lost", [] { game::SoundDirector::PlayUnitLost(); }, -1},
    };
    // An empty store leaves the vibration setting at its default, which has to be on for the
    // expected pulses to appear.
    engine::MemoryStore store;
    game::PlayerPrefs::SetStore(&store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Renewed for each case, because the rate limit would otherwise carry over: "wall falls"
        // and "stage cleared" are both Medium and come back to back, so the second would be
        // dropped inside the first one's gap.
        Haptics::SetBackend(nullptr);
        c.event();
        const auto& pulses = Haptics::Recorder()->pulses;
        if (c.pulse < 0) {
            EXPECT_TRUE(pulses.empty());
        } else {
            ASSERT_EQ(pulses.size(), 1u);
            EXPECT_EQ(static_cast<int>(pulses[0]), c.pulse);
        }
    }
    Haptics::SetBackend(nullptr);
    // The store is a local, so the static pointer to it is cleared before it goes out of scope.
    game::PlayerPrefs::SetStore(nullptr);
}

}  // namespace
}  // namespace audio_test
