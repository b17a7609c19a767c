/*
 * Holds the bounce curve and the two-way mapping between eases and their names.
 */
#include "engine/tween/Ease.h"

#include <cstring>

namespace engine {

// Four parabolas, each touching 1 where it meets the next: at t = 1/2.75 the first gives 7.5625 /
// 7.5625 = 1, then the second dips to 0.75 at 1.5/2.75.
float Easing::BounceOut(float t) {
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

namespace {

// Indexed by the enum's value, so the order must match Ease exactly.
constexpr const char* kNames[] = {
    "Linear",    "InQuad",  "OutQuad",  "InOutQuad",  "InSine", "OutSine",
    "InOutSine", "InCubic", "OutCubic", "InOutCubic", "InExpo", "OutExpo",
    "InBack",    "OutBack", "InBounce", "OutBounce",  "Flash",
};
constexpr int kEaseCount = sizeof(kNames) / sizeof(kNames[0]);

}  // namespace

const char* Easing::Name(Ease ease) {
    int i = static_cast<int>(ease);
    return i >= 0 && i < kEaseCount ? kNames[i] : nullptr;
}

// The match is exact and case-sensitive.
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
