// The simulated outside services: timing, outcomes and the shown-ad state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/sdk/HeadlessUrlOpener.h"
#include "engine/sdk/SimulatedServices.h"

using namespace engine;

namespace {

// Records every event of one ad, with the thread it came on.
struct AdProbe {
    // Taken by Add and Events, because ad callbacks arrive on the delivery thread while the test
    // body reads the list.
    std::mutex mutex;
    std::vector<std::string> events;
    // Starts true and can only be cleared, so one event on the constructing thread is enough to
    // fail the check. With no events it stays true and says nothing, so check the events first.
    bool offMainThread = true;
    // Taken when the probe is built, so a probe must be constructed on the thread that runs the
    // test body.
    std::thread::id main = std::this_thread::get_id();

    void Add(std::string e) {
        std::lock_guard lock(mutex);
        if (std::this_thread::get_id() == main) offMainThread = false;
        events.push_back(std::move(e));
    }
    // Returns a copy made under the lock, so a caller can compare or walk it while more events are
    // being added.
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
    // The handlers capture this, so the probe must stay in place for as long as the ad can still
    // raise events. The reward is not an event of the ad: tests that want it in the list add it
    // from the callback given to Show.
    void Attach(FullScreenAd& ad) {
        ad.OnAdPaid.Add([this](AdValue v) { Add("paid " + v.currencyCode); });
        ad.OnAdImpressionRecorded.Add([this] { Add("impression"); });
        ad.OnAdClicked.Add([this] { Add("clicked"); });
        ad.OnAdFullScreenContentOpened.Add([this] { Add("opened"); });
        ad.OnAdFullScreenContentClosed.Add([this] { Add("closed"); });
        ad.OnAdFullScreenContentFailed.Add([this](AdError e) { Add("failed " + e.message); });
    }
};

class SimAds : public ::testing::Test {
protected:
    // In manual mode the tests move the clock themselves with Advance, so timings are exact and no
    // test has to sleep.
    SimAds() { sim = SimulatedServices::Make(settings, SimScheduler::Mode::Manual); }

    // Replaces the ad settings as a whole. Passing a fresh SimAdsSettings with one field changed
    // therefore also undoes what an earlier loop case had set.
    void Configure(SimAdsSettings s) { sim.ads->SetSettings(s); }

    // Loads one ad of `kind` and delivers the answer.
    std::shared_ptr<FullScreenAd> LoadOne(AdKind kind, const std::string& unit = "prod/unit") {
        std::shared_ptr<FullScreenAd> got;
        sim.ads->Load(kind, unit, {}, [&](std::shared_ptr<FullScreenAd> ad, auto error) {
            got = ad;
            lastError = error;
        });
        // Advances by exactly the configured latency, which makes the answer due within this call.
        // The callback writes to locals and got is read straight afterwards, so the helper relies
        // on the answer having been delivered when Advance returns.
        sim.scheduler->Advance(sim.ads->Settings().latency);
        return got;
    }

