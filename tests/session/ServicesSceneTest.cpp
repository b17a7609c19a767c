// The outside services as a player meets them in the shipped scenes: the
// first-start app-open ad behind the loading overlay, ad closes and the
// privacy options form's pause that must not chain into app-open ads, the
// rating invitation, the offline alert's text, the simulated network's
// settings and the consent answer kept per save.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "SessionFixture.h"
#include "apps/GameSystems.h"
#include "engine/app/AdOverlay.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/render/DrawList.h"
#include "engine/sdk/SimConsentSdk.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/core/KeyStore.h"
#include "game/services/AdsManager.h"
#include "game/ui/SettingsMenu.h"

namespace {

constexpr const char* kShowingAppOpen = "Showing app open ad.";

engine::SimSettings Settings(double latency, bool autoClose = true, double fill = 1.0) {
    engine::SimSettings s;
    s.ads.latency = latency;
    s.ads.autoClose = autoClose;
    s.ads.fillRate = fill;
    s.ads.seed = 3;
    return s;
}

// A whole game as the executable runs it headless: services on game time,
// scene files parsed on the main loop.
struct World {
    explicit World(const engine::SimSettings& sim, std::string consentPath = "")
        : systems(rt, sim, engine::SimScheduler::Mode::Inline, std::move(consentPath)) {
        game::PlayerPrefs::SetStore(&store);
        systems.Services().AdvanceWithFrames(rt);
        rt.Scenes().SetThreaded(false);
        engine::Platform::SetInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    ~World() {
        engine::Platform::SetForcedOffline(false);
        game::PlayerPrefs::SetStore(nullptr);
    }

    bool InGame() {
        return rt.Scenes().ActiveScene() && rt.Scenes().ActiveScene()->Name() == "Game";
    }
    bool AdShowing() { return systems.Services().ads->CurrentOverlay().visible; }
    // "Root/Child/..." in the active scene.
    engine::GameObject* Find(const std::string& path) {
        const size_t slash = path.find('/');
        engine::GameObject* root = rt.Scenes().ActiveScene()->Find(path.substr(0, slash), true);
        if (!root || slash == std::string::npos) return root;
        engine::Transform* t = root->GetTransform().Find(path.substr(slash + 1));
        return t ? &t->GetGameObject() : nullptr;
    }
    // A finger on the ad's close control.
    void CloseAd() {
        float x0, y0, x1, y1;
        engine::AdOverlay::CloseRect(rt.ScreenWidth(), rt.ScreenHeight(), x0, y0, x1, y1);
        app.Click({(x0 + x1) * 0.5f, (y0 + y1) * 0.5f});
    }
    // A press at the button's centre; the test fails when something else would take it.
    void Click(const std::string& path) {
        engine::GameObject* go = Find(path);
        ASSERT_NE(go, nullptr) << path;
        Press(go, path);
    }
    void Press(engine::GameObject* go, const std::string& path) {
        ASSERT_NE(go, nullptr) << path;
        ASSERT_TRUE(go->ActiveInHierarchy()) << path << " is hidden";
        auto* rect = go->GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr);
        engine::Vector2 at = rect->GetCanvas()->CanvasToScreen(rect->ScaledCanvasRect().Center());
        engine::Graphic* hit = engine::EventSystem::Current()->Raycast(at);
        ASSERT_NE(hit, nullptr) << "nothing takes a press on " << path;
        ASSERT_TRUE(hit->GetTransform().IsChildOf(go->GetTransform()) ||
                    &hit->GetGameObject() == go)
            << hit->GetGameObject().Name() << " covers " << path;
        app.Click(at);
    }

