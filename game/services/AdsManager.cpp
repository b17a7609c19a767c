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

// The fixed log lines of one full-screen kind.
struct KindLines {
    const char* loading;
    const char* loadFailed;  // + error text
    const char* loaded;      // + response text
    const char* paid;        // "<paid><amount> <currency>."
    const char* impression;
    const char* clicked;
    const char* opened;
    const char* closed;
    const char* reloadClosed;  // null: no reload handler (app-open)
    const char* failedToOpen;  // + error text
};

const KindLines& LinesOf(AdKind kind) {
    static const KindLines interstitial{
        "Loading the interstitial ad.",
        "interstitial ad failed to load an ad with error : ",
        "Interstitial ad loaded with response : ",
        "Interstitial ad paid ",
        "Interstitial ad recorded an impression.",
        "Interstitial ad was clicked.",
        "Interstitial ad full screen content opened.",
        "Interstitial ad full screen content closed.",
        "Interstitial Ad full screen content closed.",
        "Interstitial ad failed to open full screen content with error : "};
    static const KindLines rewarded{
        "Loading the rewarded ad.",
        "Rewarded ad failed to load an ad with error : ",
        "Rewarded ad loaded with response : ",
        "Rewarded ad paid ",
        "Rewarded ad recorded an impression.",
        "Rewarded ad was clicked.",
        "Rewarded ad full screen content opened.",
        "Rewarded ad full screen content closed.",
        "Rewarded Ad full screen content closed.",
        "Rewarded ad failed to open full screen content with error : "};
    static const KindLines rewardedInterstitial{
        "Loading the rewarded interstitial ad.",
        "rewarded interstitial ad failed to load an ad with error : ",
        "Rewarded interstitial ad loaded with response : ",
        "Rewarded interstitial ad paid ",
        "Rewarded interstitial ad recorded an impression.",
        "Rewarded interstitial ad was clicked.",
        "Rewarded interstitial ad full screen content opened.",
        "Rewarded interstitial ad full screen content closed.",
        "Rewarded interstitial ad full screen content closed.",
        "Rewarded interstitial ad failed to open full screen content with error : "};
    static const KindLines appOpen{
        "Loading the app open ad.",
        "app open ad failed to load an ad with error : ",
        "App open ad loaded with response : ",
        "App open ad paid ",
        "App open ad recorded an impression.",
        "App open ad was clicked.",
        "App open ad full screen content opened.",
        "App open ad full screen content closed.",
        nullptr,
        "App open ad failed to open full screen content with error : "};
    switch (kind) {
        case AdKind::Rewarded: return rewarded;
        case AdKind::RewardedInterstitial: return rewardedInterstitial;
        case AdKind::AppOpen: return appOpen;
        default: return interstitial;
    }
}

std::string PaidLine(const char* prefix, const engine::AdValue& v) {
    return prefix + std::to_string(v.valueMicros) + " " + v.currencyCode + ".";
}

}  // namespace

// ---- completion slots ---------------------------------------------------------------------

int AdsManager::Slot::Add(ADCompleteDelegate d) {
    if (!d) return 0;
    entries_.emplace_back(++last_, std::move(d));
    return last_;
}

void AdsManager::Slot::Remove(int token) {
    std::erase_if(entries_, [token](const auto& e) { return e.first == token; });
}

void AdsManager::Slot::Raise() const {
    auto copy = entries_;
    for (auto& e : copy) e.second();
}

void AdsManager::Slot::RaiseAndClear() {
    auto taken = std::move(entries_);
    entries_.clear();
    for (auto& e : taken) e.second();
}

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

int AdsManager::AddOnRewardAdComplete(ADCompleteDelegate d) { return RewardSlot().Add(std::move(d)); }
void AdsManager::RemoveOnRewardAdComplete(int token) { RewardSlot().Remove(token); }
int AdsManager::AddOnRewardedInterstitialAdComplete(ADCompleteDelegate d) {
    return RewardedInterstitialSlot().Add(std::move(d));
}
void AdsManager::RemoveOnRewardedInterstitialAdComplete(int token) {
    RewardedInterstitialSlot().Remove(token);
}
int AdsManager::AddOnInterstitialAdComplete(ADCompleteDelegate d) {
    return InterstitialSlot().Add(std::move(d));
}
void AdsManager::RemoveOnInterstitialAdComplete(int token) { InterstitialSlot().Remove(token); }