    SimSettings settings;
    SimulatedServices sim;
    // Overwritten by each answer that LoadOne receives and emptied by a successful one, so it
    // describes the latest load only.
    std::optional<AdError> lastError;
};

TEST_F(SimAds, ALoadAnswersAfterItsLatencyOnTheDeliveryThread) {
    std::shared_ptr<FullScreenAd> got;
    std::thread::id on;
    sim.ads->Load(AdKind::Interstitial, "prod/i", {}, [&](auto ad, auto) {
        got = ad;
        on = std::this_thread::get_id();
    });
    // 0.49 stops just short of the default latency and the next 0.01 reaches 0.50, so the answer
    // is shown to come neither early nor late.
    sim.scheduler->Advance(0.49);
    EXPECT_FALSE(got);
    sim.scheduler->Advance(0.01);
    ASSERT_TRUE(got);
    // A default-constructed thread id also differs from this thread's id, so this check means
    // something only because the assertion on got has shown that the callback ran.
    EXPECT_NE(on, std::this_thread::get_id());
    EXPECT_TRUE(got->CanShowAd());
    EXPECT_EQ(got->GetResponseInfo()->unitId, "prod/i");
}

TEST_F(SimAds, LoadFailuresCarryTheirReasonForEveryKindOfId) {
    struct Case {
        // Both are rates, used here only at 0 and 1 so that the outcome of each case is certain.
        double fill, loadFail;
        std::string unit;
        int code;  // 0: an ad
        bool online = true;
    };
    const Case cases[] = {
        {0.0, 0.0, "prod/i", 3},                   // no fill
        {0.0, 0.0, "sim-sample/interstitial", 3},  // sample ids follow the fill too
        {1.0, 0.0, "sim-sample/interstitial", 0},
        {1.0, 1.0, "sim-sample/interstitial", 2},         // a network error is a network error
        {1.0, 0.0, "sim-sample/interstitial", 2, false},  // and so is no network at all
        {1.0, 0.0, "prod/i", 2, false},
        {1.0, 0.0, "", 1},  // no unit id
    };
    for (const Case& c : cases) {
        SimAdsSettings s;
        s.fillRate = c.fill;
        s.loadFailRate = c.loadFail;
        Configure(s);
        // The probe stays installed after this round of the loop, so it captures a copy of the
        // flag and not a reference to a local that is about to go.
        const bool online = c.online;
        sim.ads->SetNetworkProbe([online] { return online; });
        auto ad = LoadOne(AdKind::Interstitial, c.unit);
        if (c.code == 0) {
            EXPECT_TRUE(ad) << c.unit;
            EXPECT_FALSE(lastError);
        } else {
            EXPECT_FALSE(ad) << c.unit;
            // Must stop the test here, because the next line dereferences the optional.
            ASSERT_TRUE(lastError) << c.unit;
            EXPECT_EQ(lastError->code, c.code) << c.unit;
        }
    }
}

TEST_F(SimAds, ARewardedAdPaysOnlyWhenWatchedToTheEndThenCloses) {
    auto ad = LoadOne(AdKind::Rewarded);
    ASSERT_TRUE(ad);
    AdProbe probe;
    probe.Attach(*ad);
    ad->Show([&](const Reward&) { probe.Add("reward"); });
    // The ad counts as used as soon as Show is called, before the scheduler has delivered a single
    // event.
    EXPECT_FALSE(ad->CanShowAd());
    // Advancing by 0 delivers what is already due without moving the clock, so the countdown
    // checked below still starts from its full length.
    sim.scheduler->Advance(0);
    EXPECT_EQ(probe.Events(), (std::vector<std::string>{"opened", "impression", "paid USD"}));

    auto overlay = sim.ads->CurrentOverlay();
    EXPECT_TRUE(overlay.visible);
    EXPECT_TRUE(overlay.rewarded);
    EXPECT_EQ(overlay.kind, AdKind::Rewarded);
    sim.scheduler->Advance(2);
    // After 2 of the countdown 3.0 remain, so the full length is 5.
    EXPECT_DOUBLE_EQ(sim.ads->CurrentOverlay().remaining, 3.0);

    // 2 + 2.99 = 4.99, still short of 5, so the list must hold just the three opening events. The
    // next 0.01 reaches the end and brings the reward first and the close after it.
    sim.scheduler->Advance(2.99);
    EXPECT_EQ(probe.Events().size(), 3u);
    sim.scheduler->Advance(0.01);
    EXPECT_EQ(probe.Events(),
              (std::vector<std::string>{"opened", "impression", "paid USD", "reward", "closed"}));
    EXPECT_TRUE(probe.offMainThread);
    EXPECT_FALSE(sim.ads->CurrentOverlay().visible);
}

TEST_F(SimAds, ClosingBeforeTheEndForfeitsTheReward) {
    struct Case {
        const char* name;
        // At 1 the simulated viewer is certain to leave early. At 0 nobody does, so the early
        // close can only come from the close control.
        double earlyClose;
        bool pressClose;
    };
    const Case cases[] = {{"close control", 0, true}, {"simulated viewer", 1, false}};
    for (const Case& c : cases) {
        SimAdsSettings s;
        s.earlyCloseRate = c.earlyClose;
        Configure(s);
        auto ad = LoadOne(AdKind::Rewarded);
        AdProbe probe;
        probe.Attach(*ad);
        ad->Show([&](const Reward&) { probe.Add("reward"); });
        // Stops well inside the countdown of 5, so that pressing close here is an early close.
        sim.scheduler->Advance(1);
        if (c.pressClose) sim.ads->CloseShownAd();
        // Runs far past the normal end of the ad. A reward still waiting, or a second close from
        // the countdown running out, would show up in the counts below.
        sim.scheduler->Advance(10);
        const auto events = probe.Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "closed"), 1) << c.name;
        EXPECT_EQ(std::count(events.begin(), events.end(), "reward"), 0) << c.name;
    }
}

