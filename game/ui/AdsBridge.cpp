/*
 * Passes the HUD's ad calls to AdsManager if its header is found at compile time, and otherwise
 * builds versions that answer false. A null manager instance also gives false or no action, so
 * callers need no check of their own.
 */
#include "game/ui/AdsBridge.h"

#include "engine/core/Log.h"

#if __has_include("game/services/AdsManager.h")
#include "game/services/AdsManager.h"
#define STAMPEDE_HAS_ADS_MANAGER 1
#endif

namespace game::ads {

#ifdef STAMPEDE_HAS_ADS_MANAGER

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
// The reward is registered before the ad is shown, so it is in place when the ad completes.
// Without a manager instance it is dropped and never runs.
void OfferRewardedAd(std::function<void()> onReward) {
    AdsManager* ads = AdsManager::Instance();
    if (!ads) return;
    ads->AddMethodOnRewardAdComplete(std::move(onReward));
    ads->ShowRewardedAd();
}

#else

namespace {
void NoManager() {
    // Shared by both callers, so one line is logged per process.
    static bool logged = false;
    if (logged) return;
    logged = true;
    engine::Log::Info("Ads: no ads manager in this build; offers pay nothing");
}
}  // namespace

void ShowInterstitialAd() { NoManager(); }
bool FlagInterstitial() { return false; }
bool IsAppOpenAdLoaded() { return false; }
bool IsAppOpenAdShowing() { return false; }
bool FirstStartAdPending() { return false; }
void OfferRewardedAd(std::function<void()>) { NoManager(); }

#endif

}  // namespace game::ads
