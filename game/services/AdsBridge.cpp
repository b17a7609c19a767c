/*
 * Forwards each call to the live AdsManager and, when there is none, does nothing or answers
 * false, so callers need neither a null check nor the manager's header.
 */
#include "game/services/AdsBridge.h"

#include "game/services/AdsManager.h"

namespace game::ads {

void ShowInterstitialAd() {
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowInterstitialAd();
}
bool FlagInterstitial() {
    AdsManager* ads = AdsManager::Instance();
    return ads && ads->FlagInterstitial();
}
bool IsAppOpenAdLoaded() {
    AdsManager* ads = AdsManager::Instance();
    return ads && ads->IsAppOpenAdLoaded();
}
bool IsAppOpenAdShowing() {
    AdsManager* ads = AdsManager::Instance();
    return ads && ads->IsAppOpenAdShowing();
}
bool FirstStartAdPending() {
    AdsManager* ads = AdsManager::Instance();
    return ads && ads->isNewStart;
}
void OfferRewardedAd(std::function<void()> onReward) {
    AdsManager* ads = AdsManager::Instance();
    if (!ads) return;
    // Registered before the show, so the action is already in place when the reward arrives.
    ads->AddMethodOnRewardAdComplete(std::move(onReward));
    ads->ShowRewardedAd();
}

}  // namespace game::ads
