#pragma once
// Easing curves: map a tween's linear progress t in [0, 1] to eased progress.
// Every curve returns exactly 0 at t <= 0 and exactly 1 at t >= 1, so a tween
// that reaches its end lands on the end value whatever its ease.
#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InSine,
    OutSine,
    InOutSine,
    InCubic,
    OutCubic,
    InOutCubic,
    InExpo,
    OutExpo,
    InBack,   // dips below 0 before rising
    OutBack,  // overshoots 1 before settling
    InBounce,
    OutBounce,
    Flash,  // flickers between the end value and ever closer troughs
};

class Easing {
public:
    static constexpr float kBackOvershoot = 1.70158f;
    static constexpr float kFlashCount = 3.0f;

    // `param` is the overshoot of the Back eases and the number of flickers of
    // Flash; the other curves ignore it.
    static float Evaluate(Ease ease, float t, float param);
    static float Evaluate(Ease ease, float t) { return Evaluate(ease, t, DefaultParam(ease)); }
    static float DefaultParam(Ease ease) {
        return ease == Ease::Flash ? kFlashCount : kBackOvershoot;
    }
    // "OutQuad" and friends, for logs and data files; null for an unknown value.
    static const char* Name(Ease ease);
    // Parses a name as written by Name(); false (and `out` untouched) if unknown.
    static bool FromName(const char* name, Ease& out);
};

}  // namespace engine
