#pragma once
// Owns every tween and sequence, and is what callers talk to: it makes
// tweens and drives the frame. The work is done by its parts, internal to
// engine/tween: TweenPool (the nodes and their handles' slots), TweenLanes
// (the list of running ones and the frame loop's common case), TweenPlayback
// (one tween through time), SequenceTimeline (a sequence's steps and
// timeline) and TweenControl (kill, complete, restart, pause, by target).
// Main thread only.
//
// Lifetime rules:
//  - A tween starts on the first Update after it is made; it reads its start
//    value then (after its delay), not when it is made.
//  - A tween with a target is killed, without touching it, once the target
//    object is destroyed.
//  - Killing marks a node dead (its handles go inert at once); the memory goes
//    back to the pool only at the end of an Update, so callbacks may kill or
//    start tweens, themselves included, while the update walks the list.
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/SequenceTimeline.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenControl.h"
#include "engine/tween/TweenLanes.h"
#include "engine/tween/TweenNode.h"
#include "engine/tween/TweenPlayback.h"
#include "engine/tween/TweenPool.h"

namespace engine {

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The process-wide manager the runtime drives and game code talks to.
    static TweenManager& Default();

    // Advances every playing tween: scaled time, or unscaled for those that ask.
    void Update(float scaledDelta, float unscaledDelta);

    // From the getter's value (read at start) to `end`. T: float, Vector2,
    // Vector3, Vector4, Color, or Quaternion (turns the shortest way).
    template <class T, class G, class S>
    Tween To(G&& getter, S&& setter, const T& end, float duration);

    // A plain float (or Vector2/3/4, Color) field written in place: the
    // cheapest form. The field must outlive the tween; give it a target
    // (SetTarget) when it lives in an object that may be destroyed.
    template <class T>
    Tween To(T* field, const T& end, float duration);

    // Euler angles in degrees taken as given, so 360 is a whole turn (the
    // getter's angles are the start). Incremental loops keep adding turns.
    template <class G, class S>
    Tween EulerTo(G&& getter, S&& setter, const Vector3& endDegrees, float duration);

    // Oscillates around the start value by `punch` and comes back to it.
    // vibrato: swings over the duration; elasticity 0..1: how far each swing
    // goes past the start on the opposite side.
    template <class G, class S>
    Tween Punch(G&& getter, S&& setter, const Vector3& punch, float duration, int vibrato = 10,
                float elasticity = 1.0f);

    // To `end` in `jumps` hops of `height` (added on y); the ease drives the whole jump.
    template <class G, class S>
    Tween Jump(G&& getter, S&& setter, const Vector3& end, float height, int jumps, float duration);

    // Through `points` in order along straight segments at constant speed,
    // starting from the current value.
    template <class G, class S>
    Tween Path(G&& getter, S&& setter, std::span<const Vector3> points, float duration);

    // A timer: runs `callback` after `delay` seconds (as its OnComplete).
    template <class F>
    Tween DelayedCall(float delay, F&& callback);

    Sequence NewSequence();

    // By target: top-level tweens and sequences whose target is `target`.
    // Each returns how many it affected.
    int Kill(const Object* target, bool complete = false);
    int Pause(const Object* target);
    int Play(const Object* target);
    // Kills every tween (their OnKill runs, none completes); the manager stays usable.
    int KillAll();
    // Drops everything at once without any callback. For tests and shutdown;
    // never from inside a tween callback.
    void Reset();

    // The ease new tweens get (sequences start Linear). OutQuad unless changed.
    void SetDefaultEase(Ease ease) { defaultEase_ = ease; }
    Ease DefaultEase() const { return defaultEase_; }

    // Live top-level tweens and sequences (killed ones leave at the next Update).
    size_t ActiveCount() const { return lanes_.LiveCount(); }
    // Nodes ever made; stays flat once the game is warm.
    size_t PoolSize() const { return pool_.Size(); }
    // Tweens and sequences in use now, those nested in sequences included.
    size_t LiveNodes() const { return pool_.LiveCount(); }
    // Room for `nodes` tweens and sequences in all, nested ones included:
    // the pool's nodes and slots and the list's lanes are made now, so making
    // up to that many takes nothing from the heap (a path's points and a long
    // sequence's steps aside). Never shrinks; nothing changes but memory.
    void Reserve(size_t nodes);

private:
    friend class TweenHandle;
    friend class Sequence;

