#pragma once
// The HUD's calls into the ads manager, in one place. Until the ads manager
// is part of the build these answer "no ad" and log once, so the stage-end
// flow and the loading hold still run (an offer simply pays nothing).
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