int AdsManager::AddOnShowedRewardAd(std::function<void()> action) {
    return onShowedRewardAd_.Add(std::move(action));
}
void AdsManager::RemoveOnShowedRewardAd(int token) { onShowedRewardAd_.Remove(token); }

// ---- lifetime ---------------------------------------------------------------------------

AdsManager::AdsManager() {
    const AdsConfig& c = AdsConfig::Shared();
    _interstitialAdTestUnitId = c.test.interstitial;
    _interstitialAdUnitId = c.production.interstitial;
    _bannerAdTestUnitId = c.test.banner;
    _bannerAdUnitId = c.production.banner;
    _rewardedAdTestUnitId = c.test.rewarded;
    _rewardedAdUnitId = c.production.rewarded;
    _rewardedInterstitialadTestUnitId = c.test.rewardedInterstitial;
    _rewardedInterstitialadUnitId = c.production.rewardedInterstitial;
    _appOpenadTestUnitId = c.test.appOpen;
    _appOpenadUnitId = c.production.appOpen;
    rewardedInterstitialKeyword_ = c.rewardedInterstitialKeyword;
}

AdsManager::~AdsManager() { guard_.Close(); }

void AdsManager::Fields(engine::FieldVisitor& v) { v.Field("isTestAD", isTestAD); }

void AdsManager::Awake() {
    SingletonPersistent<AdsManager>::Awake();
    if (Instance() != this) return;  // a copy: it removes itself
    sdk_ = engine::SdkServices::Current().ads;
    if (!sdk_) Log::Error("AdsManager: no advertising service is installed; no ad will load.");
}

void AdsManager::Start() {
    if (!sdk_) return;
    sdk_->Initialize([] {});
    engine::MainThreadDispatcher::Instance();
    LoadRewardedAd();
    LoadAppOpenAd();
    LoadInterstitialAd();
}

void AdsManager::OnDestroy() {
    if (Instance() != this && Instance() != nullptr) return;  // a copy
    // No service callback may reach the manager from here on.
    guard_.Close();
    std::vector<Handle> held;
    std::shared_ptr<engine::BannerView> banner;
    {
        std::lock_guard lock(handleMutex_);
        for (Handle* h : {&_interstitialAd, &_rewardedAd, &_rewardedInterstitialAd, &_appOpenAd})
            if (*h) held.push_back(std::exchange(*h, nullptr));
        banner = std::exchange(_bannerView, nullptr);
    }
    for (auto& h : held) h->Destroy();
    if (banner) banner->Destroy();
    // The actions point into scenes that end with this manager.
    RewardSlot().Clear();
    RewardedInterstitialSlot().Clear();
    InterstitialSlot().Clear();
}

engine::AdsSdk& AdsManager::Sdk() const { return *sdk_; }

// ---- timer --------------------------------------------------------------------------------

void AdsManager::Update() {
    if (flagInterstitial) return;
    elapsedTime += engine::Time::DeltaTime();
    if (elapsedTime >= kInterstitialInterval) flagInterstitial = true;
}

void AdsManager::ResetInterstitialTimer() {
    elapsedTime = 0;
    flagInterstitial = false;
}

// ---- loading ------------------------------------------------------------------------------

const std::string& AdsManager::UnitId(AdKind kind) const {
    switch (kind) {
        case AdKind::Banner: return isTestAD ? _bannerAdTestUnitId : _bannerAdUnitId;
        case AdKind::Interstitial:
            return isTestAD ? _interstitialAdTestUnitId : _interstitialAdUnitId;
        case AdKind::Rewarded: return isTestAD ? _rewardedAdTestUnitId : _rewardedAdUnitId;
        case AdKind::RewardedInterstitial:
            return isTestAD ? _rewardedInterstitialadTestUnitId : _rewardedInterstitialadUnitId;
        case AdKind::AppOpen: return isTestAD ? _appOpenadTestUnitId : _appOpenadUnitId;
    }
    return _interstitialAdUnitId;
}