    engine::MemoryStore store;
    engine::Runtime rt;
    app::GameSystems systems;
    engine::HeadlessApp app{rt};
    engine::LogCapture log;
};

// ---- the first start ----------------------------------------------------------------------

TEST(FirstStart, TheAppOpenAdShowsOnceWhileTheOverlayHoldsTheGame) {
    for (double latency : {0.5, 0.01, 0.0}) {
        SCOPED_TRACE(::testing::Message() << "latency " << latency);
        World w(Settings(latency));
        ASSERT_TRUE(w.rt.Scenes().LoadSceneNow("Entry"));
        int adFrames = 0, gameUnderAd = 0;
        for (int frame = 0; frame < 900; ++frame) {
            w.app.Step();
            if (w.AdShowing()) {
                ++adFrames;
                gameUnderAd += w.InGame();
            }
        }
        EXPECT_EQ(w.log.Count(kShowingAppOpen), 1);
        EXPECT_GT(adFrames, 60);  // it really held the screen
        EXPECT_EQ(gameUnderAd, 0) << "the game scene started beneath the ad";
        EXPECT_TRUE(w.InGame());
        EXPECT_EQ(w.log.Count("App open ad is not ready yet."), 0);
        EXPECT_FALSE(game::AdsManager::Instance()->isNewStart);
    }
}

TEST(FirstStart, WithNoAdToShowTheGameStartsAfterTheHold) {
    World w(Settings(0.5, true, 0.0));
    ASSERT_TRUE(w.rt.Scenes().LoadSceneNow("Entry"));
    ASSERT_TRUE(w.app.RunUntil([&] { return w.InGame(); }, 600));
    w.app.Run(60);
    EXPECT_EQ(w.log.Count(kShowingAppOpen), 0);
    EXPECT_FALSE(game::AdsManager::Instance()->isNewStart);
}

// Each kind's close, by its close control: the pause the ad caused is ours,
// so no app-open ad follows; a real trip to the background still brings one.
TEST(FirstStart, ClosingAnAdOfAnyKindStartsNoAppOpenAd) {
    World w(Settings(0.2, /*autoClose=*/false));
    ASSERT_TRUE(w.rt.Scenes().LoadSceneNow("Entry"));
    ASSERT_TRUE(w.app.RunUntil([&] { return w.AdShowing(); }, 600));
    struct Kind {
        const char* name;
        std::function<void(game::AdsManager&)> show;
    };
    const Kind kinds[] = {
        {"app-open (first start)", nullptr},
        {"rewarded", [](game::AdsManager& m) { m.ShowRewardedAd(); }},
        {"interstitial", [](game::AdsManager& m) { m.ShowInterstitialAd(); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        if (k.show) {
            k.show(*game::AdsManager::Instance());
            ASSERT_TRUE(w.app.RunUntil([&] { return w.AdShowing(); }, 120));
        }
        w.app.Run(6 * 60);  // watched to its end
        const int shown = w.log.Count(kShowingAppOpen);
        w.CloseAd();
        w.app.Run(120);
        EXPECT_FALSE(w.AdShowing());
        EXPECT_EQ(w.log.Count(kShowingAppOpen), shown);
        EXPECT_EQ(w.log.Count("App open ad is not ready yet."), 0);
        EXPECT_TRUE(w.InGame());
    }
    engine::Platform::SendPause(w.rt, true);
    w.app.Run(10);
    engine::Platform::SendPause(w.rt, false);
    w.app.Run(2);
    EXPECT_EQ(w.log.Count(kShowingAppOpen), 2);
    EXPECT_TRUE(w.AdShowing());
}

// The privacy options form, opened from the settings screen: a pause it causes
// is the form's, so neither order of its close and the app's return starts an
// app-open ad (nor does a second press, refused while the form shows); a form
// that paused nothing, or failed, leaves the next real trip to the background
// its ad.
TEST(PrivacyOptions, TheFormsPauseStartsNoAppOpenAd) {
    enum class Pause { None, ReturnAfterClose, ReturnBeforeClose };
    struct Case {
        const char* name;
        Pause pause;
        bool fails;
        bool twice = false;
    } cases[] = {
        {"paused, back after the close", Pause::ReturnAfterClose, false},
        {"paused, back before the close", Pause::ReturnBeforeClose, false},
        {"pressed twice, paused, back after the close", Pause::ReturnAfterClose, false, true},
        {"no pause", Pause::None, false},
        {"the form fails", Pause::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(Settings(0.2));
        ASSERT_TRUE(w.rt.Scenes().LoadSceneNow("Entry"));
        game::SettingsMenu* settings = nullptr;
        auto* ads = game::AdsManager::Instance();
        // Past the first start's ad and the loading overlay, a new ad loaded.
        ASSERT_TRUE(w.app.RunUntil(
            [&] {
                settings = w.rt.FindObjectOfType<game::SettingsMenu>();
                return w.InGame() && settings && settings->gearButton.Get() &&
                       settings->gearButton->IsActiveAndEnabled() && !w.AdShowing() &&
                       game::AdsManager::Instance()->IsAppOpenAdLoaded();
            },
            60 * 30));
        w.app.Run(120);
        ads = game::AdsManager::Instance();
        ASSERT_FALSE(ads->isGDPRShowing);
        auto consent = w.systems.Services().consent;
        engine::SimConsentSettings form;
        form.answer = engine::SimConsentSettings::Answer::Wait;
        if (c.fails) form.failure = engine::SimConsentSettings::Failure::Form;
        consent->SetSettings(form);
        const int shown = w.log.Count(kShowingAppOpen);

        w.Press(&settings->gearButton->GetGameObject(), "GearButton");
        w.app.Run(2);
        w.Press(&settings->privacyButton->GetGameObject(), "PrivacyButton");
        if (c.fails) {
            w.app.Run(60);
            EXPECT_FALSE(consent->FormShowing());
        } else {
            ASSERT_TRUE(w.app.RunUntil([&] { return consent->FormShowing(); }, 120));
        }
        if (c.twice) {
            w.Press(&settings->privacyButton->GetGameObject(), "PrivacyButton");
            w.app.Run(60);
            ASSERT_EQ(w.log.Count("Privacy options: Error 4: The consent form is already showing."),
                      1);
            EXPECT_TRUE(ads->isGDPRShowing) << "the refusal cleared the showing form's mark";
        }
        if (c.pause != Pause::None) {
            engine::Platform::SendPause(w.rt, true);
            w.app.Run(10);
        }
        if (c.pause == Pause::ReturnBeforeClose) {
            engine::Platform::SendPause(w.rt, false);
            w.app.Run(2);
        }
        if (!c.fails) consent->AnswerForm(true);
        w.app.Run(30);
        EXPECT_FALSE(consent->FormShowing());
        if (c.pause == Pause::ReturnAfterClose) {
            engine::Platform::SendPause(w.rt, false);
            w.app.Run(2);
        }
        w.app.Run(30);
        EXPECT_EQ(w.log.Count(kShowingAppOpen), shown) << "the form's close started an ad";
        EXPECT_FALSE(w.AdShowing());
        EXPECT_FALSE(ads->isGDPRShowing) << "the mark outlived the form";

        // The player's own trip to the background still brings one.
        engine::Platform::SendPause(w.rt, true);
        w.app.Run(10);
        engine::Platform::SendPause(w.rt, false);
        w.app.Run(2);
        EXPECT_EQ(w.log.Count(kShowingAppOpen), shown + 1);
        EXPECT_TRUE(w.AdShowing());
    }
}

// ---- the rating invitation ----------------------------------------------------------------

TEST(ReviewInvitation, StageThreeShowsItAndItsControlsAnswer) {
    struct Case {
        const char* control;
        bool rated;
    } cases[] = {{"RateButton", true}, {"LaterButton", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        World w(Settings(0.5));
        w.store.SetInt(KeyStore::StageKey, 3);
        ASSERT_TRUE(w.rt.Scenes().LoadSceneNow("Game"));
        w.app.Run(20);
        engine::GameObject* invitation = w.Find("ReviewPanel/Invitation");
        ASSERT_NE(invitation, nullptr);
        ASSERT_TRUE(engine::EventSystem::Shows(*invitation));
        EXPECT_TRUE(w.store.GetBool("3isReview"));
        // Drawn above the main menu: a press on it lands on the invitation.
        w.Click(std::string("ReviewPanel/Invitation/Card/") + c.control);
        w.app.Run(60);
        EXPECT_FALSE(invitation->ActiveSelf());
        EXPECT_EQ(w.store.GetBool(KeyStore::IsReviewKey, false), c.rated);
        EXPECT_EQ(w.log.Count("playReviewInfo Not Null!"), c.rated ? 1 : 0);
    }
}

// ---- the offline alert and every other label ----------------------------------------------

TEST(OfflineAlert, EveryLineStaysInsideTheScreen) {
    World w(Settings(0.5));
    engine::Platform::SetForcedOffline(true);
    ASSERT_TRUE(w.rt.Scenes().LoadSceneNow("Game"));
    w.app.Run(3);
    ASSERT_TRUE(w.Find("InternetConnectionChecker/ConnectionAlert")->ActiveInHierarchy());
    engine::FrameBuilder builder;
    engine::DrawList list;
    builder.Build(w.rt.ScreenWidth(), w.rt.ScreenHeight(), list);
    int glyphs = 0;
    for (const engine::Quad2D& q : list.overlay) {
        if (q.texture != engine::textures::kFont) continue;
        ++glyphs;
        EXPECT_GE(q.min.x, -0.5f);
        EXPECT_LE(q.max.x, w.rt.ScreenWidth() + 0.5f);
    }
    EXPECT_GT(glyphs, 40);
    // The alert's own text: wrapped to its box, so more lines than it has breaks.
    auto* message = w.Find("InternetConnectionChecker/ConnectionAlert/Message");
    auto* rect = message->GetComponent<engine::RectTransform>();
    engine::Rect box = rect->ScaledCanvasRect();
    float scale = rect->GetCanvas()->ScaleFactor();
    // The alert's canvas draws last: its dimming image, then the message's glyphs.
    size_t first = list.overlay.size();
    while (first > 0 && list.overlay[first - 1].texture == engine::textures::kFont) --first;
    ASSERT_LT(first, list.overlay.size());
    float top = -1e9f, bottom = 1e9f;
    for (size_t i = first; i < list.overlay.size(); ++i) {
        const engine::Quad2D& q = list.overlay[i];
        EXPECT_GE(q.min.x, box.min.x * scale - 0.5f);
        EXPECT_LE(q.max.x, box.max.x * scale + 0.5f);
        top = std::max(top, q.max.y);
        bottom = std::min(bottom, q.min.y);
    }
    // Two sentences at 56 units take three lines or more in 80 % of the width.
    EXPECT_GT(top - bottom, 2.5f * 56 * scale);
}

// ---- the simulated network and consent ----------------------------------------------------

TEST(SimulatedNetwork, OfflineAndNoFillReachTheTestIdsToo) {
    struct Case {
        const char* name;
        double fill;
        bool offline;
        const char* reason;
    } cases[] = {{"no fill", 0.0, false, "No fill."}, {"offline", 1.0, true, "Network error."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(Settings(0.1, true, c.fill));
        engine::Platform::SetForcedOffline(c.offline);
        ASSERT_TRUE(w.rt.Scenes().LoadSceneNow("Entry"));
        ASSERT_TRUE(game::AdsManager::Instance()->isTestAD);
        w.app.Run(60);
        EXPECT_FALSE(game::AdsManager::Instance()->IsAppOpenAdLoaded());
        const std::string line = std::string("Rewarded ad failed to load an ad with error : ");
        bool found = false;
        for (const auto& l : w.log.Lines())
            found |= l.text.starts_with(line) && l.text.find(c.reason) != std::string::npos;
        EXPECT_TRUE(found);
    }
}

TEST(SimulatedConsent, TheAnswerIsKeptAcrossStartsOfOneSave) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("stampede-consent-" + std::to_string(::getpid())))
                                 .string();
    std::filesystem::remove(path);
    {
        World w(Settings(0.1), path);
        ASSERT_FALSE(w.systems.Services().consent->StoredAnswer());
        ASSERT_TRUE(w.rt.Scenes().LoadSceneNow("Entry"));
        w.app.Run(120);
        ASSERT_EQ(w.systems.Services().consent->StoredAnswer(), std::optional<bool>(true));
    }
    {
        World w(Settings(0.1), path);
        EXPECT_EQ(w.systems.Services().consent->StoredAnswer(), std::optional<bool>(true));
        ASSERT_TRUE(w.rt.Scenes().LoadSceneNow("Entry"));
        w.app.Run(120);
        EXPECT_FALSE(w.systems.Services().consent->FormShowing());
    }
    std::filesystem::remove(path);
}

}  // namespace
