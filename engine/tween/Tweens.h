#pragma once
// The tween calls game code makes, on the process-wide TweenManager.
//
//   tween::To([&]{ return hp; }, [&](float v){ hp = v; }, 0.0f, 0.5f).SetEase(Ease::InQuad);
//   Sequence s = tween::NewSequence();
//   s.Append(tween::LocalScale(t, {1.2f, 0.8f, 1}, 0.3f)).AppendCallback([]{ ... });
//   tween::Kill(&transform);   tween::KillAll();
//
// Ready-made forms for Transform are in TransformTweens.h. Other modules add
// their own one-line forms on top of tween::To (a material's alpha, an
// image's fill amount, a slider's value, a rectangle's anchored position).
#include <utility>

#include "engine/tween/TweenManager.h"

namespace engine::tween {

inline TweenManager& Manager() {
    return TweenManager::Default();
}

template <class T, class G, class S>
Tween To(G&& getter, S&& setter, const T& end, float duration) {
    return Manager().To<T>(std::forward<G>(getter), std::forward<S>(setter), end, duration);
}

template <class F>
Tween DelayedCall(float delay, F&& callback) {
    return Manager().DelayedCall(delay, std::forward<F>(callback));
}

inline Sequence NewSequence() {
    return Manager().NewSequence();
}

inline int Kill(const Object* target, bool complete = false) {
    return Manager().Kill(target, complete);
}
inline int Pause(const Object* target) {
    return Manager().Pause(target);
}
inline int Play(const Object* target) {
    return Manager().Play(target);
}
inline int KillAll() {
    return Manager().KillAll();
}

}  // namespace engine::tween
