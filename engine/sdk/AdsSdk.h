#pragma once
// The advertising service as the game uses it. A real mobile network and the
// simulation both sit behind this. Callbacks may arrive on any thread and never
// inside the call that asked for them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/sdk/AdTypes.h"
#include "engine/sdk/BannerView.h"
#include "engine/sdk/FullScreenAd.h"

namespace engine {

class AdsSdk {
public:
    // Exactly one of the two is set.
    using LoadCallback =
        std::function<void(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error)>;

    virtual ~AdsSdk() = default;

    virtual void Initialize(std::function<void()> onComplete) = 0;
    // `kind` is any full-screen kind (not Banner).
    virtual void Load(AdKind kind, const std::string& unitId, const AdRequest& request,
                      LoadCallback onLoaded) = 0;
    virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& unitId, AdSize size,
                                                         BannerPosition position) = 0;

    void LoadInterstitial(const std::string& unitId, const AdRequest& r, LoadCallback cb) {
        Load(AdKind::Interstitial, unitId, r, std::move(cb));
    }
    void LoadRewarded(const std::string& unitId, const AdRequest& r, LoadCallback cb) {
        Load(AdKind::Rewarded, unitId, r, std::move(cb));
    }
    void LoadRewardedInterstitial(const std::string& unitId, const AdRequest& r, LoadCallback cb) {
        Load(AdKind::RewardedInterstitial, unitId, r, std::move(cb));
    }
    void LoadAppOpen(const std::string& unitId, const AdRequest& r, LoadCallback cb) {
        Load(AdKind::AppOpen, unitId, r, std::move(cb));
    }
};

}  // namespace engine
