#pragma once
// The game's short calls into the ads manager, in one place. Without an ads
// manager in the scenes they answer "no ad", so the stage-end flow and the
// loading hold still run (an offer simply pays nothing).
#include <functional>

namespace game::ads {

void ShowInterstitialAd();
// The interstitial timer has run its 30 s.
bool FlagInterstitial();
bool IsAppOpenAdLoaded();
// An app-open ad holds the screen; nothing may start beneath it.
bool IsAppOpenAdShowing();
// The first-start app-open ad is still awaited by the consent step.
bool FirstStartAdPending();
// Registers the one pending reward action, then plays a ready rewarded ad.
void OfferRewardedAd(std::function<void()> onReward);

}  // namespace game::ads
