/*
 * Takes each full-screen ad through load, show and reload. LoadFullScreen asks the service for an
 * ad, the answer goes to that kind's FullScreenAdSlot, and React attaches the handlers that
 * request the next one. A show borrows the held ad, raises the kind's showing mark and, for the
 * two rewarded kinds, sends the reward through PostReward to a routine that empties the completion
 * slot. OnApplicationPause reads those marks to tell an ad's own pause from a player's return.
 * Awake must set sdk_ before anything can load.
 */
#include "game/services/AdsManager.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/sdk/MainThreadDispatcher.h"
#include "engine/sdk/SdkServices.h"
#include "game/services/AdsConfig.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(AdsManager)

using engine::AdKind;
using engine::Log;

namespace {

constexpr float kInterstitialInterval = 30.0f;

// The amount is printed in micros, unscaled: a value of 1500 in USD after "Banner view paid "
// reads "Banner view paid 1500 USD."
std::string PaidLine(const char* prefix, const engine::AdValue& v) {
    return prefix + std::to_string(v.valueMicros) + " " + v.currencyCode + ".";
}

}  // namespace

// ---- completion slots ---------------------------------------------------------------------

int AdsManager::Slot::Add(ADCompleteDelegate d) {
    // An empty function is not stored and gets token 0. Real tokens start at 1, so removing 0
    // matches nothing.
    if (!d) return 0;
    // The counter keeps running through Clear and RaiseAndClear, so a token kept from an earlier
    // registration does not match a later one.
    entries_.emplace_back(++last_, std::move(d));
    return last_;
}

void AdsManager::Slot::Remove(int token) {
    std::erase_if(entries_, [token](const auto& e) { return e.first == token; });
}

void AdsManager::Slot::Raise() const {
    // Runs over a copy, so an action may add or remove entries without breaking the loop. An entry
    // removed during the raise still runs this time, and one added waits for the next.
    auto copy = entries_;
    for (auto& e : copy) e.second();
}

void AdsManager::Slot::RaiseAndClear() {
    // The list is emptied before the first action runs, so whatever an action registers stays for
    // the next raise instead of being wiped or run at once.
    auto taken = std::move(entries_);
    entries_.clear();
    for (auto& e : taken) e.second();
}

// The slot is a function-local static, shared by the whole class: game code can register before a
// manager exists, and entries outlive a manager unless OnDestroy clears them.
AdsManager::Slot& AdsManager::RewardSlot() {
    static Slot slot;
    return slot;
}
AdsManager::Slot& AdsManager::RewardedInterstitialSlot() {
    static Slot slot;
    return slot;
}
AdsManager::Slot& AdsManager::InterstitialSlot() {
    static Slot slot;
    return slot;
}

int AdsManager::AddOnRewardAdComplete(ADCompleteDelegate d) {
    return RewardSlot().Add(std::move(d));
}
void AdsManager::RemoveOnRewardAdComplete(int token) {
    RewardSlot().Remove(token);
}
int AdsManager::AddOnRewardedInterstitialAdComplete(ADCompleteDelegate d) {
    return RewardedInterstitialSlot().Add(std::move(d));
}
void AdsManager::RemoveOnRewardedInterstitialAdComplete(int token) {
    RewardedInterstitialSlot().Remove(token);
}
int AdsManager::AddOnInterstitialAdComplete(ADCompleteDelegate d) {
    return InterstitialSlot().Add(std::move(d));
}
void AdsManager::RemoveOnInterstitialAdComplete(int token) {
    InterstitialSlot().Remove(token);
}

int AdsManager::AddOnShowedRewardAd(std::function<void()> action) {
    return onShowedRewardAd_.Add(std::move(action));
}
void AdsManager::RemoveOnShowedRewardAd(int token) {
    onShowedRewardAd_.Remove(token);
}

// ---- lifetime ---------------------------------------------------------------------------

