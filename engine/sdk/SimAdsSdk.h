#pragma once
// The simulated advertising network. Loads answer after the configured latency
// on the scheduler's thread; a shown ad holds the screen (CurrentOverlay) for
// `watchSeconds`, then closes itself or waits for the close control. A
// rewarded kind pays only when it reaches its end.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdk/AdsSdk.h"
#include "engine/sdk/SimScheduler.h"
#include "engine/sdk/SimSettings.h"

namespace engine {

class SimAdsSdk : public AdsSdk {
public:
    // The network's own sample unit ids (the game's test set). They follow
    // the fill, failure and latency settings like any other id, so a test
    // build can rehearse a network that has no ad to give.
    static constexpr const char* kSampleIdPrefix = "sim-sample/";

    SimAdsSdk(std::shared_ptr<SimScheduler> scheduler, SimAdsSettings settings = {});
    ~SimAdsSdk() override;

    void Initialize(std::function<void()> onComplete) override;
    void Load(AdKind kind, const std::string& unitId, const AdRequest& request,
              LoadCallback onLoaded) override;
    std::shared_ptr<BannerView> CreateBannerView(const std::string& unitId, AdSize size,
                                                 BannerPosition position) override;

    void SetSettings(const SimAdsSettings& settings);
    // Asked at every load (any thread): while it answers false, loads fail
    // with a network error, as on a device without a connection.
    void SetNetworkProbe(std::function<bool()> up);
    SimAdsSettings Settings() const;

    // What a renderer draws while an ad holds the screen.
    struct Overlay {
        bool visible = false;
        AdKind kind = AdKind::Interstitial;
        std::string unitId;
        double duration = 0;
        double remaining = 0;  // the countdown
        bool rewarded = false;
        bool rewardEarned = false;
    };
    Overlay CurrentOverlay() const;
    // The viewer's close control and a tap on the ad. Both are delivered on
    // the scheduler like every other event.
    void CloseShownAd();
    void ClickShownAd();

    struct LoadRecord {
        AdKind kind;
        std::string unitId;
        std::vector<std::string> keywords;
    };
    // Every load request so far, banners included, in order.
    std::vector<LoadRecord> Loads() const;
    // Ads handed out and not yet destroyed: the owner's leak check.
    int LiveAdCount() const;
    bool Initialized() const;

    struct Core;

private:
    std::shared_ptr<SimScheduler> scheduler_;
    std::shared_ptr<Core> core_;
};

}  // namespace engine
