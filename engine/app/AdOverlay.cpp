/*
 * Covers the game with a simulated ad and keeps the pointer from later input hooks while it shows.
 * The input hook reads the SDK's overlay, reports visibility changes as pause events, turns a
 * release into a close or a click, then blanks the pointer until the frame-end hook restores its
 * held flag. A separate draw pass reads the overlay again and paints it. Hit test and drawing both
 * use CloseRect, so they match while screen and draw list share a size.
 */
#include "engine/app/AdOverlay.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/DrawList.h"
#include "engine/sdk/SdkServices.h"
#include "engine/sdk/SimAdsSdk.h"

namespace engine {

namespace {

// Null when no SDK services are installed or their ads object is of another type, so callers must
// check.
SimAdsSdk* SimAds(Runtime& rt) {
    auto* services = rt.GetService<SdkServices>();
    return services ? dynamic_cast<SimAdsSdk*>(services->ads.get()) : nullptr;
}

// Shared by the input and frame-end hooks, and kept alive by the shared_ptr each of them captures.
struct OverlayState {
    bool wasVisible = false;
    // The press hidden from the game this frame, handed back at its end so
    // the platform can still report the release (which is the ad's click).
    bool hiddenHeld = false;
    bool hidden = false;
};

const char* KindName(const SimAdsSdk::Overlay& o) {
    switch (o.kind) {
        case AdKind::Rewarded:
            return "Rewarded ad";
        case AdKind::RewardedInterstitial:
            return "Rewarded ad";
        case AdKind::AppOpen:
            return "Welcome back ad";
        default:
            return "Advertisement";
    }
}

}  // namespace

// Sized from the shorter side and set in the top right corner, as y grows upward. For 1080 x 1920,
// s is 129.6 and the margin 38.88, giving x 911.52 to 1041.12 and y 1751.52 to 1881.12.
void AdOverlay::CloseRect(int w, int h, float& x0, float& y0, float& x1, float& y1) {
    float s = static_cast<float>(std::min(w, h)) * 0.12f;
    x1 = w - s * 0.3f;
    y1 = h - s * 0.3f;
    x0 = x1 - s;
    y0 = y1 - s;
}

void AdOverlay::Install(Runtime& runtime) {
    auto state = std::make_shared<OverlayState>();
    Runtime* rt = &runtime;
    // Before the UI event system: while an ad is up, nothing beneath gets the pointer.
    runtime.AddHook(Phase::Input, [rt, state] {
        SimAdsSdk* ads = SimAds(*rt);
        SimAdsSdk::Overlay o = ads ? ads->CurrentOverlay() : SimAdsSdk::Overlay{};
        // Comes before the early return so that the frame on which the ad disappears still sends
        // its resume.
        if (o.visible != state->wasVisible) {
            state->wasVisible = o.visible;
            Platform::SendPause(*rt, o.visible);
        }
        if (!o.visible) return;
        PointerState& p = rt->Pointer();
        if (p.up) {
            float x0, y0, x1, y1;
            CloseRect(rt->ScreenWidth(), rt->ScreenHeight(), x0, y0, x1, y1);
            if (p.position.x >= x0 && p.position.x <= x1 && p.position.y >= y0 &&
                p.position.y <= y1)
                ads->CloseShownAd();
            else
                ads->ClickShownAd();
        }
        // Runs even when the release above closed the ad: o was read earlier, so that release
        // stays hidden from the game too.
        state->hidden = true;
        state->hiddenHeld = p.held;
        p.down = p.up = p.held = false;
    });
    runtime.AddHook(Phase::FrameEnd, [rt, state] {
        if (!state->hidden) return;
        state->hidden = false;
        rt->Pointer().held = state->hiddenHeld;
    });
    // The pass id outlives any one runtime, so a repeated Install replaces the old pass instead of
    // drawing twice. For the same reason the pass looks up the current runtime rather than
    // capturing rt.
    static int pass = 0;
    if (pass) FrameBuilder::RemoveOverlayPass(pass);
    pass = FrameBuilder::AddOverlayPass(1000, [](DrawList& l) {
        if (!Runtime::Exists()) return;
        SimAdsSdk* ads = SimAds(Runtime::Current());
        if (!ads) return;
        SimAdsSdk::Overlay o = ads->CurrentOverlay();
        if (!o.visible) return;
        float w = static_cast<float>(l.width), h = static_cast<float>(l.height);
        l.overlay.push_back(
            {{0, 0}, {w, h}, {0, 0, 1, 1}, {0.08f, 0.06f, 0.16f, 0.97f}, textures::kWhite});
        // A bright card in the middle: the "advertised game".
        float cw = w * 0.7f, ch = h * 0.35f;
        Vector2 c0(w * 0.5f - cw * 0.5f, h * 0.5f - ch * 0.5f);
        l.overlay.push_back(
            {c0, c0 + Vector2(cw, ch), {0, 0, 1, 1}, {0.98f, 0.55f, 0.2f, 1}, textures::kWhite});
        FrameBuilder::AddText(l, KindName(o), {w * 0.5f, h * 0.5f + ch * 0.15f}, h * 0.035f,
                              {1, 1, 1, 1}, 0.5f, 0.5f);
        char line[64];
        // Rounded up, so 0.2 s left still reads 1 and the closing text waits for zero. That text
        // has no %d, and snprintf ignores the spare argument.
        int secs = static_cast<int>(std::ceil(o.remaining));
        if (o.rewarded)
            std::snprintf(line, sizeof line, secs > 0 ? "Reward in %d" : "Reward earned!", secs);
        else
            std::snprintf(line, sizeof line, secs > 0 ? "Ends in %d" : "Tap X to close", secs);
        FrameBuilder::AddText(l, line, {w * 0.5f, h * 0.5f - ch * 0.15f}, h * 0.028f, {1, 1, 1, 1},
                              0.5f, 0.5f);
        float x0, y0, x1, y1;
        CloseRect(l.width, l.height, x0, y0, x1, y1);
        l.overlay.push_back({{x0, y0}, {x1, y1}, {0, 0, 1, 1}, {1, 1, 1, 0.9f}, textures::kCircle});
        FrameBuilder::AddText(l, "X", {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}, (y1 - y0) * 0.6f,
                              {0.1f, 0.1f, 0.1f, 1}, 0.5f, 0.5f);
    });
}

}  // namespace engine