AdsManager::AdsManager()
    : _interstitialAd(AdKind::Interstitial, AdsConfig::Shared().test.interstitial,
                      AdsConfig::Shared().production.interstitial),
      _rewardedAd(AdKind::Rewarded, AdsConfig::Shared().test.rewarded,
                  AdsConfig::Shared().production.rewarded),
      _rewardedInterstitialAd(AdKind::RewardedInterstitial,
                              AdsConfig::Shared().test.rewardedInterstitial,
                              AdsConfig::Shared().production.rewardedInterstitial,
                              AdsConfig::Shared().rewardedInterstitialKeyword),
      _appOpenAd(AdKind::AppOpen, AdsConfig::Shared().test.appOpen,
                 AdsConfig::Shared().production.appOpen),
      _bannerAdTestUnitId(AdsConfig::Shared().test.banner),
      _bannerAdUnitId(AdsConfig::Shared().production.banner) {}

AdsManager::~AdsManager() {
    // OnDestroy returns early for a copy, so its guard is closed here; for the real manager this
    // comes after the close in OnDestroy.
    guard_.Close();
}

void AdsManager::Fields(engine::FieldVisitor& v) {
    v.Field("isTestAD", isTestAD);
}

void AdsManager::Awake() {
    SingletonPersistent<AdsManager>::Awake();
    // A copy leaves with sdk_ still null, which makes its Start and its loads do nothing.
    if (Instance() != this) return;  // a copy: it removes itself
    sdk_ = engine::SdkServices::Current().ads;
    if (!sdk_) Log::Error("AdsManager: no advertising service is installed; no ad will load.");
}

void AdsManager::Start() {
    if (!sdk_) return;
    sdk_->Initialize([] {});
    // The dispatcher is reached here on the main loop before any load is requested, since the ads'
    // later callbacks enqueue work on it.
    engine::MainThreadDispatcher::Instance();
    // Three kinds are loaded up front. The rewarded interstitial and the banner wait for an
    // explicit call.
    LoadRewardedAd();
    LoadAppOpenAd();
    LoadInterstitialAd();
}

// The order matters: the guard closes first so a late load cannot refill a slot, then the handles
// are taken out, then destroyed, and the class-wide actions are dropped last.
void AdsManager::OnDestroy() {
    if (Instance() != this && Instance() != nullptr) return;  // a copy
    // No service callback may reach the manager from here on.
    guard_.Close();
    // Handles are collected first and destroyed afterwards, when neither a slot's lock nor
    // handleMutex_ is held.
    std::vector<Handle> held;
    for (FullScreenAdSlot* slot :
         {&_interstitialAd, &_rewardedAd, &_rewardedInterstitialAd, &_appOpenAd})
        if (Handle h = slot->Take()) held.push_back(std::move(h));
    std::shared_ptr<engine::BannerView> banner;
    {
        std::lock_guard lock(handleMutex_);
        banner = std::exchange(_bannerView, nullptr);
    }
    for (auto& h : held) h->Destroy();
    if (banner) banner->Destroy();
    // The actions point into scenes that end with this manager.
    RewardSlot().Clear();
    RewardedInterstitialSlot().Clear();
    InterstitialSlot().Clear();
}

// Needs a non-null sdk_; LoadFullScreen and CreateBannerView test it before calling.
engine::AdsSdk& AdsManager::Sdk() const {
    return *sdk_;
}

// ---- timer --------------------------------------------------------------------------------

void AdsManager::Update() {
    // Once the flag is up the clock stops until a reset. With steady frames of 0.5 s, the 60th
    // update reaches 30 and raises it.
    if (flagInterstitial) return;
    elapsedTime += engine::Time::DeltaTime();
    if (elapsedTime >= kInterstitialInterval) flagInterstitial = true;
}

void AdsManager::ResetInterstitialTimer() {
    elapsedTime = 0;
    flagInterstitial = false;
}

// ---- loading ------------------------------------------------------------------------------

FullScreenAdSlot& AdsManager::SlotOf(AdKind kind) {
    switch (kind) {
        case AdKind::Rewarded:
            return _rewardedAd;
        case AdKind::RewardedInterstitial:
            return _rewardedInterstitialAd;
        case AdKind::AppOpen:
            return _appOpenAd;
        // Any other kind, Banner included, lands on the interstitial slot.
        default:
            return _interstitialAd;
    }
}

