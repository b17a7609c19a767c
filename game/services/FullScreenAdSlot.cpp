/*
 * Holds at most one loaded ad of a single full-screen kind and guards the handle with mutex_. Load
 * empties the slot and sends the request; the owner's callback then passes the answer to OnLoaded,
 * which attaches the log handlers, lets the owner attach its own and only then stores the ad. Held
 * lends the ad out for showing, while Take removes it for good. The lock covers just the handle
 * swap, and calls on the ad itself are made outside it.
 */
#include "game/services/FullScreenAdSlot.h"

#include <utility>

#include "engine/core/Log.h"

namespace game {

using engine::AdKind;
using engine::Log;

// The tables are static, so the handlers in OnLoaded and in AdsManager can keep references to them
// for as long as an ad lives. The strings are matched to the fields of Lines by position, so a new
// field needs an entry at the same place in all four.
const FullScreenAdSlot::Lines& FullScreenAdSlot::LinesOf(AdKind kind) {
    static const Lines interstitial{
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
    static const Lines rewarded{"Loading the rewarded ad.",
                                "Rewarded ad failed to load an ad with error : ",
                                "Rewarded ad loaded with response : ",
                                "Rewarded ad paid ",
                                "Rewarded ad recorded an impression.",
                                "Rewarded ad was clicked.",
                                "Rewarded ad full screen content opened.",
                                "Rewarded ad full screen content closed.",
                                "Rewarded Ad full screen content closed.",
                                "Rewarded ad failed to open full screen content with error : "};
    static const Lines rewardedInterstitial{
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
    // The null entry is reloadClosed: AdsManager::React logs that line only for the other kinds
    // and handles an app-open close separately. Printing it for this kind would pass a null
    // string.
    static const Lines appOpen{"Loading the app open ad.",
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
        case AdKind::Rewarded:
            return rewarded;
        case AdKind::RewardedInterstitial:
            return rewardedInterstitial;
        case AdKind::AppOpen:
            return appOpen;
        // Other kinds fall back to the interstitial lines, matching the fallback in
        // AdsManager::SlotOf.
        default:
            return interstitial;
    }
}

namespace {
std::string PaidLine(const char* prefix, const engine::AdValue& v) {
    return prefix + std::to_string(v.valueMicros) + " " + v.currencyCode + ".";
}
}  // namespace

FullScreenAdSlot::FullScreenAdSlot(AdKind kind, std::string testUnitId, std::string unitId,
                                   std::string keyword)
    : kind_(kind),
      testUnitId_(std::move(testUnitId)),
      unitId_(std::move(unitId)),
      keyword_(std::move(keyword)) {}

// Returns a copy of the handle and leaves the ad in the slot, so a reload may take it out while
// the caller still holds its copy.
FullScreenAdSlot::Handle FullScreenAdSlot::Held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

bool FullScreenAdSlot::Ready() const {
    // CanShowAd runs on the copy, after the lock is released. The answer can be out of date by the
    // time of a show, so the show paths ask again.
    Handle ad = Held();
    return ad && ad->CanShowAd();
}

FullScreenAdSlot::Handle FullScreenAdSlot::Take() {
    std::lock_guard lock(mutex_);
    // Read and emptied in one step under the lock, so two callers cannot both get the same ad and
    // destroy it twice.
    return std::exchange(held_, nullptr);
}

// Returns before the ad arrives. The slot stays empty from here until OnLoaded succeeds, and Held
// gives null in between.
void FullScreenAdSlot::Load(engine::AdsSdk& sdk, bool test, engine::AdsSdk::LoadCallback onLoaded) {
    // Destroyed outside the lock: the service takes its own.
    if (Handle old = Take()) old->Destroy();
    Log::Info(LogLines().loading);
    engine::AdRequest request;
    // A slot built without a keyword sends a plain request; AdsManager gives one only to its
    // rewarded interstitial slot.
    if (!keyword_.empty()) request.keywords.push_back(keyword_);
    sdk.Load(kind_, UnitId(test), request, std::move(onLoaded));
}

// Runs on whichever thread the load callback uses. Failure means a null ad or an error, and either
// one leaves the slot as it was.
void FullScreenAdSlot::OnLoaded(Handle ad, std::optional<engine::AdError> error,
                                const std::function<void(engine::FullScreenAd&)>& react) {
    const Lines& l = LogLines();
    if (!ad || error) {
        // No retry: the kind stays empty until its load runs again.
        Log::Error(std::string(l.loadFailed) +
                   (error ? error->ToString() : std::string("no ad was returned")));
        return;
    }
    const auto info = ad->GetResponseInfo();
    Log::Info(std::string(l.loaded) + (info ? info->ToString() : std::string()));
    // The handlers capture only the static lines, not the slot, so they do not depend on the
    // slot's lifetime.
    ad->OnAdPaid.Add([&l](engine::AdValue v) { Log::Info(PaidLine(l.paid, v)); });
    ad->OnAdImpressionRecorded.Add([&l] { Log::Info(l.impression); });
    ad->OnAdClicked.Add([&l] { Log::Info(l.clicked); });
    ad->OnAdFullScreenContentOpened.Add([&l] { Log::Info(l.opened); });
    ad->OnAdFullScreenContentClosed.Add([&l] { Log::Info(l.closed); });
    ad->OnAdFullScreenContentFailed.Add(
        [&l](engine::AdError e) { Log::Error(l.failedToOpen + e.ToString()); });
    // The owner's handlers must be attached before the ad is stored: from then on another thread
    // can get it from Held and show it, and a close without them would start no reload.
    if (react) react(*ad);
    // Example: loads A and B are both requested while the slot is empty. A arrives and is stored;
    // B arrives, takes its place, and A comes out here to be destroyed once the lock is released.
    Handle displaced;
    {
        std::lock_guard lock(mutex_);
        displaced = std::exchange(held_, ad);
    }
    // Two loads of one kind in flight: the earlier ad is released, not leaked.
    if (displaced && displaced != ad) displaced->Destroy();
}

}  // namespace game