TEST_F(SimAds, WithoutAutoCloseTheAdWaitsForTheCloseControlAfterPaying) {
    SimAdsSettings s;
    s.autoClose = false;
    Configure(s);
    auto ad = LoadOne(AdKind::RewardedInterstitial);
    AdProbe probe;
    probe.Attach(*ad);
    ad->Show([&](const Reward&) { probe.Add("reward"); });
    // Long after the countdown has ended the last event is still the reward, which shows that time
    // alone does not close the ad in this setting.
    sim.scheduler->Advance(60);
    EXPECT_EQ(probe.Events().back(), "reward");
    EXPECT_TRUE(sim.ads->CurrentOverlay().rewardEarned);
    // The remaining time stops at zero and does not go negative while the ad waits.
    EXPECT_DOUBLE_EQ(sim.ads->CurrentOverlay().remaining, 0.0);
    sim.ads->CloseShownAd();
    sim.ads->CloseShownAd();  // a second press finds nothing to close
    sim.scheduler->Advance(0);
    EXPECT_EQ(probe.Events().back(), "closed");
    // Both iterators must come from one vector. Two calls of Events would return two separate
    // copies, so the member is read directly.
    EXPECT_EQ(std::count(probe.events.begin(), probe.events.end(), "closed"), 1);
}

TEST_F(SimAds, ShowsThatCannotHappenFailToOpen) {
    auto first = LoadOne(AdKind::Interstitial);
    // A different kind of ad on purpose: the screen is shared by all full screen ads, not held per
    // kind.
    auto second = LoadOne(AdKind::AppOpen);
    AdProbe a, b;
    a.Attach(*first);
    b.Attach(*second);
    first->Show();
    second->Show();  // the screen is taken
    sim.scheduler->Advance(0);
    EXPECT_EQ(b.Events(),
              (std::vector<std::string>{"failed Another full screen ad is already showing."}));
    first->Show();  // twice
    sim.scheduler->Advance(0);
    // The first ad is itself still on screen here, yet the message is about its reuse, so that
    // check takes precedence over the one for a taken screen.
    EXPECT_EQ(a.Events().back(), "failed The ad has already been shown.");

    SimAdsSettings s;
    s.showFailRate = 1;
    Configure(s);
    // Without this wait the third ad would fail because the screen is taken, and the simulated
    // show failure would never be reached.
    sim.scheduler->Advance(10);  // the first one ends
    auto third = LoadOne(AdKind::Interstitial);
    AdProbe c;
    c.Attach(*third);
    third->Show();
    sim.scheduler->Advance(10);
    // Comparing the whole list also proves that no opened or closed event accompanies a failed
    // show.
    EXPECT_EQ(c.Events(), (std::vector<std::string>{"failed Simulated failure to show the ad."}));
}

TEST_F(SimAds, ADestroyedAdRaisesNothingAndIsNoLongerCounted) {
    auto ad = LoadOne(AdKind::Interstitial);
    EXPECT_EQ(sim.ads->LiveAdCount(), 1);
    AdProbe probe;
    probe.Attach(*ad);
    ad->Show();
    // Comes before any Advance, so the events that Show has set off are still undelivered and have
    // to be dropped.
    ad->Destroy();
    sim.scheduler->Advance(10);
    EXPECT_TRUE(probe.Events().empty());
    EXPECT_FALSE(sim.ads->CurrentOverlay().visible);
    // The test still holds its pointer, so the count follows Destroy and not the lifetime of the
    // object.
    EXPECT_EQ(sim.ads->LiveAdCount(), 0);
}

TEST_F(SimAds, ABannerLoadsIntoItsViewAndShowsAndHides) {
    auto view = sim.ads->CreateBannerView("prod/banner", AdSize::Banner(), BannerPosition::Bottom);
    int loaded = 0;
    view->OnBannerAdLoaded.Add([&] { ++loaded; });
    view->LoadAd({});
    sim.scheduler->Advance(1);
    EXPECT_EQ(loaded, 1);
    // No call to Show was made: a loaded banner is visible by itself until it is hidden.
    EXPECT_TRUE(view->Visible());
    view->Hide();
    EXPECT_FALSE(view->Visible());
    view->Destroy();
    // After Destroy a Show must have no effect, which the next check confirms.
    view->Show();
    EXPECT_FALSE(view->Visible());
    EXPECT_EQ(sim.ads->Loads().back().kind, AdKind::Banner);
}