const FullScreenAdSlot& AdsManager::SlotOf(AdKind kind) const {
    // Reuses the switch above; the cast writes nothing, and the result goes back out as const.
    return const_cast<AdsManager*>(this)->SlotOf(kind);
}

void AdsManager::LoadInterstitialAd() {
    LoadFullScreen(AdKind::Interstitial);
}
void AdsManager::LoadRewardedAd() {
    LoadFullScreen(AdKind::Rewarded);
}
void AdsManager::LoadAppOpenAd() {
    LoadFullScreen(AdKind::AppOpen);
}
void AdsManager::LoadRewardedInterstitialAd() {
    LoadFullScreen(AdKind::RewardedInterstitial);
}

void AdsManager::LoadFullScreen(AdKind kind) {
    if (!sdk_) return;
    // Load gives up the ad now held before asking for the new one, so the kind has nothing to show
    // until OnLoaded stores the answer.
    SlotOf(kind).Load(Sdk(), isTestAD,
                      [link = MakeLink(), kind](Handle ad, std::optional<engine::AdError> error) {
                          // Runs on the service's thread, and only while the manager can still be
                          // reached. The kind is captured by value and the slot looked up again
                          // through m.
                          link.With([&](AdsManager& m) {
                              m.SlotOf(kind).OnLoaded(
                                  std::move(ad), error,
                                  [&m, kind](engine::FullScreenAd& a) { m.React(a, kind); });
                          });
                      });
}

// Called from OnLoaded before the ad is stored, so no show can reach an ad that lacks its reload
// handlers. Every handler holds a link instead of a bare pointer to the manager, because an ad's
// event may arrive after teardown.
void AdsManager::React(engine::FullScreenAd& ad, AdKind kind) {
    if (kind != AdKind::AppOpen) {
        const FullScreenAdSlot::Lines& l = FullScreenAdSlot::LinesOf(kind);
        // The lines are captured by reference, which works because LinesOf returns static objects
        // that outlive every ad.
        ad.OnAdFullScreenContentClosed.Add([&l, kind, link = MakeLink()] {
            Log::Info(l.reloadClosed);
            link.With([kind](AdsManager& m) { m.LoadFullScreen(kind); });
        });
        ad.OnAdFullScreenContentFailed.Add([&l, kind, link = MakeLink()](engine::AdError e) {
            Log::Error(l.failedToOpen + e.ToString());
            link.With([kind](AdsManager& m) { m.LoadFullScreen(kind); });
        });
        return;
    }
    ad.OnAdFullScreenContentClosed.Add([link = MakeLink()] {
        link.With([](AdsManager& m) {
            // The reload starts at once on the calling thread, while the mark and the one-shot
            // action are main-thread state and go through the dispatcher.
            m.LoadAppOpenAd();
            engine::MainThreadDispatcher::Enqueue([self = engine::Ref<AdsManager>(&m)] {
                AdsManager* live = self.Get();
                // The manager may be destroyed between the enqueue and this run, so the handle is
                // resolved again here.
                if (!live) return;
                live->isAppOpenAdShowing = false;
                if (!live->OnAppOpenAdClosed) return;
                // Taken out first, so the action may set the next one.
                auto action = std::exchange(live->OnAppOpenAdClosed, nullptr);
                action();
            });
        });
    });
    ad.OnAdFullScreenContentFailed.Add([link = MakeLink()](engine::AdError) {
        link.With([](AdsManager& m) {
            m.LoadAppOpenAd();
            // No pause comes from an ad that never opened: the mark must not
            // swallow the player's next real return.
            engine::MainThreadDispatcher::Enqueue([self = engine::Ref<AdsManager>(&m)] {
                if (AdsManager* live = self.Get()) live->isAppOpenAdShowing = false;
            });
        });
    });
}

// ---- showing ------------------------------------------------------------------------------

void AdsManager::ShowInterstitialAd() {
    Handle ad = _interstitialAd.Held();
    if (ad && ad->CanShowAd()) {
        // The timer restarts only when an ad really goes up. If none is ready the flag stays
        // raised, and the caller can try again at the next chance.
        ResetInterstitialTimer();
        // Set before Show, so the pause that the ad causes finds the mark already up.
        isInterstitialAdShowing = true;
        Log::Info("Showing interstitial ad.");
        ad->Show();
    } else {
        Log::Error("Interstitial ad is not ready yet.");
    }
}

