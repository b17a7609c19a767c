#pragma once
// Easing curves: map a tween's linear progress t in [0, 1] to eased progress.
// Every curve returns exactly 0 at t <= 0 and exactly 1 at t >= 1, so a tween
// that reaches its end lands on the end value whatever its ease.
#include <cmath>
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
    [[gnu::always_inline]] static inline float Evaluate(Ease ease, float t, float param);
    static float Evaluate(Ease ease, float t) { return Evaluate(ease, t, DefaultParam(ease)); }
    static float DefaultParam(Ease ease) {
        return ease == Ease::Flash ? kFlashCount : kBackOvershoot;
    }
    static float BounceOut(float t);
    // "OutQuad" and friends, for logs and data files; null for an unknown value.
    static const char* Name(Ease ease);
    // Parses a name as written by Name(); false (and `out` untouched) if unknown.
    static bool FromName(const char* name, Ease& out);
};

// Inline: the tween update calls it once per tween per frame.
[[gnu::always_inline]] inline float Easing::Evaluate(Ease ease, float t, float param) {
    constexpr float kPi = 3.14159265358979323846f;
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(t * kPi));
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::InExpo:
            return std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo:
            return 1.0f - std::exp2(-10.0f * t);
        case Ease::InBack:
            return t * t * ((param + 1.0f) * t - param);
        case Ease::OutBack: {
            float u = t - 1.0f;
            return 1.0f + u * u * ((param + 1.0f) * u + param);
        }
        case Ease::InBounce:
            return 1.0f - BounceOut(1.0f - t);
        case Ease::OutBounce:
            return BounceOut(t);
        case Ease::Flash: {
            // Peaks touch 1; troughs rise with t, so the flicker dies out on the end value.
            float c = std::cos(param * kPi * t);
            return 1.0f - (1.0f - t) * c * c;
        }
    }
    return t;
}

}  // namespace engine