    // A new top-level node of `kind`, playing from the next Update.
    TweenNode& Allocate(TweenKind kind);
    template <class Handle>
    Handle MakeHandle(TweenNode& n) {
        return Handle(this, n.index, pool_.Generation(n.index));
    }

    // Each part knows the others it calls; none is used before all are built.
    TweenPool pool_;
    TweenLanes lanes_{pool_};
    TweenControl control_{lanes_, playback_, timeline_};
    TweenPlayback playback_{lanes_, control_, timeline_};
    SequenceTimeline timeline_{lanes_, control_, playback_};
    Ease defaultEase_ = Ease::OutQuad;
};

// ---- templates ------------------------------------------------------------

template <class T, class G, class S>
Tween TweenManager::To(G&& getter, S&& setter, const T& end, float duration) {
    using Traits = TweenValueTraits<T>;
    TweenNode& n = Allocate(std::is_same_v<T, Quaternion> ? TweenKind::Rotation : TweenKind::Value);
    n.accessor.Bind<T>(std::forward<G>(getter), std::forward<S>(setter));
    n.components = static_cast<uint8_t>(Traits::kCount);
    Traits::Store(end, n.cold->end);
    n.duration = duration > 0 ? duration : 0;
    return MakeHandle<Tween>(n);
}

template <class T>
Tween TweenManager::To(T* field, const T& end, float duration) {
    static_assert(!std::is_same_v<T, Quaternion>, "a quaternion field needs To(getter, setter)");
    static_assert(sizeof(T) == sizeof(float) * TweenValueTraits<T>::kCount,
                  "field must be plain floats");
    Tween t = To<T>([field] { return *field; }, [field](const T& v) { *field = v; }, end, duration);
    pool_.At(t.index_).direct = reinterpret_cast<float*>(field);
    return t;
}

template <class G, class S>
Tween TweenManager::EulerTo(G&& getter, S&& setter, const Vector3& endDegrees, float duration) {
    Tween t = To<Vector3>(std::forward<G>(getter), std::forward<S>(setter), endDegrees, duration);
    pool_.At(t.index_).cold->wrapAngles = true;
    return t;
}

template <class G, class S>
Tween TweenManager::Punch(G&& getter, S&& setter, const Vector3& punch, float duration, int vibrato,
                          float elasticity) {
    TweenNode& n = Allocate(TweenKind::Punch);
    n.accessor.Bind<Vector3>(std::forward<G>(getter), std::forward<S>(setter));
    n.components = 3;
    TweenValueTraits<Vector3>::Store(punch, n.change);
    n.cold->extra[0] = static_cast<float>(vibrato < 1 ? 1 : vibrato);
    n.cold->extra[1] = elasticity < 0 ? 0 : (elasticity > 1 ? 1 : elasticity);
    n.duration = duration > 0 ? duration : 0;
    return MakeHandle<Tween>(n);
}

template <class G, class S>
Tween TweenManager::Jump(G&& getter, S&& setter, const Vector3& end, float height, int jumps,
                         float duration) {
    TweenNode& n = Allocate(TweenKind::Jump);
    n.accessor.Bind<Vector3>(std::forward<G>(getter), std::forward<S>(setter));
    n.components = 3;
    TweenValueTraits<Vector3>::Store(end, n.cold->end);
    n.cold->extra[0] = height;
    n.cold->extra[1] = static_cast<float>(jumps < 1 ? 1 : jumps);
    n.duration = duration > 0 ? duration : 0;
    return MakeHandle<Tween>(n);
}

template <class G, class S>
Tween TweenManager::Path(G&& getter, S&& setter, std::span<const Vector3> points, float duration) {
    TweenNode& n = Allocate(TweenKind::Path);
    n.accessor.Bind<Vector3>(std::forward<G>(getter), std::forward<S>(setter));
    n.components = 3;
    n.cold->points.assign(points.begin(), points.end());
    n.duration = duration > 0 ? duration : 0;
    return MakeHandle<Tween>(n);
}

template <class F>
Tween TweenManager::DelayedCall(float delay, F&& callback) {
    TweenNode& n = Allocate(TweenKind::Value);
    n.components = 0;
    n.delay = n.delayLeft = delay > 0 ? delay : 0;
    n.cold->onComplete = TweenCallback(std::forward<F>(callback));
    return MakeHandle<Tween>(n);
}

}  // namespace engine