// ---- consent ----------------------------------------------------------------------------

class SimConsent : public ::testing::Test {
protected:
    // The test name keeps tests of this fixture from sharing a file. GoogleTest has set the
    // current test by the time the fixture is constructed, so the name can be used in a member
    // initialiser.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("stampede-consent-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    // Removing a file that does not exist is no error, so a test need not have written one.
    ~SimConsent() override { std::filesystem::remove(file); }

    struct Answers {
        // The outer optional tells whether the callback has come and the inner one whether it
        // brought an error. Empty means no answer yet, a filled outer with an empty inner means
        // success, and both filled means failure.
        std::optional<std::optional<FormError>> update, form;
    };
    // One refresh and one form request, as the consent flow makes them.
    Answers RunFlow(SimulatedServices& sim) {
        Answers a;
        sim.consent->Update({}, [&](auto e) { a.update = e; });
        // The refresh has to be answered before the form is requested, because a form asked for
        // without a successful refresh comes back as an error.
        sim.scheduler->Advance(1);
        sim.consent->LoadAndShowConsentFormIfRequired([&](auto e) { a.form = e; });
        sim.scheduler->Advance(1);
        return a;
    }
};

TEST_F(SimConsent, AsksOncePerSaveAndRemembersTheAnswerInItsOwnStorage) {
    {
        auto sim = SimulatedServices::Make({}, SimScheduler::Mode::Manual, file.string());
        auto a = RunFlow(sim);
        ASSERT_TRUE(a.update && a.form);
        EXPECT_FALSE(*a.update);
        EXPECT_FALSE(*a.form);
        EXPECT_EQ(sim.consent->StoredAnswer(), true);
    }
    // The first set of services is gone by now, so the file is the only way the answer can have
    // got here.
    auto again = SimulatedServices::Make({}, SimScheduler::Mode::Manual, file.string());
    again.consent->Update({}, [](auto) {});
    again.scheduler->Advance(1);
    EXPECT_EQ(again.consent->Status(), ConsentStatus::Obtained);
    again.consent->LoadAndShowConsentFormIfRequired([](auto) {});
    // In the first run a form had been answered by itself within 1, so this looks sooner, while a
    // wrongly shown form would still be up.
    again.scheduler->Advance(0.2);
    EXPECT_FALSE(again.consent->FormShowing());
}

TEST_F(SimConsent, AWaitingFormTakesThePlayersAnswer) {
    SimSettings s;
    s.consent.answer = SimConsentSettings::Answer::Wait;
    auto sim = SimulatedServices::Make(s, SimScheduler::Mode::Manual, file.string());
    auto a = RunFlow(sim);
    EXPECT_FALSE(a.form);
    EXPECT_TRUE(sim.consent->FormShowing());
    sim.consent->AnswerForm(false);
    sim.scheduler->Advance(0);
    EXPECT_FALSE(sim.consent->FormShowing());
    // An empty optional does not equal false, so this proves that a refusal was stored and not
    // merely that no answer exists.
    EXPECT_EQ(sim.consent->StoredAnswer(), false);
}

TEST_F(SimConsent, FailuresComeBackAsErrorsAndAnUnreadableStoreAsksAgain) {
    {
        std::FILE* f = std::fopen(file.string().c_str(), "w");
        std::fputs("garbage\n", f);
        std::fclose(f);
    }
    SimSettings s;
    s.consent.failure = SimConsentSettings::Failure::Refresh;
    auto sim = SimulatedServices::Make(s, SimScheduler::Mode::Manual, file.string());
    EXPECT_EQ(sim.consent->StoredAnswer(), std::nullopt);
    auto a = RunFlow(sim);
    // The first operand checks that the callback came and the second that it carried an error.
    ASSERT_TRUE(a.update && *a.update);
    ASSERT_TRUE(a.form && *a.form);  // the form asked for without a refresh
    s.consent.failure = SimConsentSettings::Failure::Form;
    // Applied to the same live services: the refresh now succeeds and the form is the step that
    // fails.
    sim.consent->SetSettings(s.consent);
    a = RunFlow(sim);
    EXPECT_FALSE(*a.update);
    ASSERT_TRUE(a.form && *a.form);
    EXPECT_EQ((*a.form)->code, 3);
}