AdsManager::Handle& AdsManager::HandleOf(AdKind kind) {
    switch (kind) {
        case AdKind::Rewarded: return _rewardedAd;
        case AdKind::RewardedInterstitial: return _rewardedInterstitialAd;
        case AdKind::AppOpen: return _appOpenAd;
        default: return _interstitialAd;
    }
}

AdsManager::Handle AdsManager::Held(AdKind kind) const {
    std::lock_guard lock(handleMutex_);
    return const_cast<AdsManager*>(this)->HandleOf(kind);
}

void AdsManager::LoadInterstitialAd() { LoadFullScreen(AdKind::Interstitial); }
void AdsManager::LoadRewardedAd() { LoadFullScreen(AdKind::Rewarded); }
void AdsManager::LoadAppOpenAd() { LoadFullScreen(AdKind::AppOpen); }
void AdsManager::LoadRewardedInterstitialAd() { LoadFullScreen(AdKind::RewardedInterstitial); }

void AdsManager::LoadFullScreen(AdKind kind) {
    if (!sdk_) return;
    Handle old;
    {
        std::lock_guard lock(handleMutex_);
        old = std::exchange(HandleOf(kind), nullptr);
    }
    // Destroyed outside the lock: the service takes its own.
    if (old) old->Destroy();
    Log::Info(LinesOf(kind).loading);
    engine::AdRequest request;
    if (kind == AdKind::RewardedInterstitial && !rewardedInterstitialKeyword_.empty())
        request.keywords.push_back(rewardedInterstitialKeyword_);
    Sdk().Load(kind, UnitId(kind), request,
               [link = MakeLink(), kind](Handle ad, std::optional<engine::AdError> error) {
                   link.With([&](AdsManager& m) { m.OnLoaded(kind, std::move(ad), error); });
               });
}

void AdsManager::OnLoaded(AdKind kind, Handle ad, std::optional<engine::AdError> error) {
    const KindLines& lines = LinesOf(kind);
    if (!ad || error) {
        // No retry: the kind stays empty until its load runs again.
        Log::Error(std::string(lines.loadFailed) +
                   (error ? error->ToString() : std::string("no ad was returned")));
        return;
    }
    const auto info = ad->GetResponseInfo();
    Log::Info(std::string(lines.loaded) + (info ? info->ToString() : std::string()));
    // Handlers go on before the handle is published, so a show on the main
    // loop can never find an ad whose events nobody hears yet.
    RegisterEventHandlers(*ad, kind);
    if (lines.reloadClosed) RegisterReloadHandler(*ad, kind);
    Handle displaced;
    {
        std::lock_guard lock(handleMutex_);
        displaced = std::exchange(HandleOf(kind), ad);
    }
    // Two loads of one kind in flight: the earlier ad is released, not leaked.
    if (displaced && displaced != ad) displaced->Destroy();
}

