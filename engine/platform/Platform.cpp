/*
 * Process-wide device state lives here behind static accessors, with the safe-area arithmetic
 * beside it. Reachability combines a reported value with an override, and pause changes go to the
 * subscribed listeners before the runtime.
 */
#include "engine/platform/Platform.h"

#include <atomic>
#include <utility>
#include <vector>

#include "engine/core/Runtime.h"

namespace engine {

namespace {
std::atomic<int> g_reachability{
    static_cast<int>(NetworkReachability::ReachableViaLocalAreaNetwork)};
// Kept apart from the reported value, so lifting the override brings back the latest report, even
// one stored meanwhile.
std::atomic<bool> g_forcedOffline{false};
std::atomic<bool> g_paused{false};
struct PauseListener {
    int id;
    std::function<void(bool)> fn;
};
std::vector<PauseListener>& PauseListeners() {
    static std::vector<PauseListener> listeners;
    return listeners;
}
int g_nextPauseListener = 1;
std::string& AppId() {
    static std::string id = "com.chibistampede.game";
    return id;
}
}  // namespace

NetworkReachability Platform::InternetReachability() {
    if (g_forcedOffline.load()) return NetworkReachability::NotReachable;
    return static_cast<NetworkReachability>(g_reachability.load());
}
void Platform::SetInternetReachability(NetworkReachability r) {
    g_reachability.store(static_cast<int>(r));
}
void Platform::SetForcedOffline(bool offline) {
    g_forcedOffline.store(offline);
}
bool Platform::ForcedOffline() {
    return g_forcedOffline.load();
}
const std::string& Platform::ApplicationIdentifier() {
    return AppId();
}
void Platform::SetApplicationIdentifier(std::string id) {
    AppId() = std::move(id);
}

void Platform::SendPause(Runtime& runtime, bool paused) {
    // The exchange stores the new state before anyone is told, so a listener calling Paused() sees
    // it. The state starts as false, so a resume before the first pause is ignored.
    if (g_paused.exchange(paused) == paused) return;  // no repeated events
    // A copy: a listener may unsubscribe itself.
    std::vector<PauseListener> listeners = PauseListeners();
    // Because of the copy, a listener removed during this loop still gets this event, and one
    // added during it waits for the next.
    for (const PauseListener& l : listeners) l.fn(paused);
    runtime.SendApplicationPause(paused);
}

int Platform::SubscribePause(std::function<void(bool)> listener) {
    // Ids count up and are not reused after an unsubscribe, so an old id does not match a later
    // listener.
    const int id = g_nextPauseListener++;
    PauseListeners().push_back({id, std::move(listener)});
    return id;
}

void Platform::UnsubscribePause(int id) {
    auto& all = PauseListeners();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->id == id) {
            all.erase(it);
            return;
        }
}
bool Platform::Paused() {
    return g_paused.load();
}

ScreenRect SafeAreaFromInsets(int width, int height, ScreenInsets in) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    auto clean = [](float v) { return v > 0 && v < 1e6f ? v : 0.0f; };  // NaN and negatives to 0
    in = {clean(in.top), clean(in.bottom), clean(in.left), clean(in.right)};
    const float sw = w - in.left - in.right, sh = h - in.top - in.bottom;
    // On 1080 x 1920 a top inset of 100 gives a height of 1820. A top inset of 1000 would leave
    // 920, under the 960 minimum, so the full screen is returned.
    if (!(sw >= w * 0.5f) || !(sh >= h * 0.5f)) return {0, 0, w, h};
    return {in.left, in.bottom, sw, sh};
}

}  // namespace engine