// The privacy options reopen the form after an answer, where consent applies;
// where it does not, there is no entry point and asking fails with a reason.
TEST_F(SimConsent, PrivacyOptionsReopenTheFormOnlyWhereConsentApplies) {
    SimSettings s;
    s.consent.answer = SimConsentSettings::Answer::Wait;
    auto sim = SimulatedServices::Make(s, SimScheduler::Mode::Manual, file.string());
    EXPECT_FALSE(sim.consent->PrivacyOptionsRequired()) << "unknown before the refresh";
    // The first form, answered: its callback outlives a helper's frame, so it
    // writes here.
    std::optional<std::optional<FormError>> first;
    sim.consent->Update({}, [](auto) {});
    sim.scheduler->Advance(1);
    sim.consent->LoadAndShowConsentFormIfRequired([&](auto e) { first = e; });
    sim.scheduler->Advance(1);
    sim.consent->AnswerForm(true);
    sim.scheduler->Advance(0);
    ASSERT_EQ(sim.consent->StoredAnswer(), true);
    EXPECT_TRUE(sim.consent->PrivacyOptionsRequired());

    std::optional<std::optional<FormError>> dismissed;
    sim.consent->ShowPrivacyOptionsForm([&](auto e) { dismissed = e; });
    sim.scheduler->Advance(1);
    EXPECT_TRUE(sim.consent->FormShowing()) << "shown again although answered";
    sim.consent->AnswerForm(false);
    sim.scheduler->Advance(0);
    ASSERT_TRUE(dismissed);
    EXPECT_FALSE(*dismissed);
    EXPECT_EQ(sim.consent->StoredAnswer(), false) << "the new answer replaces the old";

    s.consent.formRequired = false;
    // Made without a file, so the answer stored above plays no part. The flow is still run first,
    // so the missing entry point cannot be put down to a missing refresh.
    auto elsewhere = SimulatedServices::Make(s, SimScheduler::Mode::Manual);
    RunFlow(elsewhere);
    EXPECT_FALSE(elsewhere.consent->PrivacyOptionsRequired());
    // Clears the earlier result, so that the assertions below can only be met by the new callback.
    dismissed.reset();
    elsewhere.consent->ShowPrivacyOptionsForm([&](auto e) { dismissed = e; });
    elsewhere.scheduler->Advance(1);
    ASSERT_TRUE(dismissed && *dismissed);
    EXPECT_EQ((*dismissed)->code, 5);
    EXPECT_FALSE(elsewhere.consent->FormShowing());
}

// ---- analytics and the URL opener ---------------------------------------------------------

TEST(SimAnalytics, CompletesOnAWorkerWithTheConfiguredStatus) {
    // Status 0 is the one that yields a default instance. With 3 the check still completes and
    // reports its status, but the instance stays null.
    for (int status : {0, 3}) {
        SimSettings s;
        s.analytics.status = status;
        auto sim = SimulatedServices::Make(s, SimScheduler::Mode::Manual);
        std::optional<DependencyStatus> got;
        std::thread::id on;
        sim.analytics->CheckAndFixDependencies([&](DependencyStatus st) {
            got = st;
            on = std::this_thread::get_id();
        });
        sim.scheduler->Advance(1);
        ASSERT_TRUE(got);
        EXPECT_EQ(static_cast<int>(*got), status);
        EXPECT_NE(on, std::this_thread::get_id());
        EXPECT_EQ(sim.analytics->DefaultInstance() != nullptr, status == 0);
    }
}

TEST(UrlOpenerTest, OnlyPlainWebAddressesAreOpened) {
    HeadlessUrlOpener opener;
    EXPECT_TRUE(opener.OpenUrl("https://store.example/details?id=com.example.game"));
    // The last two have an accepted scheme and are refused for what follows it: one contains a
    // space, the other a line break.
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)",
                            "https://x.example/a b", "https://x.example/\n; rm -rf ~"})
        EXPECT_FALSE(opener.OpenUrl(bad)) << bad;
    // The opener lists only the addresses it accepted, so the refused ones leave no trace here.
    EXPECT_EQ(opener.Opened().size(), 1u);
}

}  // namespace