void AdsManager::AddMethodOnRewardAdComplete(ADCompleteDelegate newMethod) {
    // Replaces rather than adds: an action left over from an offer that never paid is dropped, so
    // one reward cannot pay two offers. It also drops entries made through AddOnRewardAdComplete,
    // and an empty function leaves the slot empty.
    RewardSlot().Clear();
    RewardSlot().Add(std::move(newMethod));
}

void AdsManager::AddMethodOnRewardedInterstitialAdComplete(ADCompleteDelegate newMethod) {
    RewardedInterstitialSlot().Clear();
    RewardedInterstitialSlot().Add(std::move(newMethod));
}

void AdsManager::PostReward(AdKind kind) {
    // On the service's thread: only the manager's handle travels, and it is
    // resolved on the main loop.
    engine::MainThreadDispatcher::Enqueue([self = engine::Ref<AdsManager>(this), kind] {
        AdsManager* live = self.Get();
        if (!live) return;
        // A routine is needed because the completion slot is raised one frame later. Any kind
        // other than Rewarded takes the rewarded-interstitial path.
        live->StartRoutine(kind == AdKind::Rewarded ? live->InvokeRewardAdComplete()
                                                    : live->InvokeRewardedInterstitialAdComplete());
    });
}

void AdsManager::ShowRewardedAd() {
    // Unlike ShowInterstitialAd, the timer restarts even when no ad is ready, so asking for a
    // reward always puts off the next interstitial by a full interval.
    ResetInterstitialTimer();
    Handle ad = _rewardedAd.Held();
    if (!ad || !ad->CanShowAd()) return;
    isRewardAdShowing = true;
    // The callback fires when the reward is earned, not when the ad closes; the reload comes
    // separately from the close handler in React.
    ad->Show([link = MakeLink()](const engine::Reward&) {
        link.With([](AdsManager& m) { m.PostReward(AdKind::Rewarded); });
    });
}

void AdsManager::ShowRewardedInterstitialAd() {
    ResetInterstitialTimer();
    Handle ad = _rewardedInterstitialAd.Held();
    if (!ad || !ad->CanShowAd()) return;
    isRewardedInterstitialAdShowing = true;
    ad->Show([link = MakeLink()](const engine::Reward&) {
        link.With([](AdsManager& m) { m.PostReward(AdKind::RewardedInterstitial); });
    });
}

void AdsManager::ShowAppOpenAd() {
    Handle ad = _appOpenAd.Held();
    if (ad && ad->CanShowAd()) {
        Log::Info("Showing app open ad.");
        isAppOpenAdShowing = true;
        ad->Show();
    } else {
        Log::Error("App open ad is not ready yet.");
    }
}

bool AdsManager::IsAppOpenAdLoaded() const {
    Handle ad = _appOpenAd.Held();
    return ad && ad->CanShowAd();
}

engine::Routine AdsManager::InvokeRewardAdComplete() {
    // Raise keeps its listeners for later ads, while the reward slot below is emptied after one
    // use.
    onShowedRewardAd_.Raise();
    co_await engine::NextFrame();
    RewardSlot().RaiseAndClear();
}

engine::Routine AdsManager::InvokeRewardedInterstitialAdComplete() {
    // This kind has no "showed" event to raise first; it only waits the frame.
    co_await engine::NextFrame();
    RewardedInterstitialSlot().RaiseAndClear();
}

// ---- background and foreground ------------------------------------------------------------

void AdsManager::OnApplicationPause(bool paused) {
    if (paused) {
        Log::Info("____________BackGround____________");
        return;
    }
    // While the first start is still marked, a return opens no app-open ad and leaves the showing
    // marks untouched.
    if (isNewStart) return;
    // A pause that one of our own full-screen ads caused (or the consent form)
    // is not a return of the player's: its close must not open an app-open ad,
    // or every app-open ad would start the next.
    if (isRewardedInterstitialAdShowing || isRewardAdShowing || isInterstitialAdShowing ||
        isAppOpenAdShowing || isGDPRShowing.load()) {
        // All marks drop together, so one ad excuses one return: after an interstitial the first
        // resume ends here, and the next one goes on to ShowAppOpenAd.
        isRewardedInterstitialAdShowing = false;
        isRewardAdShowing = false;
        isInterstitialAdShowing = false;
        isAppOpenAdShowing = false;
        isGDPRShowing = false;
        return;
    }
    Log::Info("____________ForeGround____________");
    ShowAppOpenAd();
}

