// The ads manager against the simulated network: loads, shows, rewards, the
// timer, the foreground rule and its log lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Time.h"
#include "engine/sdk/MainThreadDispatcher.h"
#include "game/services/AdsConfig.h"
#include "tests/services/ServicesFixture.h"

using engine::AdKind;
using game::AdsManager;
using ::testing::ElementsAre;

namespace {

class Ads : public ServicesFixture {
protected:
    // The manager started and its first three loads answered.
    AdsManager* Ready() {
        StartManager();
        Deliver();
        return ads;
    }
    // Counts requests since the simulation began, answered or not. After the start-up loads a kind
    // stands at 1, so 2 means that it was requested once more.
    int LoadsOf(AdKind kind) const {
        int n = 0;
        for (auto& l : sim.ads->Loads()) n += l.kind == kind;
        return n;
    }
    // Watches the shown rewarded ad to its end and lets the reward reach the
    // main loop: the frame the posted entry ran in, and the next.
    void WatchRewardToTheEnd() {
        // Five seconds is long enough for the ad to play out and pay. The reward is then only
        // posted, and the frames below run it.
        Deliver(5.0);
        Frame();
        Frame();
    }
};

TEST_F(Ads, FirstFrameInitialisesAndRequestsRewardedAppOpenInterstitialOnly) {
    StartManager();
    EXPECT_TRUE(engine::MainThreadDispatcher::Exists());
    std::vector<AdKind> kinds;
    for (auto& l : sim.ads->Loads()) kinds.push_back(l.kind);
    EXPECT_THAT(kinds, ElementsAre(AdKind::Rewarded, AdKind::AppOpen, AdKind::Interstitial));
    EXPECT_THAT(Lines(), ElementsAre("Loading the rewarded ad.", "Loading the app open ad.",
                                     "Loading the interstitial ad."));
    Deliver();
    EXPECT_TRUE(sim.ads->Initialized());
    EXPECT_TRUE(ads->IsAppOpenAdLoaded());
    EXPECT_TRUE(
        log.Contains("Rewarded ad loaded with response : { ResponseId: sim-1, Adapter: "
                     "SimulatedNetwork, AdUnit: stampede-prod/reward }"));
}

TEST_F(Ads, IsTestAdSelectsTheTestIdOfEveryKindAndOtherwiseProduction) {
    const game::AdsConfig& config = game::AdsConfig::Shared();
    for (bool isTest : {true, false}) {
        StartManager(isTest);
        // These two kinds aren't requested at start, so they are asked for by hand to cover all
        // five.
        ads->LoadRewardedInterstitialAd();
        ads->LoadBannerAd();
        const game::AdUnitIds& want = isTest ? config.test : config.production;
        const auto loads = sim.ads->Loads();
        // Three requests at start and two by hand make five a pass, so the total stays a multiple
        // of five even if the list carries over from the first pass.
        ASSERT_EQ(loads.size() % 5, 0u);
        // Only the last five requests belong to the manager of this pass.
        for (size_t i = loads.size() - 5; i < loads.size(); ++i) {
            EXPECT_EQ(loads[i].unitId, want.Of(loads[i].kind))
                << engine::AdKindName(loads[i].kind) << " isTestAD=" << isTest;
            EXPECT_FALSE(loads[i].unitId.empty());
            // Compares two truths: keywords are empty exactly when the kind is not
            // RewardedInterstitial.
            EXPECT_EQ(loads[i].keywords.empty(), loads[i].kind != AdKind::RewardedInterstitial);
        }
        // The old manager has to go before the next pass, since a second one removes itself while
        // the first lives.
        engine::DestroyImmediate(&ads->GetGameObject());
    }
}

TEST_F(Ads, RewardControlWithNothingLoadedShowsNothingResetsTheTimerAndKeepsThePendingAction) {
    // With a fill rate of 0 the network has no ad to give, so the start-up loads leave nothing to
    // show.
    SetAds({.fillRate = 0});
    StartManager();
    Deliver();
    // Ten half-second frames move the timer well off zero, so the reset below can be seen.
    for (int i = 0; i < 10; ++i) Frame(0.5f);
    ASSERT_GT(ads->ElapsedTime(), 0.0f);
    log.Clear();
    int a = 0;
    ads->AddMethodOnRewardAdComplete([&] { ++a; });
    ads->ShowRewardedAd();
    EXPECT_TRUE(Lines().empty());
    // The reset belongs to the call and not to an ad being shown: nothing appeared, yet the time
    // is back at 0.
    EXPECT_EQ(ads->ElapsedTime(), 0.0f);
    EXPECT_FALSE(ads->FlagInterstitial());
    EXPECT_FALSE(sim.ads->CurrentOverlay().visible);

    // The action is still pending when an ad finally arrives and pays.
    SetAds({});
    // Asked for by hand because a load that brought no ad isn't followed by another.
    ads->LoadRewardedAd();
    Deliver();
    ads->ShowRewardedAd();
    WatchRewardToTheEnd();
    EXPECT_EQ(a, 1);
}

TEST_F(Ads, OfTwoRegistrationsBeforeARewardOnlyTheSecondRuns) {
    Ready();
    int first = 0, second = 0;
    ads->AddMethodOnRewardAdComplete([&] { ++first; });
    ads->ShowRewardedAd();  // the player backs out of this one
    // Closing before the end pays nothing, so the first action is still waiting when the second is
    // registered and takes its place.
    sim.ads->CloseShownAd();
    // Gives the close and the replacement's load time to arrive, so there is an ad for the second
    // show.
    Deliver(1);
    ads->AddMethodOnRewardAdComplete([&] { ++second; });
    ads->ShowRewardedAd();
    WatchRewardToTheEnd();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(Ads, ARewardClosedEarlyRunsNothingAndRequestsANewAd) {
    Ready();
    int done = 0;
    ads->AddMethodOnRewardAdComplete([&] { ++done; });
    ads->ShowRewardedAd();
    Deliver(2);
    log.Clear();
    sim.ads->CloseShownAd();
    Deliver(0);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(done, 0);
    EXPECT_THAT(Lines(),
                ElementsAre("Rewarded ad full screen content closed.",
                            "Rewarded Ad full screen content closed.", "Loading the rewarded ad."));
    EXPECT_EQ(LoadsOf(AdKind::Rewarded), 2);
    // The action stays pending for the next ad.
    Deliver();
    ads->ShowRewardedAd();
    WatchRewardToTheEnd();
    EXPECT_EQ(done, 1);
}

TEST_F(Ads, ADeliveredRewardRunsOnceOnTheMainLoopOneFrameAfterItsEntryStarted) {
    Ready();
    const auto mainThread = std::this_thread::get_id();
    uint64_t shownFrame = 0, doneFrame = 0;
    int done = 0;
    bool onMain = false;
    // Notes the frame in which the posted entry starts. If that is frame 10, the completion action
    // must see frame 11.
    ads->AddOnShowedRewardAd([&] { shownFrame = engine::Time::FrameCount(); });
    ads->AddMethodOnRewardAdComplete([&] {
        ++done;
        doneFrame = engine::Time::FrameCount();
        onMain = std::this_thread::get_id() == mainThread;
    });
    ads->ShowRewardedAd();
    Deliver(5.0);
    EXPECT_EQ(done, 0);  // posted, not run: nothing runs on the service's thread
    // The ad is over, but its reward is a single entry waiting in the queue for the main loop.
    EXPECT_EQ(engine::MainThreadDispatcher::QueuedCount(), 1u);
    Frame();
    // The first frame runs the entry as far as the showed callback; the completion action waits
    // for the next one.
    EXPECT_EQ(shownFrame, engine::Time::FrameCount());
    EXPECT_EQ(done, 0);
    Frame();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(doneFrame, shownFrame + 1);

    // The slot is empty afterwards: the next reward runs nothing of this one.
    Deliver();
    // Pays a second reward with no action registered, so the count would reach 2 if the old one
    // had been kept.
    ads->ShowRewardedAd();
    WatchRewardToTheEnd();
    EXPECT_EQ(done, 1);
}

TEST_F(Ads, TheRewardedInterstitialPaysThroughItsOwnSlot) {
    Ready();
    // This kind isn't among the start-up loads, so it needs its own request.
    ads->LoadRewardedInterstitialAd();
    Deliver();
    int done = 0, showed = 0, rewarded = 0;
    // These two listen to the plain rewarded ad. They are registered here to prove that the other
    // kind's reward leaves them alone.
    ads->AddOnShowedRewardAd([&] { ++showed; });
    AdsManager::AddOnRewardAdComplete([&] { ++rewarded; });
    ads->AddMethodOnRewardedInterstitialAdComplete([&] { ++done; });
    ads->ShowRewardedInterstitialAd();
    WatchRewardToTheEnd();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(showed, 0);
    EXPECT_EQ(rewarded, 0);
}

// Backing out early pays nothing, reloads the kind, and the close's return to
// the foreground is the ad's own: no app-open ad follows it, only the next trip.
TEST_F(Ads, ARewardedInterstitialClosedEarlyPaysNothingReloadsAndSwallowsOnlyItsOwnReturn) {
    Ready();
    ads->isNewStart = false;
    ads->LoadRewardedInterstitialAd();
    Deliver();
    int done = 0;
    ads->AddMethodOnRewardedInterstitialAdComplete([&] { ++done; });
    ads->ShowRewardedInterstitialAd();
    Background();
    Deliver(2);
    log.Clear();
    sim.ads->CloseShownAd();
    Deliver(0);
    Foreground();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(done, 0);
    EXPECT_THAT(Lines(), ElementsAre("Rewarded interstitial ad full screen content closed.",
                                     "Rewarded interstitial ad full screen content closed.",
                                     "Loading the rewarded interstitial ad."));
    EXPECT_EQ(LoadsOf(AdKind::RewardedInterstitial), 2);
    EXPECT_FALSE(sim.ads->CurrentOverlay().visible) << "the close opened an app-open ad";

    // The mark went with that return: the player's next trip shows one.
    Background();
    Foreground();
    EXPECT_TRUE(log.Contains("Showing app open ad."));

    // The pending action waits for an ad watched to its end.
    sim.ads->CloseShownAd();
    Deliver();
    ads->ShowRewardedInterstitialAd();
    WatchRewardToTheEnd();
    EXPECT_EQ(done, 1);
}

TEST_F(Ads, AnInterstitialNotReadyLogsOneErrorAndLeavesTheTimer) {
    StartManager();  // loads still on their way
    // Moves the timer without delivering, so the interstitial is still on its way when it is asked
    // for.
    for (int i = 0; i < 6; ++i) Frame(0.5f);
    const float before = ads->ElapsedTime();
    log.Clear();
    ads->ShowInterstitialAd();
    EXPECT_THAT(log.Errors(), ElementsAre("Interstitial ad is not ready yet."));
    EXPECT_EQ(Lines().size(), 1u);
    // Unlike ShowRewardedAd, a show that finds no interstitial doesn't reset the timer.
    EXPECT_EQ(ads->ElapsedTime(), before);
}

TEST_F(Ads, TheInterstitialFlagRisesAtThirtySecondsOfGameTimeOnly) {
    StartManager();
    const float startTime = ads->ElapsedTime();  // the first frame counts too
    ASSERT_EQ(startTime, 1.0f / 60);
    // Clears the 1/60 left by the first frame. From 0, steps of 0.5 add up exactly in a float, so
    // the checks below can use plain equality.
    ads->ShowRewardedAd();  // a reset, whether or not anything shows
    // 59 steps of 0.5 give 29.5, one step short of the limit; the sixtieth reaches 30 and raises
    // the flag.
    for (int i = 0; i < 59; ++i) Frame(0.5f);
    EXPECT_EQ(ads->ElapsedTime(), 29.5f);
    EXPECT_FALSE(ads->FlagInterstitial());
    Frame(0.5f);
    EXPECT_EQ(ads->ElapsedTime(), 30.0f);
    EXPECT_TRUE(ads->FlagInterstitial());
    Frame(0.5f);
    EXPECT_EQ(ads->ElapsedTime(), 30.0f);  // stops while the flag is up

    // Showing an interstitial resets it; with the time scale at 0 it stands still.
    Deliver();
    ads->ShowInterstitialAd();
    EXPECT_FALSE(ads->FlagInterstitial());
    engine::Time::SetTimeScale(0);
    // This would be 500 seconds at normal speed, far past the 30 that raise the flag.
    for (int i = 0; i < 1000; ++i) Frame(0.5f);
    EXPECT_EQ(ads->ElapsedTime(), 0.0f);
    EXPECT_FALSE(ads->FlagInterstitial());
    // The time scale is shared by the whole process, so it is put back for the tests that follow.
    engine::Time::SetTimeScale(1);
}

TEST_F(Ads, AFailedFirstLoadIsNeverRetried) {
    SetAds({.loadFailRate = 1});
    StartManager();
    Deliver();
    // Each of the three start-up loads reports its own failure, in the order they were requested.
    EXPECT_THAT(log.Errors(),
                ElementsAre("Rewarded ad failed to load an ad with error : Code: 2, Message: "
                            "Network error., Domain: sim.ads",
                            "app open ad failed to load an ad with error : Code: 2, Message: "
                            "Network error., Domain: sim.ads",
                            "interstitial ad failed to load an ad with error : Code: 2, Message: "
                            "Network error., Domain: sim.ads"));
    SetAds({});  // back online
    // Fifty seconds pass for both the game and the network, time enough for a retry to show up.
    for (int i = 0; i < 100; ++i) {
        Frame(0.5f);
        Deliver(0.5);
    }
    // Still the three requests from the start, although the network would now answer.
    EXPECT_EQ(sim.ads->Loads().size(), 3u);
    EXPECT_FALSE(ads->IsAppOpenAdLoaded());
    ads->ShowInterstitialAd();
    EXPECT_TRUE(log.Contains("Interstitial ad is not ready yet."));
}

TEST_F(Ads, ClosingAnInterstitialLogsBothCloseLinesThenReloads) {
    Ready();
    log.Clear();
    ads->ShowInterstitialAd();
    Deliver(5);  // watched to its end, the replacement not yet answered
    EXPECT_THAT(
        Lines(),
        ElementsAre("Showing interstitial ad.", "Interstitial ad full screen content opened.",
                    "Interstitial ad recorded an impression.", "Interstitial ad paid 12500 USD.",
                    "Interstitial ad full screen content closed.",
                    "Interstitial Ad full screen content closed.", "Loading the interstitial ad."));
    Deliver();
    // The shown ad was destroyed before its replacement came: one per kind.
    EXPECT_EQ(sim.ads->LiveAdCount(), 3);
}

TEST_F(Ads, AFailureToOpenLogsTwiceForInterstitialOnceForAppOpenAndReloadsBoth) {
    Ready();
    // Set after Ready, so the loads have succeeded and only opening the ads fails.
    SetAds({.showFailRate = 1});
    ads->isNewStart = false;
    log.Clear();
    ads->ShowInterstitialAd();
    ads->ShowAppOpenAd();
    Deliver(0);
    const std::string failed =
        "failed to open full screen content with error : Code: 7, Message: Simulated failure to "
        "show the ad., Domain: sim.ads";
    // The interstitial's failure is reported twice and the app open ad's once, in the order they
    // were shown.
    EXPECT_THAT(log.Errors(), ElementsAre("Interstitial ad " + failed, "Interstitial ad " + failed,
                                          "App open ad " + failed));
    // One request at start and one after the failure: an ad that couldn't open is replaced too.
    EXPECT_EQ(LoadsOf(AdKind::Interstitial), 2);
    EXPECT_EQ(LoadsOf(AdKind::AppOpen), 2);
}

TEST_F(Ads, AClosedAppOpenAdReloadsAtOnceAndRunsItsOneShotActionOnTheMainLoop) {
    Ready();
    int closed = 0;
    ads->OnAppOpenAdClosed = [&] { ++closed; };
    ads->ShowAppOpenAd();
    Deliver(10);
    EXPECT_EQ(LoadsOf(AdKind::AppOpen), 2);  // reloaded on the delivering thread
    EXPECT_EQ(closed, 0);
    // The close arrived on the delivering side and only posted the action; this frame runs it on
    // the main loop.
    Frame();
    EXPECT_EQ(closed, 1);
    // The action is emptied after its run, so a later close won't call it again.
    EXPECT_FALSE(ads->OnAppOpenAdClosed);
    EXPECT_TRUE(log.Contains("App open ad full screen content closed."));
    // One close line here, where rewarded and interstitial ads log two.
    EXPECT_EQ(log.Count("App open ad full screen content closed."), 1);
}

// ---- the foreground rule ------------------------------------------------------------------

TEST_F(Ads, ForegroundWhileIsNewStartDoesNothing) {
    Ready();
    log.Clear();
    Background();
    Foreground();
    // Going to the background is still logged, but the return leaves no line and shows no ad.
    EXPECT_THAT(Lines(), ElementsAre("____________BackGround____________"));
    EXPECT_FALSE(sim.ads->CurrentOverlay().visible);
}

TEST_F(Ads, ForegroundAfterAnAdClearsTheMarksAndOnlyTheNextTripShowsAnAppOpenAd) {
    // Plain functions rather than member-function pointers: GCC 12's vptr
    // check miscompiles a call through one (it checks a stale register) and
    // aborts the sanitizer build on valid code.
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain pointer type.
        void (*show)(AdsManager&);
    };
    const Case cases[] = {{"interstitial", [](AdsManager& m) { m.ShowInterstitialAd(); }},
                          {"rewarded", [](AdsManager& m) { m.ShowRewardedAd(); }}};
    for (const Case& c : cases) {
        Ready();
        ads->isNewStart = false;
        c.show(*ads);
        // The game goes to the background while its own ad is up, and the ad ends before it comes
        // back.
        Background();
        Deliver(10);  // watched and closed
        Deliver();    // its replacement loaded
        log.Clear();
        // This return belongs to the ad just watched, so it only clears the mark: no line and no
        // app open ad.
        Foreground();
        EXPECT_FALSE(log.Contains("____________ForeGround____________")) << c.name;
        // Lets a show requested by mistake come up before the overlay is checked.
        Deliver(0);
        EXPECT_FALSE(sim.ads->CurrentOverlay().visible) << c.name;
        // With the marks cleared, this second trip counts as a real return by the player and shows
        // the app open ad.
        Background();
        Foreground();
        EXPECT_TRUE(log.Contains("____________ForeGround____________")) << c.name;
        EXPECT_TRUE(log.Contains("Showing app open ad.")) << c.name;
        EXPECT_EQ(sim.ads->CurrentOverlay().kind, AdKind::AppOpen) << c.name;
        // Plays the app open ad to its end, so the next case starts with nothing on screen.
        Deliver(10);
        engine::DestroyImmediate(&ads->GetGameObject());
    }
}

TEST_F(Ads, ForegroundWithNoMarkAndNothingLoadedLogsTheLineThenTheError) {
    SetAds({.fillRate = 0});
    Ready();
    ads->isNewStart = false;
    log.Clear();
    Foreground();
    EXPECT_THAT(Lines(),
                ElementsAre("____________ForeGround____________", "App open ad is not ready yet."));
    EXPECT_THAT(log.Errors(), ElementsAre("App open ad is not ready yet."));
}

// ---- banner, copies, teardown ---------------------------------------------------------------

TEST_F(Ads, BannerOperationsLogEachStep) {
    Ready();
    log.Clear();
    ads->ShowAd();  // no view yet: nothing
    // Creates the missing view itself, which is why a creating line comes before the loading line.
    ads->LoadBannerAd();
    Deliver();
    ads->HideAd();
    ads->ShowAd();
    ads->CreateBannerView();  // replaces the view
    // The replacement above and these two calls could each destroy a view, yet the log holds just
    // two destroying lines.
    ads->DestroyBannerView();
    ads->DestroyBannerView();
    // The banner's response is sim-4 because the three start-up loads took the first three
    // numbers.
    EXPECT_THAT(Lines(),
                ElementsAre("Creating banner view", "Loading banner ad.",
                            "Banner view loaded an ad with response : { ResponseId: sim-4, "
                            "Adapter: SimulatedNetwork, AdUnit: stampede-prod/banner-bottom }",
                            "Banner view recorded an impression.", "Banner view paid 800 USD.",
                            "Hiding banner view.", "Showing banner view.", "Creating banner view",
                            "Destroying banner view.", "Destroying banner view."));
}

TEST_F(Ads, ASecondManagerRemovesItselfAndLoadsNothing) {
    Ready();
    auto* copy = engine::GameObject::Create("copy")->AddComponent<AdsManager>();
    Frame();
    EXPECT_EQ(AdsManager::Instance(), ads);
    // The copy's address is only compared, never followed, because the object may already be gone.
    EXPECT_NE(AdsManager::Instance(), copy);
    EXPECT_EQ(rt.FindObjectsOfType<AdsManager>().size(), 1u);
    // Still the first manager's three requests, so the copy went away before asking for anything.
    EXPECT_EQ(sim.ads->Loads().size(), 3u);
}

TEST_F(Ads, ALoadAnsweredAfterTheManagerIsGoneTouchesNothing) {
    StartManager();
    // Destroyed while its three requests are still unanswered.
    engine::DestroyImmediate(&ads->GetGameObject());
    log.Clear();
    Deliver();  // the three answers find no manager
    // Runs whatever the late answers may have posted, so a line logged from there would be caught
    // too.
    Frame();
    EXPECT_TRUE(Lines().empty());
}

}  // namespace

