// The settings screen and the pause menu, through clicks as a player makes
// them: what each switch does to the next sound and to the save, the privacy
// entry, and the pause stopping the road and the tweens.
#include <gtest/gtest.h>

#include "AudioFixture.h"
#include "apps/GameSystems.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/save/MemoryStore.h"
#include "engine/sdk/SimConsentSdk.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/audio/SoundDirector.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/loading/LoadingSceneController.h"
#include "game/session/GameManager.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/SettingsMenu.h"

namespace audio_test {
namespace {

using engine::Haptics;

// Boots the game headless on simulated services and works its menus by clicking real buttons at
// their place on the canvas. Each test calls Boot first, and StartRun after it when it needs the
// pause menu, which is there only during a run. Results are read from the button labels, the
// memory store, the captured mix, the haptics record and the time scale. Preferences, haptics and
// the time scale are static, so the fixture's destructor restores them for the next test.
engine::SimSettings Quiet(bool consentApplies) {
    engine::SimSettings s;
    s.ads.fillRate = 0;  // no welcome-back ad over the menu
    s.consent.formRequired = consentApplies;
    return s;
}

class Menus : public ::testing::Test {
protected:
    // The consent choice comes in as a constructor argument because the systems member takes its
    // settings when it is built, before this body runs.
    explicit Menus(bool consentApplies = true)
        : systems(rt, Quiet(consentApplies), engine::SimScheduler::Mode::Inline) {
        game::PlayerPrefs::SetStore(&store);
        store.SetBool(KeyStore::StartTutorialDoneKey, true);
        store.SetBool(KeyStore::DragTutorialDoneKey, true);
        store.SetInt(KeyStore::TeamSizeKey, 10);
        Haptics::SetBackend(nullptr);
        engine::Random::Seed(3);
        systems.Services().AdvanceWithFrames(rt);
        rt.Scenes().SetThreaded(false);
        audio = &engine::AudioSystem::Install(rt, {engine::AudioOutput::Loopback, 24, kRate});
        audio->SetSink([this](const std::int16_t* s, int frames) {
            capture.stereo.insert(capture.stereo.end(), s, s + 2 * frames);
        });
    }
    ~Menus() override {
        // A test can end while paused, which would leave the scale at 0 and freeze the next one.
        engine::Time::SetTimeScale(1);
        game::PlayerPrefs::SetStore(nullptr);
        Haptics::SetBackend(nullptr);
        Haptics::SetEnabled(true);
    }

    // The main menu up, the music on.
    void Boot() {
        ASSERT_TRUE(rt.Scenes().LoadSceneNow("Entry"));
        // Settings() is null until the menu's scene is up, so it is tested before its button.
        // After 1,800 frames, 30 s of game time, the wait fails and prints the logged errors.
        ASSERT_TRUE(app.RunUntil([&] { return Settings() && Shown(Settings()->gearButton.Get()); },
                                 60 * 30))
            << ::testing::PrintToString(log.Errors());
        // The loading overlay fades off the menu before it takes clicks.
        ASSERT_TRUE(app.RunUntil(
            [&] {
                // No overlay, an overlay without a canvas group and one faded to zero all count as
                // gone.
                auto* loading = rt.FindObjectOfType<game::LoadingSceneController>();
                return !loading || !loading->canvasGroup || loading->canvasGroup->alpha <= 0.0f;
            },
            60 * 10));
    }
    // Looked up on each call instead of being stored, since loading a scene replaces the object;
    // null when there is none.
    game::SettingsMenu* Settings() { return rt.FindObjectOfType<game::SettingsMenu>(); }
    game::PauseMenu* Pause() { return rt.FindObjectOfType<game::PauseMenu>(); }
    static bool Shown(const engine::Button* b) { return b && b->IsActiveAndEnabled(); }

    // A press and release on a button's centre, as the pointer does it.
    void Click(engine::Button* b) {
        ASSERT_TRUE(Shown(b));
        auto* r = b->GetComponent<engine::RectTransform>();
        engine::Canvas* c = r->GetCanvas();
        // The button's centre is in canvas units and the pointer works in screen pixels, hence the
        // conversion.
        app.Click(c->CanvasToScreen(r->ScaledCanvasRect().Center()));
        app.Step();
    }
    std::string Label(engine::Button* b) {
        auto* t = b->GetGameObject().GetComponentInChildren<engine::Text>(true);
        return t ? t->text : "";
    }
    // Mixes a coin and reports whether anything was heard.
    bool CoinHeard() {
        // Cleared first, so only the next 20 frames count. Music in the mix counts as heard too: a
        // caller expecting silence must switch it off and let it fade beforehand.
        capture.Clear();
        game::SoundDirector::PlayCoin();
        app.Run(20);
        return capture.Rms() > 0;
    }
    void StartRun() {
        engine::Button* start = nullptr;
        for (engine::Button* b : rt.FindObjectsOfType<engine::Button>(false))
            if (b->GetGameObject().Name() == "StartButton") start = b;
        // If no button had that name, start is still null and Click's first assertion reports it.
        Click(start);
        ASSERT_TRUE(app.RunUntil(
            [&] { return game::PauseMenu::Running() && Shown(Pause()->pauseButton.Get()); }, 600));
    }

