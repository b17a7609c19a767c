/*
 * Asks for an in-app review and falls back to the store page in the browser. LaunchReview requests
 * the flow, its answer is queued to the main loop, and OnFlowRequested there either launches the
 * review with the info received or opens the page. The client in _reviewManager is kept between
 * those two steps because the launch needs it again.
 */
#include "game/services/StoreReview.h"

#include <exception>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/sdk/MainThreadDispatcher.h"
#include "engine/sdk/SdkServices.h"
#include "engine/ui/Button.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/services/StoreConfig.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(StoreReview)

namespace {
engine::Ref<StoreReview> g_instance;

// The invitation's rating control calls this from scene data.
[[maybe_unused]] const bool kSceneMethods = [] {
    engine::UiMethods::Register(
        "StoreReview.LaunchReview", [](engine::GameObject& go, const engine::PersistentCall&) {
            StoreReview* review = go.GetComponent<StoreReview>();
            // A StoreReview on the control's own object comes first; otherwise the one that last
            // woke serves.
            if (!review) review = StoreReview::Instance();
            if (review)
                review->LaunchReview();
            else
                engine::Log::Error(
                    "StoreReview: no StoreReview in the scene; the rating request is lost");
        });
    return true;
}();
}  // namespace

StoreReview* StoreReview::Instance() {
    return g_instance.Get();
}

void StoreReview::Awake() {
    g_instance = this;
}

void StoreReview::OnDestroy() {
    g_instance.Reset();
}

std::string StoreReview::StorePageUrl() {
    const std::string& page = StoreConfig::Shared().storePageAddress;
    // Without this test the identifier alone would pass for an address.
    if (page.empty()) return {};
    std::string url = page;
    static const char* hex = "0123456789ABCDEF";
    // Read as unsigned, so a byte above 127 still gives hex indexes from 0 to 15. A '+' (0x2B) has
    // high half 2 and low half 11, and becomes "%2B".
    for (unsigned char c : engine::Platform::ApplicationIdentifier()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

void StoreReview::OpenStorePage() {
    const std::string url = StorePageUrl();
    if (url.empty()) {
        engine::Log::Error("StoreReview: no store page address is configured.");
        return;
    }
    auto opener = engine::SdkServices::Current().urlOpener;
    if (!opener) {
        engine::Log::Error("StoreReview: no way to open a web address is installed.");
        return;
    }
    opener->OpenUrl(url);
}

void StoreReview::OpenUrl() {
    OpenStorePage();
}

void StoreReview::LaunchReview() {
    // GameManager reads this key before inviting, so one press ends the invitations of stages 3
    // and 7 even if the flow fails.
    PlayerPrefs::SetBool(KeyStore::IsReviewKey, true);
    engine::MainThreadDispatcher::Instance();  // the flow's answer comes back through it
    // A missing service, a missing client and an exception thrown by the request itself all end in
    // the catch, which opens the store page.
    try {
        auto service = engine::SdkServices::Current().review;
        if (!service) throw std::runtime_error("no in-app review service is installed");
        _reviewManager = service->CreateClient();
        if (!_reviewManager) throw std::runtime_error("the review service returned no client");
        _reviewManager->RequestReviewFlow(
            [self = engine::Ref<StoreReview>(this)](engine::ReviewErrorCode error,
                                                    std::optional<engine::ReviewInfo> info) {
                // The Ref is resolved only when the queued call runs, since the component may be
                // destroyed while the answer is pending. A usable answer is then dropped; a failed
                // one still opens the page, as OpenStorePage is static and needs no instance.
                engine::MainThreadDispatcher::Enqueue([self, error, info] {
                    if (StoreReview* live = self.Get())
                        live->OnFlowRequested(error, info);
                    else if (error != engine::ReviewErrorCode::NoError || !info)
                        OpenStorePage();  // the player still asked to rate
                });
            });
    } catch (const std::exception& e) {
        OpenUrl();
        engine::Log::Info(e.what());
    }
}

void StoreReview::OnFlowRequested(engine::ReviewErrorCode error,
                                  std::optional<engine::ReviewInfo> info) {
    if (error != engine::ReviewErrorCode::NoError) {
        OpenUrl();
        return;
    }
    // Success without info counts as a failure and opens the page.
    if (info) {
        engine::Log::Info("playReviewInfo Not Null!");
        // The launch's own result is ignored, so from here on no outcome leads to the store page.
        if (_reviewManager) _reviewManager->LaunchReviewFlow(*info, [](engine::ReviewErrorCode) {});
    } else {
        engine::Log::Info("playReviewInfo Null");
        OpenUrl();
    }
}

}  // namespace game
