#pragma once
// Short vibration pulses. The game asks through `Haptics::Pulse`; a backend
// per device does the work (the browser's vibrate call, a log line on the
// desktop, a record in headless runs and tests; a phone backend plugs in the
// same way). Main thread only.
#include <memory>
#include <vector>

namespace engine {

enum class HapticPulse { Light = 0, Medium = 1, Heavy = 2 };

// How long each pulse lasts where a device takes a duration.
int HapticMilliseconds(HapticPulse pulse);
const char* HapticName(HapticPulse pulse);

class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void Pulse(HapticPulse pulse) = 0;
};

// Keeps every pulse it is given, for tests and headless runs.
class RecordingHaptics : public HapticsBackend {
public:
    RecordingHaptics() { pulses.reserve(64); }  // a stage's pulses without growing
    void Pulse(HapticPulse pulse) override { pulses.push_back(pulse); }
    std::vector<HapticPulse> pulses;
};

// A desktop has nothing to shake: says so once in the log, then stays quiet.
class LoggingHaptics : public HapticsBackend {
public:
    void Pulse(HapticPulse pulse) override;

private:
    bool logged_ = false;
};

class Haptics {
public:
    // A pulse this soon after the last one is dropped, unless it is stronger
    // (a lost fight's heavy pulse right after a gate's light one): a crowd's
    // events would otherwise buzz the phone without pause.
    static constexpr double kMinInterval = 0.25;
    // Stronger pulses included, never more than this many within a second.
    static constexpr int kMaxPerSecond = 4;

    // Uses the runtime's unscaled clock (a paused game still feels a button).
    static void Pulse(HapticPulse pulse);
    // With an explicit clock in seconds, for callers outside a runtime.
    static void Pulse(HapticPulse pulse, double now);

    // Off (the player's setting): pulses are dropped before the backend.
    static void SetEnabled(bool enabled);
    static bool Enabled();

    // Replaces the backend; null brings back a RecordingHaptics. Also forgets
    // the last pulse's time.
    static void SetBackend(std::unique_ptr<HapticsBackend> backend);
    static HapticsBackend& Backend();
    // The installed backend when it records, else null.
    static RecordingHaptics* Recorder();
    // Pulses dropped by the rate limit since the backend was set.
    static int Dropped();
};

}  // namespace engine
