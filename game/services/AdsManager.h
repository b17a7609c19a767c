#pragma once
// The game's only door to the advertising service. One persistent component:
// it keeps at most one loaded ad of each full-screen kind, shows them when game
// code asks, reloads a kind as soon as its shown ad closes or fails, hands
// rewards back on the main loop (through MainThreadDispatcher), shows an
// app-open ad on returns to the foreground, and runs the 30 s interstitial
// timer on game time.
//
// Threads: the service calls back on its own threads. Those handlers only log,
// store or replace a handle, and start loads; each full-screen kind's handle
// lives in its FullScreenAdSlot under the slot's lock, and every handler
// reaches the manager through a CallbackGuard link, so a late callback after
// teardown does nothing. isGDPRShowing is
// atomic (the consent flow sets it from the consent service's thread). The
// showing marks, the timer and the completion slots are main-thread only.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/ComponentRegistry.h"
#include "engine/sdk/AdsSdk.h"
#include "engine/sdk/CallbackGuard.h"
#include "game/core/SingletonPersistent.h"
#include "game/services/FullScreenAdSlot.h"

namespace game {

class AdsManager : public SingletonPersistent<AdsManager> {
public:
    STAMPEDE_COMPONENT(AdsManager)

    using ADCompleteDelegate = std::function<void()>;
    using Link = engine::CallbackGuard<AdsManager>::Link;

    AdsManager();
    ~AdsManager() override;

    // ---- class-wide completion slots: each registration fires at most once ----
    // Add returns a token for Remove.
    static int AddOnRewardAdComplete(ADCompleteDelegate d);
    static void RemoveOnRewardAdComplete(int token);
    static int AddOnRewardedInterstitialAdComplete(ADCompleteDelegate d);
    static void RemoveOnRewardedInterstitialAdComplete(int token);
    // Never raised: the end of an interstitial is not reported to game code.
    static int AddOnInterstitialAdComplete(ADCompleteDelegate d);
    static void RemoveOnInterstitialAdComplete(int token);

    // Raised when a rewarded ad's reward reaches the main loop, a frame before
    // OnRewardAdComplete.
    int AddOnShowedRewardAd(std::function<void()> action);
    void RemoveOnShowedRewardAd(int token);

    // ---- fields ----
    bool isTestAD = false;  // scene data; set before the first frame
    // One-shot, run on the main loop after an app-open ad closed, then cleared.
    std::function<void()> OnAppOpenAdClosed;
    bool isNewStart = true;                  // main thread
    std::atomic<bool> isGDPRShowing{false};  // set from the consent service's thread

    // ---- operations ----
    bool FlagInterstitial() const { return flagInterstitial; }
    float ElapsedTime() const { return elapsedTime; }

    void ShowInterstitialAd();
    void AddMethodOnRewardAdComplete(ADCompleteDelegate newMethod);
    void ShowRewardedAd();
    void ShowAppOpenAd();
    bool IsAppOpenAdLoaded() const;
    // An app-open ad of ours holds the screen (from its show to its close or failure).
    bool IsAppOpenAdShowing() const { return isAppOpenAdShowing; }

    // Any thread (the close reactions call them on the service's thread).
    void LoadInterstitialAd();
    void LoadRewardedAd();
    void LoadAppOpenAd();
    void LoadRewardedInterstitialAd();

    void ShowRewardedInterstitialAd();
    void AddMethodOnRewardedInterstitialAdComplete(ADCompleteDelegate newMethod);

    void CreateBannerView();
    void LoadBannerAd();
    void ShowAd();
    void HideAd();
    void DestroyBannerView();

    // For the consent flow: reaches this manager from a service thread while it lives.
    Link MakeLink() const { return guard_.MakeLink(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;
    void Fields(engine::FieldVisitor& visitor) override;

private:
    using Handle = FullScreenAdSlot::Handle;

    // A list of one-shot actions, taken out whole before they run so that an
    // action may register the next one.
    class Slot {
    public:
        int Add(ADCompleteDelegate d);
        void Remove(int token);
        void Clear() { entries_.clear(); }
        bool Empty() const { return entries_.empty(); }
        void RaiseAndClear();
        void Raise() const;

    private:
        std::vector<std::pair<int, ADCompleteDelegate>> entries_;
        int last_ = 0;
    };
    static Slot& RewardSlot();
    static Slot& RewardedInterstitialSlot();
    static Slot& InterstitialSlot();

    void ResetInterstitialTimer();
    FullScreenAdSlot& SlotOf(engine::AdKind kind);
    const FullScreenAdSlot& SlotOf(engine::AdKind kind) const;
    void LoadFullScreen(engine::AdKind kind);
    // The manager's own reactions to a loaded ad's events: reloads, and the
    // app-open close on the main loop.
    void React(engine::FullScreenAd& ad, engine::AdKind kind);
    void ListenToAdEvents(const std::shared_ptr<engine::BannerView>& view);
    void PostReward(engine::AdKind kind);
    engine::Routine InvokeRewardAdComplete();
    engine::Routine InvokeRewardedInterstitialAdComplete();
    engine::AdsSdk& Sdk() const;
    const std::string& BannerUnitId() const {
        return isTestAD ? _bannerAdTestUnitId : _bannerAdUnitId;
    }

    bool flagInterstitial = false;
    float elapsedTime = 0;

    // One slot per full-screen kind: unit ids, the ad held, loads and event lines.
    FullScreenAdSlot _interstitialAd;
    FullScreenAdSlot _rewardedAd;
    FullScreenAdSlot _rewardedInterstitialAd;
    FullScreenAdSlot _appOpenAd;
    std::string _bannerAdTestUnitId, _bannerAdUnitId;

    // The banner: replaced from service threads, read on the main loop.
    mutable std::mutex handleMutex_;
    std::shared_ptr<engine::BannerView> _bannerView;

    // Main thread.
    bool isRewardedInterstitialAdShowing = false;
    bool isRewardAdShowing = false;
    bool isInterstitialAdShowing = false;
    bool isAppOpenAdShowing = false;
    Slot onShowedRewardAd_;

    std::shared_ptr<engine::AdsSdk> sdk_;  // set in Awake, read-only after
    engine::CallbackGuard<AdsManager> guard_{this};
};

}  // namespace game
