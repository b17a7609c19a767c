/*
 * Pulse requests become calls on one installed backend, thinned by a rate limit. All the static
 * methods share a single state object: the backend, the on/off switch and a small ring of recent
 * pulse times. A request passes the switch first, then the limit, and only then is it recorded and
 * handed on. Installing a backend starts the limit afresh.
 */
#include "engine/platform/Haptics.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

struct HapticsState {
    std::unique_ptr<HapticsBackend> backend = std::make_unique<RecordingHaptics>();
    bool enabled = true;
    bool any = false;  // a pulse has gone through since the backend was set
    double last = 0;
    HapticPulse lastPulse = HapticPulse::Light;
    // When the last kMaxPerSecond pulses went through, oldest at `next`.
    std::array<double, Haptics::kMaxPerSecond> recent{};
    int kept = 0;  // entries of `recent` in use
    int next = 0;
    int dropped = 0;
};

// `since` is in the last `window` seconds (a clock that went back, as a new
// runtime's does, counts as long ago).
bool Within(double now, double since, double window) {
    return now - since < window && now >= since;
}

// Built on first use, so a recording backend is in place even if nothing was ever installed.
HapticsState& State() {
    static HapticsState state;
    return state;
}

}  // namespace

int HapticMilliseconds(HapticPulse pulse) {
    switch (pulse) {
        case HapticPulse::Light:
            return 15;
        case HapticPulse::Medium:
            return 35;
        case HapticPulse::Heavy:
            return 70;
    }
    return 15;
}

const char* HapticName(HapticPulse pulse) {
    switch (pulse) {
        case HapticPulse::Light:
            return "light";
        case HapticPulse::Medium:
            return "medium";
        case HapticPulse::Heavy:
            return "heavy";
    }
    return "light";
}

void LoggingHaptics::Pulse(HapticPulse pulse) {
    if (logged_) return;
    logged_ = true;
    Log::Info(std::string("haptics: this device does not vibrate (first pulse: ") +
              HapticName(pulse) + ")");
}

void Haptics::Pulse(HapticPulse pulse) {
    Pulse(pulse, Runtime::Exists() ? Time::UnscaledNow() : 0.0);
}

void Haptics::Pulse(HapticPulse pulse, double now) {
    HapticsState& s = State();
    if (!s.enabled) return;
    // Relies on the enum running from weak to strong. After a Medium at 10.0, a Light or Medium at
    // 10.1 is dropped, while a Heavy at 10.1 passes.
    const bool tooSoon = s.any && Within(now, s.last, kMinInterval) && pulse <= s.lastPulse;
    // Once the ring is full, `next` points at the oldest time. With pulses at 0, 0.3, 0.6 and 0.9,
    // a Heavy at 0.95 is refused and one at 1.2 passes.
    const bool tooMany = s.kept == kMaxPerSecond && Within(now, s.recent[s.next], 1.0);
    if (tooSoon || tooMany) {
        // A refused pulse leaves the times alone, so repeated requests do not lengthen the wait.
        ++s.dropped;
        return;
    }
    s.any = true;
    s.last = now;
    s.lastPulse = pulse;
    s.recent[s.next] = now;
    s.next = (s.next + 1) % kMaxPerSecond;
    s.kept = std::min(s.kept + 1, kMaxPerSecond);
    s.backend->Pulse(pulse);
}

void Haptics::SetEnabled(bool enabled) {
    State().enabled = enabled;
}
bool Haptics::Enabled() {
    return State().enabled;
}

void Haptics::SetBackend(std::unique_ptr<HapticsBackend> backend) {
    HapticsState& s = State();
    s.backend = backend ? std::move(backend) : std::make_unique<RecordingHaptics>();
    // With `any` false and `kept` 0 the old times are not consulted, so `recent` needs no
    // clearing. The enabled setting survives the change.
    s.any = false;
    s.last = 0;
    s.kept = 0;
    s.next = 0;
    s.dropped = 0;
}

HapticsBackend& Haptics::Backend() {
    return *State().backend;
}
RecordingHaptics* Haptics::Recorder() {
    return dynamic_cast<RecordingHaptics*>(State().backend.get());
}
int Haptics::Dropped() {
    return State().dropped;
}

}  // namespace engine
