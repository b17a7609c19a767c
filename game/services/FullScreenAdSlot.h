#pragma once
// One full-screen ad kind (interstitial, rewarded, rewarded interstitial or
// app-open) in one place: its unit ids, the one ad it holds, its load and the
// fixed log lines of its events. The ads manager owns one per kind and adds
// its own reactions (reload, reward, the app-open close) through `react`.
//
// Threads: loads answer on the service's thread, so the held ad is replaced
// under a lock and read from the main loop through Held().
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/sdk/AdsSdk.h"

namespace game {

class FullScreenAdSlot {
public:
    using Handle = std::shared_ptr<engine::FullScreenAd>;

    // The fixed log lines of one kind.
    struct Lines {
        const char* loading;
        const char* loadFailed;  // + error text
        const char* loaded;      // + response text
        const char* paid;        // "<paid><amount> <currency>."
        const char* impression;
        const char* clicked;
        const char* opened;
        const char* closed;
        const char* reloadClosed;  // null: the kind has no reload handler (app-open)
        const char* failedToOpen;  // + error text
    };
    static const Lines& LinesOf(engine::AdKind kind);

    FullScreenAdSlot(engine::AdKind kind, std::string testUnitId, std::string unitId,
                     std::string keyword = "");

    engine::AdKind Kind() const { return kind_; }
    const Lines& LogLines() const { return LinesOf(kind_); }
    const std::string& UnitId(bool test) const { return test ? testUnitId_ : unitId_; }

    Handle Held() const;
    // Held, loaded and not yet shown.
    bool Ready() const;

    // Releases the ad held, logs the loading line and asks for a new one;
    // the answer comes to `onLoaded` on the service's thread.
    void Load(engine::AdsSdk& sdk, bool test, engine::AdsSdk::LoadCallback onLoaded);
    // The load's answer: logs it, puts the event lines and `react` on the
    // ad before it is published (so a show on the main loop never finds an ad
    // whose events nobody hears), and releases any ad it displaces.
    void OnLoaded(Handle ad, std::optional<engine::AdError> error,
                  const std::function<void(engine::FullScreenAd&)>& react);
    // Takes the ad held out of the slot (for teardown).
    Handle Take();

private:
    const engine::AdKind kind_;
    const std::string testUnitId_, unitId_, keyword_;
    mutable std::mutex mutex_;
    Handle held_;
};

}  // namespace game