void AdsManager::RegisterEventHandlers(engine::FullScreenAd& ad, AdKind kind) {
    const KindLines& l = LinesOf(kind);
    ad.OnAdPaid.Add([&l](engine::AdValue v) { Log::Info(PaidLine(l.paid, v)); });
    ad.OnAdImpressionRecorded.Add([&l] { Log::Info(l.impression); });
    ad.OnAdClicked.Add([&l] { Log::Info(l.clicked); });
    ad.OnAdFullScreenContentOpened.Add([&l] { Log::Info(l.opened); });
    if (kind != AdKind::AppOpen) {
        ad.OnAdFullScreenContentClosed.Add([&l] { Log::Info(l.closed); });
        ad.OnAdFullScreenContentFailed.Add(
            [&l](engine::AdError e) { Log::Error(l.failedToOpen + e.ToString()); });
        return;
    }
    ad.OnAdFullScreenContentClosed.Add([&l, link = MakeLink()] {
        Log::Info(l.closed);
        link.With([](AdsManager& m) {
            m.LoadAppOpenAd();
            engine::MainThreadDispatcher::Enqueue([self = engine::Ref<AdsManager>(&m)] {
                AdsManager* live = self.Get();
                if (!live) return;
                live->isAppOpenAdShowing = false;
                if (!live->OnAppOpenAdClosed) return;
                // Taken out first, so the action may set the next one.
                auto action = std::exchange(live->OnAppOpenAdClosed, nullptr);
                action();
            });
        });
    });
    ad.OnAdFullScreenContentFailed.Add([&l, link = MakeLink()](engine::AdError e) {
        Log::Error(l.failedToOpen + e.ToString());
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

void AdsManager::RegisterReloadHandler(engine::FullScreenAd& ad, AdKind kind) {
    const KindLines& l = LinesOf(kind);
    ad.OnAdFullScreenContentClosed.Add([&l, kind, link = MakeLink()] {
        Log::Info(l.reloadClosed);
        link.With([kind](AdsManager& m) { m.LoadFullScreen(kind); });
    });
    ad.OnAdFullScreenContentFailed.Add([&l, kind, link = MakeLink()](engine::AdError e) {
        Log::Error(l.failedToOpen + e.ToString());
        link.With([kind](AdsManager& m) { m.LoadFullScreen(kind); });
    });
}

// ---- showing ------------------------------------------------------------------------------

void AdsManager::ShowInterstitialAd() {
    Handle ad = Held(AdKind::Interstitial);
    if (ad && ad->CanShowAd()) {
        ResetInterstitialTimer();
        isInterstitialAdShowing = true;
        Log::Info("Showing interstitial ad.");
        ad->Show();
    } else {
        Log::Error("Interstitial ad is not ready yet.");
    }
}

void AdsManager::AddMethodOnRewardAdComplete(ADCompleteDelegate newMethod) {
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
        live->StartRoutine(kind == AdKind::Rewarded ? live->InvokeRewardAdComplete()
                                                    : live->InvokeRewardedInterstitialAdComplete());
    });
}

void AdsManager::ShowRewardedAd() {
    ResetInterstitialTimer();
    Handle ad = Held(AdKind::Rewarded);
    if (!ad || !ad->CanShowAd()) return;
    isRewardAdShowing = true;
    ad->Show([link = MakeLink()](const engine::Reward&) {
        link.With([](AdsManager& m) { m.PostReward(AdKind::Rewarded); });
    });
}

void AdsManager::ShowRewardedInterstitialAd() {
    ResetInterstitialTimer();
    Handle ad = Held(AdKind::RewardedInterstitial);
    if (!ad || !ad->CanShowAd()) return;
    isRewardedInterstitialAdShowing = true;
    ad->Show([link = MakeLink()](const engine::Reward&) {
        link.With([](AdsManager& m) { m.PostReward(AdKind::RewardedInterstitial); });
    });
}

void AdsManager::ShowAppOpenAd() {
    Handle ad = Held(AdKind::AppOpen);
    if (ad && ad->CanShowAd()) {
        Log::Info("Showing app open ad.");
        isAppOpenAdShowing = true;
        ad->Show();
    } else {
        Log::Error("App open ad is not ready yet.");
    }
}

bool AdsManager::IsAppOpenAdLoaded() const {
    Handle ad = Held(AdKind::AppOpen);
    return ad && ad->CanShowAd();
}

engine::Routine AdsManager::InvokeRewardAdComplete() {
    onShowedRewardAd_.Raise();
    co_await engine::NextFrame();
    RewardSlot().RaiseAndClear();
}

engine::Routine AdsManager::InvokeRewardedInterstitialAdComplete() {
    co_await engine::NextFrame();
    RewardedInterstitialSlot().RaiseAndClear();
}

// ---- background and foreground ------------------------------------------------------------

void AdsManager::OnApplicationPause(bool paused) {
    if (paused) {
        Log::Info("____________BackGround____________");
        return;
    }
    if (isNewStart) return;
    // A pause that one of our own full-screen ads caused (or the consent form)
    // is not a return of the player's: its close must not open an app-open ad,
    // or every app-open ad would start the next.
    if (isRewardedInterstitialAdShowing || isRewardAdShowing || isInterstitialAdShowing ||
        isAppOpenAdShowing || isGDPRShowing.load()) {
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
    if (had) DestroyBannerView();
    auto view = Sdk().CreateBannerView(UnitId(AdKind::Banner), engine::AdSize::Banner(),
                                       engine::BannerPosition::Bottom);
    if (!view) return;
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
