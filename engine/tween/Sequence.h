#pragma once
// Handle to a sequence: a timeline of tweens, intervals and callbacks that
// plays as one tween. Build it before its first update; the tweens put in it
// belong to it from then on (control the sequence, not them).
#include <utility>

#include "engine/tween/TweenHandle.h"

namespace engine {

class Sequence final : public TweenOptions<Sequence> {
public:
    Sequence() = default;

    // At the end of the timeline.
    Sequence& Append(const TweenHandle& tween);
    // At the same time as the step added last.
    Sequence& Join(const TweenHandle& tween);
    // At `seconds` from the start.
    Sequence& Insert(float seconds, const TweenHandle& tween);
    Sequence& AppendInterval(float seconds);
    template <class F>
    Sequence& AppendCallback(F&& callback) {
        AddCallback(-1.0f, TweenCallback(std::forward<F>(callback)));
        return *this;
    }
    template <class F>
    Sequence& InsertCallback(float seconds, F&& callback) {
        AddCallback(seconds < 0 ? 0.0f : seconds, TweenCallback(std::forward<F>(callback)));
        return *this;
    }

private:
    friend class TweenManager;
    using TweenOptions<Sequence>::TweenOptions;
    void AddCallback(float at, TweenCallback&& callback);  // at < 0: at the end
};

}  // namespace engine