namespace {

// The same paths with a live delivery thread racing the main loop: what
// ThreadSanitizer needs to see. It ends when enough rewards have come back,
// not after a time.
TEST(AdsLiveThread, RewardsReloadsAndForegroundTripsRaceWithTheDeliveryThread) {
    engine::Runtime rt;
    engine::SimSettings s;
    // With no latency and no watching time, answers and rewards come back as fast as the thread
    // can deliver them.
    s.ads.latency = 0;
    s.ads.watchSeconds = 0;
    auto sim = engine::SimulatedServices::Make(s, engine::SimScheduler::Mode::Threaded);
    engine::SdkServices::Install(sim.Services());
    // Keeps the log of a loop that may go round millions of times off the output; the setting is
    // shared, so it is turned back on at the end.
    engine::Log::SetEcho(false);
    auto* ads = engine::GameObject::Create("AdsManager")->AddComponent<AdsManager>();
    ads->isNewStart = false;
    // A plain int is enough while the actions run on the main loop. Run on the delivery thread,
    // one would be a data race for ThreadSanitizer to report.
    int rewards = 0;
    // The upper limit ends the loop if rewards stop coming, so the test fails at its last check
    // instead of hanging.
    for (long i = 0; i < 5'000'000 && rewards < 25; ++i) {
        rt.Frame(1.0f / 60);
        // Registered again each round, because the slot is empty after a reward has run.
        ads->AddMethodOnRewardAdComplete([&] { ++rewards; });
        ads->ShowRewardedAd();
        ads->ShowInterstitialAd();
        // The result isn't needed: the call reads the load state while the delivery thread may be
        // changing it.
        ads->IsAppOpenAdLoaded();
        // Even rounds send the game to the background and odd ones bring it back.
        rt.SendApplicationPause(i % 2 == 0);
        std::this_thread::yield();
    }
    // The simulation is still alive here, so its thread may be delivering answers just as the
    // manager goes.
    engine::DestroyImmediate(&ads->GetGameObject());
    engine::Log::SetEcho(true);
    EXPECT_GE(rewards, 25);
}

}  // namespace