    // Order matters here: the systems and the app hold the runtime and so follow it, and the
    // store, declared first, is destroyed last.
    engine::MemoryStore store;
    engine::Runtime rt;
    app::GameSystems systems;
    engine::HeadlessApp app{rt, 1080, 1920, kFrame};
    engine::AudioSystem* audio = nullptr;
    Capture capture;
    engine::LogCapture log;
};

TEST_F(Menus, EachSwitchChangesTheNextSoundAndIsSaved) {
    Boot();
    game::SettingsMenu* s = Settings();
    Click(s->gearButton.Get());
    ASSERT_TRUE(s->IsOpen());
    EXPECT_FALSE(Shown(s->gearButton.Get())) << "the gear hides under its panel";
    EXPECT_EQ(Label(s->soundButton.Get()), "SOUND: ON");
    ASSERT_TRUE(CoinHeard());

    Click(s->soundButton.Get());
    EXPECT_EQ(Label(s->soundButton.Get()), "SOUND: OFF");
    EXPECT_FALSE(store.GetBool(KeyStore::SoundOnKey, true));
    app.Run(90);  // the click's own sound and the music's beat fade from the mix
    Click(s->musicButton.Get());
    EXPECT_FALSE(store.GetBool(KeyStore::MusicOnKey, true));
    EXPECT_EQ(audio->Music(), engine::kNoSound);
    app.Run(30);
    // One sample other than zero would fail this, which is why the fades above are waited out.
    EXPECT_FALSE(CoinHeard());

    Click(s->vibrationButton.Get());
    EXPECT_FALSE(store.GetBool(KeyStore::VibrationOnKey, true));
    game::SoundDirector::PlayGate(false, 20);
    EXPECT_TRUE(Haptics::Recorder()->pulses.empty());

    Click(s->soundButton.Get());
    // The fallback is now false, so only a saved true passes.
    EXPECT_TRUE(store.GetBool(KeyStore::SoundOnKey, false));
    EXPECT_TRUE(CoinHeard());
    Click(s->closeButton.Get());
    EXPECT_FALSE(s->IsOpen());
    EXPECT_TRUE(Shown(s->gearButton.Get()));
}

TEST_F(Menus, PrivacyOptionsOpenTheConsentFormAgain) {
    Boot();
    auto consent = systems.Services().consent;
    ASSERT_FALSE(consent->FormShowing()) << "the first form was answered at start";
    engine::SimConsentSettings wait;
    // The form at start was answered without a click. With Wait the reopened one stays up, so the
    // polling below can see it; this has to be set before the privacy button is pressed.
    wait.answer = engine::SimConsentSettings::Answer::Wait;
    consent->SetSettings(wait);
    game::SettingsMenu* s = Settings();
    Click(s->gearButton.Get());
    ASSERT_TRUE(Shown(s->privacyButton.Get()));
    Click(s->privacyButton.Get());
    ASSERT_TRUE(app.RunUntil([&] { return consent->FormShowing(); }, 120));
}

// TEST_F builds its fixture without arguments, so a subclass is needed to pass false.
class MenusWithoutConsentRules : public Menus {
protected:
    MenusWithoutConsentRules() : Menus(false) {}
};

TEST_F(MenusWithoutConsentRules, NoPrivacyEntry) {
    Boot();
    game::SettingsMenu* s = Settings();
    Click(s->gearButton.Get());
    // Shows that the panel is open, so the missing privacy button is not just hidden along with
    // it.
    EXPECT_TRUE(s->IsOpen());
    EXPECT_FALSE(Shown(s->privacyButton.Get()));
}

TEST_F(Menus, PauseStopsTheRoadAndTheTweensAndResumeGoesOn) {
    Boot();
    StartRun();
    game::GameManager* gm = game::GameManager::Instance();
    engine::Transform* road = gm->Road.Get();
    ASSERT_NE(road, nullptr);
    // A tween of our own beside the game's, to see it hold.
    engine::GameObject* marker = engine::GameObject::Create("Probe");
    // Ten seconds long, so the tween is still under way after the 90 frames run below.
    engine::tween::MoveX(marker->GetTransform(), 100.0f, 10.0f);

    Click(Pause()->pauseButton.Get());
    ASSERT_TRUE(Pause()->IsPaused());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    // Read once the pause is in force; at a time scale of 0 the positions must then match exactly,
    // not nearly, after 60 frames.
    const float roadZ = road->Position().z, markerX = marker->GetTransform().Position().x;
    app.Run(60);
    EXPECT_EQ(road->Position().z, roadZ);
    EXPECT_EQ(marker->GetTransform().Position().x, markerX);
    EXPECT_FALSE(Shown(Pause()->pauseButton.Get()));

    Click(Pause()->resumeButton.Get());
    app.Run(30);
    EXPECT_FALSE(Pause()->IsPaused());
    EXPECT_NE(road->Position().z, roadZ);
    EXPECT_GT(marker->GetTransform().Position().x, markerX);
}

TEST_F(Menus, RestartReloadsTheStageAndBackgroundPauses) {
    Boot();
    StartRun();
    // Away from the game mid-run: it comes back paused, not running.
    engine::Platform::SendPause(rt, true);
    engine::Platform::SendPause(rt, false);
    app.Step();
    ASSERT_TRUE(Pause()->IsPaused());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);

    // The settings open over the pause panel.
    Click(Pause()->settingsButton.Get());
    EXPECT_TRUE(Settings()->IsOpen());
    // Closed again so that the restart button underneath can be clicked.
    Click(Settings()->closeButton.Get());

    const game::GameManager* before = game::GameManager::Instance();
    // Copied now because the restart replaces the manager; afterwards the old pointer is only
    // compared, not followed.
    const int stage = before->Stage;
    Click(Pause()->restartButton.Get());
    ASSERT_TRUE(app.RunUntil(
        [&] { return game::GameManager::Instance() && game::GameManager::Instance() != before; },
        600));
    app.Run(5);
    EXPECT_EQ(game::GameManager::Instance()->Stage, stage);
    // The run was paused at 0 when restart was clicked, so the reload has to bring the scale back
    // to 1.
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(game::PauseMenu::Running()) << "back at the stage's start menu";
}

}  // namespace
}  // namespace audio_test
