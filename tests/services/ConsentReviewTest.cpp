// The consent flow, the store review prompt and their configuration files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/platform/Platform.h"
#include "game/core/KeyStore.h"
#include "game/services/AdsConfig.h"
#include "game/services/GDPR.h"
#include "game/services/StoreConfig.h"
#include "game/services/StoreReview.h"
#include "tests/services/ServicesFixture.h"

using game::AdsManager;
using game::GDPR;
using game::StoreReview;
using ::testing::ElementsAre;

namespace {

// ---- consent ------------------------------------------------------------------------------

class Consent : public ServicesFixture {
protected:
    // The single frame runs the component's first-frame work, but the scheduler is in manual time,
    // so the consent service has not answered when this returns. The tests call StartManager
    // first, because they read the consent marks on the manager.
    GDPR* StartConsent() {
        auto* gdpr = engine::GameObject::Create("GDPR")->AddComponent<GDPR>();
        Frame();
        return gdpr;
    }
};

// Each pass builds its own manager, starts consent and looks at the mark twice: still false after
// the component's first frame, true once the refresh has answered. A failed refresh sets the mark
// just as a successful one does, and it is the one case that logs an error.
TEST_F(Consent, EveryRefreshAnswerSetsTheMarkAndOnlySuccessAsksForTheForm) {
    struct Case {
        const char* name;
        bool formRequired;
        engine::SimConsentSettings::Failure failure;
        bool formShown;
    };
    using F = engine::SimConsentSettings::Failure;
    const Case cases[] = {{"form required", true, F::None, true},
                          {"no form required", false, F::None, false},
                          {"refresh error", true, F::Refresh, false}};
    for (const Case& c : cases) {
        engine::SimConsentSettings s;
        s.formRequired = c.formRequired;
        s.failure = c.failure;
        // With Wait, a shown form stays open until AnswerForm is called, so FormShowing can still
        // be read after the delivery.
        s.answer = engine::SimConsentSettings::Answer::Wait;
        sim.consent->SetSettings(s);
        StartManager();
        // Drops what the manager logged while starting, so the error count below belongs to the
        // consent flow alone.
        log.Clear();
        StartConsent();
        EXPECT_FALSE(ads->isGDPRShowing) << c.name;  // not awaited
        Deliver();
        EXPECT_TRUE(ads->isGDPRShowing) << c.name;
        EXPECT_EQ(sim.consent->FormShowing(), c.formShown) << c.name;
        EXPECT_EQ(log.Errors().size(), c.failure == F::Refresh ? 1u : 0u) << c.name;
        // The mark lives on the manager. Destroying it here lets the next pass start with a new
        // one, whose mark must again be false before the delivery.
        engine::DestroyImmediate(&ads->GetGameObject());
        // Closes the form that Wait held open, and the delivery after it drains the answer before
        // the next case changes the settings.
        sim.consent->AnswerForm(true);
        Deliver();
    }
}

// Here the refresh succeeds and the form fails to load. The mark is set all the same, and the
// service's message is logged as the only error.
TEST_F(Consent, AFormErrorIsLoggedAndNothingElse) {
    engine::SimConsentSettings s;
    s.failure = engine::SimConsentSettings::Failure::Form;
    sim.consent->SetSettings(s);
    StartManager();
    StartConsent();
    Deliver();
    EXPECT_THAT(log.Errors(), ElementsAre("Error 3: Simulated failure to load the consent form."));
    EXPECT_TRUE(ads->isGDPRShowing);
}

TEST_F(Consent, AnAppOpenAdReadyAtStartIsShownInTheComponentsFirstFrame) {
    StartManager();
    Deliver();  // the app-open ad is in
    log.Clear();
    StartConsent();
    EXPECT_FALSE(ads->isNewStart);
    EXPECT_THAT(Lines(), ElementsAre("Showing app open ad."));
    // Advancing by zero runs what is already due without moving the clock, so the overlay can be
    // seen before any watching time has passed.
    Deliver(0);
    EXPECT_EQ(sim.ads->CurrentOverlay().kind, engine::AdKind::AppOpen);
}

// The first-start flag stays true while the load is pending, and it is the frame after the
// delivery that shows the ad and clears the flag. The count of show lines then tells the two trips
// apart: it stays at 1 for the trip made during the ad and becomes 2 for the player's own trip.
TEST_F(Consent, AnAppOpenAdStillLoadingIsShownWhenItArrivesAndItsCloseStartsNoOther) {
    StartManager();
    log.Clear();
    StartConsent();  // the loads have not answered yet
    EXPECT_TRUE(ads->isNewStart);
    EXPECT_TRUE(Lines().empty());
    Deliver();  // the ads and the consent answer arrive
    Frame();
    EXPECT_FALSE(ads->isNewStart);
    EXPECT_EQ(log.Count("Showing app open ad."), 1);
    EXPECT_TRUE(ads->IsAppOpenAdShowing());
    // The ad's own trip to the background and back is no return of the player's.
    Background();
    // Ten simulated seconds cover the rest of the ad, its close and the load of the next one,
    // which the last trip needs in order to show anything.
    Deliver(10);  // watched and closed; the next app-open ad loads
    Frame();
    Foreground();
    EXPECT_EQ(log.Count("Showing app open ad."), 1);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    EXPECT_FALSE(ads->IsAppOpenAdShowing());
    Background();
    Foreground();
    EXPECT_EQ(log.Count("Showing app open ad."), 2);
}

// Frames and service time move separately here: the frames use up the first-start wait while the
// scheduler stands still, so the load cannot answer. The late ad is not shown on arrival. The
// first return to the foreground only uses up the consent mark, and the second one shows the ad.
TEST_F(Consent, AFirstStartAdThatNeverComesIsGivenUpAndTheNextTripsFollowTheRule) {
    engine::SimAdsSettings slow;
    slow.latency = 30;  // far past the overlay's hold
    SetAds(slow);
    StartManager();
    StartConsent();
    // At 60 frames a second this runs half a second past the wait; a wait of 2 seconds, for
    // example, would give 150 frames.
    for (int i = 0; i < static_cast<int>((GDPR::kFirstStartWait + 0.5f) * 60); ++i) Frame();
    EXPECT_FALSE(ads->isNewStart);
    Deliver(31);  // the ads arrive late, and the consent answer
    Frame();
    EXPECT_FALSE(log.Contains("Showing app open ad."));
    Background();
    Foreground();  // clears the consent mark
    EXPECT_FALSE(log.Contains("Showing app open ad."));
    Background();
    Foreground();
    EXPECT_TRUE(log.Contains("Showing app open ad."));
}

TEST_F(Consent, ASecondStartRefreshesAgainButShowsNoFirstStartAd) {
    StartManager();
    Deliver();
    StartConsent();
    Deliver(10);  // consent answered, app-open watched and closed
    Deliver();
    // An ad must be in stock here, otherwise the missing show line below would prove nothing about
    // the second start.
    ASSERT_TRUE(ads->IsAppOpenAdLoaded());
    log.Clear();
    StartConsent();
    Deliver();
    EXPECT_EQ(sim.consent->UpdateCount(), 2);
    EXPECT_FALSE(log.Contains("Showing app open ad."));
    EXPECT_TRUE(ads->isGDPRShowing);
}

// ---- store review -------------------------------------------------------------------------

class Review : public ServicesFixture {
protected:
    Review() { engine::Platform::SetApplicationIdentifier("com.stampede.game"); }
    // The base fixture is constructed before this initializer runs, so the simulated services and
    // the store are installed by the time the component is added. The constructor body, which sets
    // the identifier, runs after it.
    StoreReview* review = engine::GameObject::Create("Review")->AddComponent<StoreReview>();

