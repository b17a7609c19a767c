#include "engine/tween/Ease.h"

#include <cmath>
#include <cstring>

#include "engine/core/Math.h"

namespace engine {

namespace {

float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

constexpr const char* kNames[] = {
    "Linear",  "InQuad",     "OutQuad", "InOutQuad", "InSine", "OutSine",
    "InOutSine", "InCubic",  "OutCubic", "InOutCubic", "InExpo", "OutExpo",
    "InBack",  "OutBack",    "InBounce", "OutBounce", "Flash",
};
constexpr int kEaseCount = sizeof(kNames) / sizeof(kNames[0]);

}  // namespace

float Easing::Evaluate(Ease ease, float t, float param) {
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
            return 1.0f - std::cos(t * math::kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * math::kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(t * math::kPi));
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
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::Flash: {
            // Peaks touch 1; troughs rise with t, so the flicker dies out on the end value.
            float c = std::cos(param * math::kPi * t);
            return 1.0f - (1.0f - t) * c * c;
        }
    }
    return t;
}

const char* Easing::Name(Ease ease) {
    int i = static_cast<int>(ease);
    return i >= 0 && i < kEaseCount ? kNames[i] : nullptr;
}

bool Easing::FromName(const char* name, Ease& out) {
    if (!name) return false;
    for (int i = 0; i < kEaseCount; ++i) {
        if (std::strcmp(kNames[i], name) == 0) {
            out = static_cast<Ease>(i);
            return true;
        }
    }
    return false;
}

}  // namespace engine