// ---- banner -------------------------------------------------------------------------------

void AdsManager::CreateBannerView() {
    Log::Info("Creating banner view");
    if (!sdk_) return;
    bool had;
    {
        std::lock_guard lock(handleMutex_);
        had = _bannerView != nullptr;
    }
    // DestroyBannerView locks handleMutex_ itself and the mutex is not recursive, so the check
    // above has to release it first.
    if (had) DestroyBannerView();
    auto view = Sdk().CreateBannerView(BannerUnitId(), engine::AdSize::Banner(),
                                       engine::BannerPosition::Bottom);
    if (!view) return;
    // Handlers go on before the view is published in _bannerView, so a load started by another
    // caller cannot miss them.
    ListenToAdEvents(view);
    std::lock_guard lock(handleMutex_);
    _bannerView = view;
}

void AdsManager::LoadBannerAd() {
    std::shared_ptr<engine::BannerView> view;
    {
        std::lock_guard lock(handleMutex_);
        view = _bannerView;
    }
    if (!view) {
        // Called with the lock released, because it takes the same mutex. The view is then read
        // again, as creation can fail and leave none.
        CreateBannerView();
        std::lock_guard lock(handleMutex_);
        view = _bannerView;
    }
    if (!view) return;
    engine::AdRequest request;
    Log::Info("Loading banner ad.");
    view->LoadAd(request);
}

void AdsManager::ShowAd() {
    // Only the pointer copy happens under the lock. The shared_ptr keeps the view alive through
    // Show even if another thread replaces the banner meanwhile; HideAd does the same.
    std::shared_ptr<engine::BannerView> view;
    {
        std::lock_guard lock(handleMutex_);
        view = _bannerView;
    }
    if (!view) return;
    Log::Info("Showing banner view.");
    view->Show();
}

void AdsManager::HideAd() {
    std::shared_ptr<engine::BannerView> view;
    {
        std::lock_guard lock(handleMutex_);
        view = _bannerView;
    }
    if (!view) return;
    Log::Info("Hiding banner view.");
    view->Hide();
}

void AdsManager::DestroyBannerView() {
    std::shared_ptr<engine::BannerView> view;
    {
        std::lock_guard lock(handleMutex_);
        // Swapping in null under the lock means that of two concurrent callers only one gets the
        // view and destroys it.
        view = std::exchange(_bannerView, nullptr);
    }
    if (!view) return;
    Log::Info("Destroying banner view.");
    view->Destroy();
}

void AdsManager::ListenToAdEvents(const std::shared_ptr<engine::BannerView>& view) {
    // Weak: the view owns these handlers.
    view->OnBannerAdLoaded.Add([weak = std::weak_ptr<engine::BannerView>(view)] {
        auto v = weak.lock();
        // If the view is already gone, or has no response info, the line is logged with nothing
        // after the colon.
        const auto info = v ? v->GetResponseInfo() : std::nullopt;
        Log::Info("Banner view loaded an ad with response : " +
                  (info ? info->ToString() : std::string()));
    });
    view->OnBannerAdLoadFailed.Add([](engine::AdError e) {
        Log::Error("Banner view failed to load an ad with error : " + e.ToString());
    });
    view->OnAdPaid.Add([](engine::AdValue v) { Log::Info(PaidLine("Banner view paid ", v)); });
    view->OnAdImpressionRecorded.Add([] { Log::Info("Banner view recorded an impression."); });
    view->OnAdClicked.Add([] { Log::Info("Banner view was clicked."); });
    view->OnAdFullScreenContentOpened.Add(
        [] { Log::Info("Banner view full screen content opened."); });
    view->OnAdFullScreenContentClosed.Add(
        [] { Log::Info("Banner view full screen content closed."); });
}

}  // namespace game
