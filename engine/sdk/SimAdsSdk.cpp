/*
 * Simulates an ad network: loads, shows, rewards, closes and failures are decided by settings and
 * random rolls, then delivered as tasks on a scheduler. A load fixes its outcome when called and
 * reports it after the latency; a successful full-screen load hands over an ad that moves from
 * loaded to showing to closed, and can be destroyed at any point. The network, its ads and its
 * banners share one core with the lock, the settings, the random generator and the ad now on
 * screen. Queued tasks check the state again when they run, because an ad may have been destroyed
 * in the meantime.
 */
#include "engine/sdk/SimAdsSdk.h"

#include <mutex>
#include <random>

namespace engine {

// ---- shared state -----------------------------------------------------------------------
// One lock guards the network's state and every ad's state. Events are raised
// after it is released: handlers call back into the network (a reload).

class SimFullScreenAd;

// Held by shared pointer from the network, ads, banners and queued tasks, so it outlives the
// network object while any of them remains.
struct SimAdsSdk::Core {
    // Weak: pending tasks hold ads, ads hold this core; a strong link back
    // to the scheduler would keep all three alive for ever.
    std::weak_ptr<SimScheduler> scheduler;
    mutable std::mutex mutex;
    SimAdsSettings settings;
    std::mt19937 rng;
    std::vector<LoadRecord> loads;
    // Weak, so this record alone does not keep an ad alive after its owner and its tasks have let
    // go.
    std::weak_ptr<SimFullScreenAd> shown;
    double shownAt = 0;
    bool rewardEarned = false;
    // Full-screen ads handed out and not yet destroyed. Releasing an ad without Destroy does not
    // lower it, and banners are not counted.
    int live = 0;
    int served = 0;
    bool initialized = false;
    std::function<bool()> networkUp;  // null: always up

    // Under the lock.
    bool NetworkUp() const { return !networkUp || networkUp(); }
    // Drops the task when the scheduler is gone, so its callback never comes. Callers release the
    // mutex before posting, since the tasks take it themselves.
    void Post(double delay, std::function<void()> task) const {
        if (auto sched = scheduler.lock()) sched->Post(delay, std::move(task));
    }
    double Now() const {
        auto sched = scheduler.lock();
        return sched ? sched->Now() : 0;
    }
    // A seed of 0 draws a fresh one from random_device; any other seed makes the rolls repeatable
    // for the same order of calls.
    void Seed() { rng.seed(settings.seed ? settings.seed : std::random_device{}()); }
    // Under the lock.
    bool Roll(double rate) {
        // Rates at or beyond the two ends return without drawing, so they do not advance the
        // random sequence. With a rate of 0.25, a draw of 0.10 gives true and 0.40 gives false.
        if (rate <= 0) return false;
        if (rate >= 1) return true;
        return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < rate;
    }
    // Call under the lock. The counter rises first, so the first id is sim-1, and full-screen ads
    // and banners draw from the same numbering.
    ResponseInfo NextResponse(const std::string& unitId) {
        return ResponseInfo{"sim-" + std::to_string(++served), "SimulatedNetwork", unitId};
    }
};

namespace {

bool IsRewardedKind(AdKind kind) {
    return kind == AdKind::Rewarded || kind == AdKind::RewardedInterstitial;
}

AdError Error(int code, std::string message) {
    return AdError{code, std::move(message)};
}

}  // namespace

// ---- full-screen ads ----------------------------------------------------------------------

class SimFullScreenAd : public FullScreenAd, public std::enable_shared_from_this<SimFullScreenAd> {
public:
    enum class State { Loaded, Showing, Closed, Destroyed };

    SimFullScreenAd(std::shared_ptr<SimAdsSdk::Core> core, AdKind kind, ResponseInfo info)
        : core_(std::move(core)), kind_(kind), info_(std::move(info)) {}

    AdKind Kind() const override { return kind_; }

    // Looks at this ad's state alone; Show may still refuse because another ad is up or the
    // failure roll hits.
    bool CanShowAd() const override {
        std::lock_guard lock(core_->mutex);
        return state_ == State::Loaded;
    }

    std::optional<ResponseInfo> GetResponseInfo() const override { return info_; }