    void Configure(engine::SimReviewSettings::Outcome o) {
        engine::SimReviewSettings s;
        s.outcome = o;
        sim.review->SetSettings(s);
    }
    // The request answered and handed to the main loop.
    void Settle() {
        Deliver();
        Frame();
    }
};

// The four cases fail at different stages: creating the client, starting the request, its answer,
// and an answer without review info. All must end alike, with the key saved, one page opened, no
// flow launched and no error logged.
TEST_F(Review, EveryFailedRequestOpensTheStorePageWithIsReviewSaved) {
    using O = engine::SimReviewSettings::Outcome;
    struct Case {
        const char* name;
        O outcome;
        const char* logged;  // an information line, or null
    };
    const Case cases[] = {
        {"client throws", O::ThrowOnCreate,
         "Simulated review service: no review client on this device."},
        {"request throws", O::ThrowOnRequest,
         "Simulated review service: the flow request could not start."},
        {"error code", O::ErrorCode, nullptr},
        {"no review info", O::NoInfo, "playReviewInfo Null"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a value saved by an earlier pass cannot satisfy the
        // check.
        store.SetBool(KeyStore::IsReviewKey, false);
        Configure(c.outcome);
        // The opener keeps its list across the cases, so each pass compares against the count it
        // started with.
        const size_t opened = sim.urlOpener->Opened().size();
        log.Clear();
        review->LaunchReview();
        Settle();
        EXPECT_TRUE(store.GetBool(KeyStore::IsReviewKey)) << c.name;
        // This has to be an assertion that stops the test, because back() on an empty list is
        // undefined.
        ASSERT_EQ(sim.urlOpener->Opened().size(), opened + 1) << c.name;
        EXPECT_EQ(sim.urlOpener->Opened().back(),
                  "https://store.example/apps/details?id=com.stampede.game")
            << c.name;
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.name;
        }
        EXPECT_TRUE(log.Errors().empty()) << c.name;
        EXPECT_EQ(sim.review->FlowsLaunched(), 0) << c.name;
    }
}

TEST_F(Review, AReviewInfoLaunchesTheFlowAndOpensNoPage) {
    review->LaunchReview();
    EXPECT_TRUE(store.GetBool(KeyStore::IsReviewKey));  // saved before anything answers
    Settle();
    EXPECT_TRUE(log.Contains("playReviewInfo Not Null!"));
    EXPECT_EQ(sim.review->FlowsLaunched(), 1);
    EXPECT_TRUE(sim.urlOpener->Opened().empty());
}

// The second launch comes before the first is answered, and it is neither merged nor refused: each
// launch runs its own client, request and flow.
TEST_F(Review, TwoLaunchesMakeTwoClientsAndTwoRequests) {
    review->LaunchReview();
    review->LaunchReview();
    Settle();
    EXPECT_EQ(sim.review->ClientsCreated(), 2);
    EXPECT_EQ(sim.review->FlowsRequested(), 2);
    EXPECT_EQ(sim.review->FlowsLaunched(), 2);
}

TEST_F(Review, InstanceFollowsCreationAndDestruction) {
    EXPECT_EQ(StoreReview::Instance(), review);
    // The fixture's pointer dangles from here on and may only be compared, not followed.
    engine::DestroyImmediate(review);
    EXPECT_EQ(StoreReview::Instance(), nullptr);
}

// Reserved characters must not split the query. Here & becomes %26, = becomes %3D and the space
// becomes %20, so the whole identifier stays the value of one id parameter.
TEST_F(Review, TheApplicationIdentifierIsEncodedIntoTheAddress) {
    engine::Platform::SetApplicationIdentifier("com.x&id=evil y");
    EXPECT_EQ(StoreReview::StorePageUrl(),
              "https://store.example/apps/details?id=com.x%26id%3Devil%20y");
    // The identifier is set through a static call and would outlast this test, so the usual one is
    // put back.
    engine::Platform::SetApplicationIdentifier("com.stampede.game");
}

// ---- configuration files ------------------------------------------------------------------

TEST(ServicesConfig, TheShippedFilesHoldTenIdsAndAStorePage) {
    const game::AdsConfig& c = game::AdsConfig::Shared();
    for (auto kind :
         {engine::AdKind::Banner, engine::AdKind::Interstitial, engine::AdKind::Rewarded,
          engine::AdKind::RewardedInterstitial, engine::AdKind::AppOpen}) {
        // Five kinds in two sets make the ten ids. Test ids must carry the simulated SDK's sample
        // prefix, and no kind may use the same id in both sets.
        EXPECT_TRUE(c.test.Of(kind).starts_with(engine::SimAdsSdk::kSampleIdPrefix));
        EXPECT_FALSE(c.production.Of(kind).empty());
        EXPECT_NE(c.test.Of(kind), c.production.Of(kind));
    }
    EXPECT_FALSE(game::StoreConfig::Shared().storePageAddress.empty());
}

TEST(ServicesConfig, BrokenContentIsRefusedWithItsPath) {
    // A complete set of five ids, spliced into the cases below so that each has just one thing
    // wrong.
    const std::string good = R"({"banner":"b","interstitial":"i","rewarded":"r",
                                 "rewardedInterstitial":"ri","appOpen":"a"})";
    struct Case {
        std::string text;
        const char* path;
    };
    // In order: text that does not parse, a missing test set, a production set that stops after
    // its banner and so is reported at interstitial, and two complete sets followed by a number as
    // the keyword.
    const Case cases[] = {
        {"not json", "not a JSON object"},
        {R"({"production":)" + good + "}", "/test"},
        {R"({"test":)" + good + R"(,"production":{"banner":"b"}})", "/production/interstitial"},
        {R"({"test":)" + good + R"(,"production":)" + good + R"(,"rewardedInterstitialKeyword":3})",
         "/rewardedInterstitialKeyword"},
    };
    for (const Case& c : cases) {
        game::AdsConfig out;
        std::string error;
        EXPECT_FALSE(game::AdsConfig::Parse(c.text, out, error)) << c.text;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
    game::StoreConfig store;
    std::string error;
    // The JSON is well formed and the key is present; it is the file scheme of the address that
    // gets it refused.
    EXPECT_FALSE(game::StoreConfig::Parse(R"({"storePageAddress":"file:///x?id="})", store, error));
    EXPECT_NE(error.find("/storePageAddress"), std::string::npos);
}

TEST(ServicesConfig, AMissingFileFallsBackWithAnErrorAndNoProductionIds) {
    // The capture must exist before the load, since the error is logged during it.
    engine::LogCapture log;
    const auto c = game::AdsConfig::LoadFile("/nonexistent/ads.json");
    EXPECT_EQ(log.Errors().size(), 1u);
    // The fallback still has test ids, but its production id is left empty.
    EXPECT_TRUE(c.production.interstitial.empty());
    EXPECT_FALSE(c.test.interstitial.empty());
}

}  // namespace
