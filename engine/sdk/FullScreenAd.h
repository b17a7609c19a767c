#pragma once
// A loaded full-screen ad (interstitial, rewarded, rewarded interstitial or
// app-open). Its owner keeps it until it is shown and closed, then destroys it.
// Every method is safe on any thread; events arrive on the service's threads.
#include <functional>
#include <optional>

#include "engine/sdk/AdTypes.h"
#include "engine/sdk/SdkEvent.h"

namespace engine {

class FullScreenAd {
public:
    using RewardCallback = std::function<void(const Reward&)>;

    virtual ~FullScreenAd() = default;

    virtual AdKind Kind() const = 0;
    // Loaded, not yet shown, not destroyed and not expired.
    virtual bool CanShowAd() const = 0;
    // Takes over the screen. Rewarded kinds call onReward once, only when the
    // ad was watched to the end; other kinds ignore it. A show that cannot
    // happen raises OnAdFullScreenContentFailed instead.
    virtual void Show(RewardCallback onReward = {}) = 0;
    // Releases the ad; it raises no event afterwards.
    virtual void Destroy() = 0;
    virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;

    SdkEvent<AdValue> OnAdPaid;
    SdkEvent<> OnAdImpressionRecorded;
    SdkEvent<> OnAdClicked;
    SdkEvent<> OnAdFullScreenContentOpened;
    SdkEvent<> OnAdFullScreenContentClosed;
    SdkEvent<AdError> OnAdFullScreenContentFailed;
};

}  // namespace engine