    void Destroy() override {
        std::lock_guard lock(core_->mutex);
        // A second call must leave here, or the live count would drop twice for one ad.
        if (state_ == State::Destroyed) return;
        if (core_->shown.lock().get() == this) core_->shown.reset();
        state_ = State::Destroyed;
        --core_->live;
    }

    void Show(RewardCallback onReward) override {
        // The queued tasks hold this pointer, so the ad survives until they have run even if its
        // owner lets go. It requires the ad to be owned by a shared_ptr.
        auto self = shared_from_this();
        SimAdsSdk::Core& sched = *core_;
        std::unique_lock lock(core_->mutex);
        std::optional<AdError> refusal;
        // The failure roll comes last, so a draw is spent only when nothing else refuses. A
        // refusal leaves the state as it was: after error 6 or 7 the ad is still Loaded and can be
        // shown later.
        if (state_ == State::Destroyed)
            refusal = Error(4, "The ad has been destroyed.");
        else if (state_ != State::Loaded)
            refusal = Error(5, "The ad has already been shown.");
        else if (core_->shown.lock())
            refusal = Error(6, "Another full screen ad is already showing.");
        else if (core_->Roll(core_->settings.showFailRate))
            refusal = Error(7, "Simulated failure to show the ad.");
        if (refusal) {
            lock.unlock();
            sched.Post(0, [self, e = *refusal] {
                if (!self->Destroyed()) self->OnAdFullScreenContentFailed.Raise(e);
            });
            return;
        }
        state_ = State::Showing;
        // Other kinds drop the callback here, which leaves ReachEnd nothing to pay.
        reward_ = IsRewardedKind(kind_) ? std::move(onReward) : RewardCallback{};
        core_->shown = self;
        core_->shownAt = sched.Now();
        core_->rewardEarned = false;
        // Length, early close and automatic close are fixed under the lock, so a later SetSettings
        // does not alter the tasks of this show.
        const double watch = core_->settings.watchSeconds;
        const bool early = core_->Roll(core_->settings.earlyCloseRate);
        const bool autoClose = core_->settings.autoClose;
        lock.unlock();

        sched.Post(0, [self] {
            if (self->Destroyed()) return;
            self->OnAdFullScreenContentOpened.Raise();
            self->OnAdImpressionRecorded.Raise();
            // In millionths, 12500 is 0.0125 US dollars.
            self->OnAdPaid.Raise(AdValue{12500, "USD"});
        });
        // With watchSeconds at 10, an early close comes after 5 seconds and skips ReachEnd, so no
        // reward is paid. Otherwise the reward comes at 10 seconds, before the closed event.
        // Without autoClose the ad then stays up until CloseShownAd or Destroy ends it.
        if (early)
            sched.Post(watch * 0.5, [self] { self->Finish(); });
        else
            sched.Post(watch, [self, autoClose] {
                self->ReachEnd();
                if (autoClose) self->Finish();
            });
    }

    // The close control or the end of the ad; a second close does nothing.
    void Finish() {
        {
            std::lock_guard lock(core_->mutex);
            // A destroyed ad fails this test too, so an end task still waiting raises nothing.
            if (state_ != State::Showing) return;
            state_ = State::Closed;
            if (core_->shown.lock().get() == this) core_->shown.reset();
            reward_ = {};
        }
        // The ad has already given up the screen by now, so a handler may show the next one
        // straight away.
        OnAdFullScreenContentClosed.Raise();
    }

    void Click() {
        if (!Destroyed()) OnAdClicked.Raise();
    }

    bool Destroyed() const {
        std::lock_guard lock(core_->mutex);
        return state_ == State::Destroyed;
    }

private:
    // Marks the ad as watched to the end, for kinds without a reward too. The callback is moved
    // out under the lock and called after it, so it can be paid only once and may call back into
    // the ad.
    void ReachEnd() {
        RewardCallback pay;
        {
            std::lock_guard lock(core_->mutex);
            if (state_ != State::Showing || core_->rewardEarned) return;
            core_->rewardEarned = true;
            pay = std::move(reward_);
            reward_ = {};
        }
        if (pay) pay(Reward{"coins", 1});
    }

    std::shared_ptr<SimAdsSdk::Core> core_;
    const AdKind kind_;
    const ResponseInfo info_;
    State state_ = State::Loaded;  // under core_->mutex
    RewardCallback reward_;        // under core_->mutex
};

// ---- banner -------------------------------------------------------------------------------

namespace {

class SimBannerView : public BannerView, public std::enable_shared_from_this<SimBannerView> {
public:
    SimBannerView(std::shared_ptr<SimAdsSdk::Core> core, std::string unitId)
        : core_(std::move(core)), unitId_(std::move(unitId)) {}

    // Decides the outcome now and applies it after the latency; the response and visibility stay
    // unchanged until then.
    void LoadAd(const AdRequest& request) override {
        auto self = shared_from_this();
        std::optional<AdError> error;
        double latency;
        {
            std::lock_guard lock(core_->mutex);
            core_->loads.push_back({AdKind::Banner, unitId_, request.keywords});
            latency = core_->settings.latency;
            // The request is already recorded at this point, but a destroyed banner gets no event
            // for it.
            if (destroyed_) return;
            if (unitId_.empty())
                error = Error(1, "Invalid request: the ad unit id is empty.");
            else if (!core_->NetworkUp() || core_->Roll(core_->settings.loadFailRate))
                error = Error(2, "Network error.");
            else if (!core_->Roll(core_->settings.fillRate))
                error = Error(3, "No fill.");
        }
        core_->Post(latency, [self, error] {
            {
                std::lock_guard lock(self->core_->mutex);
                // Checked again because Destroy may have been called while the load was waiting.
                if (self->destroyed_) return;
                if (!error) {
                    self->info_ = self->core_->NextResponse(self->unitId_);
                    // A filled load shows the banner by itself, so a Hide made before delivery
                    // does not last.
                    self->visible_ = true;
                }
            }
            if (error) {
                self->OnBannerAdLoadFailed.Raise(*error);
                return;
            }
            self->OnBannerAdLoaded.Raise();
            self->OnAdImpressionRecorded.Raise();
            // 800 millionths is 0.0008 US dollars.
            self->OnAdPaid.Raise(AdValue{800, "USD"});
        });
    }
    void Show() override {
        std::lock_guard lock(core_->mutex);
        if (!destroyed_) visible_ = true;
    }
    void Hide() override {
        std::lock_guard lock(core_->mutex);
        visible_ = false;
    }
    void Destroy() override {
        std::lock_guard lock(core_->mutex);
        destroyed_ = true;
        visible_ = false;
    }
    bool Visible() const override {
        std::lock_guard lock(core_->mutex);
        return visible_;
    }
    std::optional<ResponseInfo> GetResponseInfo() const override {
        std::lock_guard lock(core_->mutex);
        return info_;
    }

private:
    std::shared_ptr<SimAdsSdk::Core> core_;
    const std::string unitId_;
    std::optional<ResponseInfo> info_;  // under core_->mutex, as below
    bool visible_ = false;
    bool destroyed_ = false;
};

}  // namespace

// ---- the network --------------------------------------------------------------------------

SimAdsSdk::SimAdsSdk(std::shared_ptr<SimScheduler> scheduler, SimAdsSettings settings)
    : scheduler_(std::move(scheduler)), core_(std::make_shared<Core>()) {
    core_->scheduler = scheduler_;
    core_->settings = settings;
    core_->Seed();
}

SimAdsSdk::~SimAdsSdk() = default;

void SimAdsSdk::Initialize(std::function<void()> onComplete) {
    auto core = core_;
    core_->Post(0, [core, done = std::move(onComplete)] {
        {
            std::lock_guard lock(core->mutex);
            // Set before the callback runs, so the callback already sees Initialized() return
            // true. Load does not look at this flag.
            core->initialized = true;
        }
        if (done) done();
    });
}

// The outcome is settled here, so a change of network or settings during the latency affects later
// loads only. The fill roll is drawn only when the request is valid and no network error came
// first.
void SimAdsSdk::Load(AdKind kind, const std::string& unitId, const AdRequest& request,
                     LoadCallback onLoaded) {
    std::optional<AdError> error;
    double latency;
    {
        std::lock_guard lock(core_->mutex);
        core_->loads.push_back({kind, unitId, request.keywords});
        latency = core_->settings.latency;
        if (kind == AdKind::Banner)
            error = Error(1, "Invalid request: banners load through a banner view.");
        else if (unitId.empty())
            error = Error(1, "Invalid request: the ad unit id is empty.");
        else if (!core_->NetworkUp() || core_->Roll(core_->settings.loadFailRate))
            error = Error(2, "Network error.");
        else if (!core_->Roll(core_->settings.fillRate))
            error = Error(3, "No fill.");
    }
    auto core = core_;
    core_->Post(latency, [core, kind, unitId, error, cb = std::move(onLoaded)] {
        // Without a callback nobody could receive or destroy the ad, so none is made and the live
        // count stays put.
        if (!cb) return;
        if (error) {
            cb(nullptr, error);
            return;
        }
        std::shared_ptr<SimFullScreenAd> ad;
        {
            std::lock_guard lock(core->mutex);
            ad = std::make_shared<SimFullScreenAd>(core, kind, core->NextResponse(unitId));
            ++core->live;
        }
        cb(ad, std::nullopt);
    });
}

// Size and position are ignored. The view must stay in a shared_ptr because LoadAd calls
// shared_from_this.
std::shared_ptr<BannerView> SimAdsSdk::CreateBannerView(const std::string& unitId, AdSize,
                                                        BannerPosition) {
    return std::make_shared<SimBannerView>(core_, unitId);
}

// Loads call the probe with the mutex held, so it must not call back into this object: the mutex
// is not recursive.
void SimAdsSdk::SetNetworkProbe(std::function<bool()> up) {
    std::lock_guard lock(core_->mutex);
    core_->networkUp = std::move(up);
}

void SimAdsSdk::SetSettings(const SimAdsSettings& settings) {
    std::lock_guard lock(core_->mutex);
    // Reseeding only on a changed seed lets a caller adjust rates in mid-run without restarting
    // the random sequence.
    const bool reseed = settings.seed != core_->settings.seed;
    core_->settings = settings;
    if (reseed) core_->Seed();
}

SimAdsSettings SimAdsSdk::Settings() const {
    std::lock_guard lock(core_->mutex);
    return core_->settings;
}

SimAdsSdk::Overlay SimAdsSdk::CurrentOverlay() const {
    Overlay o;
    std::shared_ptr<SimFullScreenAd> ad;
    double shownAt;
    {
        std::lock_guard lock(core_->mutex);
        // This strong reference keeps the ad alive after the lock is released; the kind and
        // response read below are const and need no lock.
        ad = core_->shown.lock();
        if (!ad) return o;
        shownAt = core_->shownAt;
        o.duration = core_->settings.watchSeconds;
        o.rewardEarned = core_->rewardEarned;
    }
    const auto info = ad->GetResponseInfo();
    o.visible = true;
    o.kind = ad->Kind();
    o.unitId = info ? info->unitId : std::string();
    o.rewarded = IsRewardedKind(o.kind);
    // With a 10 second ad shown at 100, a reading at 104 leaves 6. At 112 it would be -2, which
    // becomes 0; this happens when an ad stays up past its end.
    const double left = o.duration - (core_->Now() - shownAt);
    o.remaining = left > 0 ? left : 0;
    return o;
}

void SimAdsSdk::CloseShownAd() {
    auto core = core_;
    // The ad is looked up when the task runs, so it closes whichever one is up then. The lock is
    // released first because Finish takes it again.
    core_->Post(0, [core] {
        std::shared_ptr<SimFullScreenAd> ad;
        {
            std::lock_guard lock(core->mutex);
            ad = core->shown.lock();
        }
        if (ad) ad->Finish();
    });
}

void SimAdsSdk::ClickShownAd() {
    auto core = core_;
    core_->Post(0, [core] {
        std::shared_ptr<SimFullScreenAd> ad;
        {
            std::lock_guard lock(core->mutex);
            ad = core->shown.lock();
        }
        if (ad) ad->Click();
    });
}

// Requests are listed oldest first, with failed ones and banner loads included.
std::vector<SimAdsSdk::LoadRecord> SimAdsSdk::Loads() const {
    std::lock_guard lock(core_->mutex);
    return core_->loads;
}

int SimAdsSdk::LiveAdCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->live;
}

bool SimAdsSdk::Initialized() const {
    std::lock_guard lock(core_->mutex);
    return core_->initialized;
}

}  // namespace engine
