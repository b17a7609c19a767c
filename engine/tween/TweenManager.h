#pragma once
// Owns every tween and sequence: a pool of nodes in fixed blocks (stable
// addresses, reused through a free list), the list of running ones, and the
// per-frame update. Main thread only.
//
// Lifetime rules:
//  - A tween starts on the first Update after it is made; it reads its start
//    value then (after its delay), not when it is made.
//  - A tween with a target is killed, without touching it, once the target
//    object is destroyed.
//  - Killing marks a node dead (its handles go inert at once); the memory goes
//    back to the pool only at the end of an Update, so callbacks may kill or
//    start tweens, themselves included, while the update walks the list.
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SlotPool.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenNode.h"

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
    size_t ActiveCount() const;
    // Nodes ever made; stays flat once the game is warm.
    size_t PoolSize() const { return pool_.Size(); }

private:
    friend class TweenHandle;
    friend class Sequence;

    static constexpr uint32_t kBlockBits = 8;
    static constexpr uint32_t kBlockSize = 1u << kBlockBits;

    TweenNode& At(uint32_t index) const {
        return blocks_[index >> kBlockBits][index & (kBlockSize - 1)];
    }
    TweenNode* Resolve(uint32_t index, uint32_t generation) const;
    size_t TopLevelCount() const { return activeInfo_.size() + joining_.size(); }
    TweenNode& TopLevel(size_t k) const {
        return At(k < activeInfo_.size() ? activeInfo_[k].node : joining_[k - activeInfo_.size()]);
    }
    TweenNode& Allocate(TweenKind kind);
    template <class Handle>
    Handle MakeHandle(TweenNode& n) {
        return Handle(this, n.index, pool_.Generation(n.index));
    }
    void Release(TweenNode& n);
    void Compact();
    // Hands a running plain tween to its lane after a full update; Demote
    // takes it back (its clock returns to the node) before anything else
    // reads or changes it.
    static bool Promotable(const TweenNode& n);
    void Promote(TweenNode& n);
    void Demote(TweenNode& n) {
        if (!n.fast) return;
        TweenLane& l = active_[n.lane];
        n.loopTime = l.loopTime;
        n.loop = activeInfo_[n.lane].loop;
        l.key.mode = LaneMode::Full;
        n.fast = false;
        ++demotions_;
    }
    // Lanes (TweenLanes.cpp): plays lanes from `k` while they share its key and
    // need nothing of the full update; returns the first lane it did not play.
    size_t PlayLanes(size_t k, size_t end, float scaledDelta, float unscaledDelta);
    template <Ease E, LaneMode M>
    size_t PlayRun(size_t k, size_t end, float dt);
    template <Ease E>
    size_t PlaySetters(size_t k, size_t end, float dt);
    // One lane alone, for a lane unlike its neighbour; false (nothing done)
    // when it needs the full update.
    bool PlayLane(size_t k, float scaledDelta, float unscaledDelta);
    // Lane k past the end of its loop at `time`: starts the next loop and
    // writes its value; false (nothing done) when the tween ends here.
    bool WrapLane(size_t k, float time);
    void WriteLane(size_t k, float eased);
    // Whether lane k + 1 can join a run that starts at lane k.
    bool SameRun(size_t k) const {
        const TweenLane& a = active_[k];
        const TweenLane& b = active_[k + 1];
        return a.key.Bits() == b.key.Bits() &&
               (a.key.mode != LaneMode::Setter || a.setRun == b.setRun);
    }
    int LoopOf(const TweenNode& n) const { return n.fast ? activeInfo_[n.lane].loop : n.loop; }

    // Control (TweenManagerControl.cpp).
    void KillNode(TweenNode& n);
    void CompleteNode(TweenNode& n);
    void RestartNode(TweenNode& n);
    void RunPending(TweenNode& n);
    void Invoke(TweenNode& owner, TweenCallback& callback);
    bool AddToSequence(TweenNode& seq, TweenNode& child, float at);
    void AddSequenceCallback(TweenNode& seq, float at, TweenCallback&& callback);

    // Playback (TweenPlayback.cpp).
    void Advance(TweenNode& n, float dt);
    void Startup(TweenNode& n);
    void WriteValue(TweenNode& n, int loop, float t);
    void ApplyEased(TweenNode& n, int loop, float eased);
    void ApplyExact(TweenNode& n, int loop);
    void Finish(TweenNode& n, int lastLoop);
    bool SeekChild(TweenNode& c, float local, bool atEnd);
    void RewindNode(TweenNode& n);
    void RewindTimeline(TweenNode& seq);
    void AdvanceSequence(TweenNode& seq, float dt);
    void SeekSequence(TweenNode& seq, int loop, float x);
    void BeginLoop(TweenNode& seq);
    float TimelineAt(const TweenNode& seq, int loop, float x) const;
    void MoveTimeline(TweenNode& seq, float to);
    void ApplyChildren(TweenNode& seq, float time, bool forward);
    void FireDue(TweenNode& seq, float time, bool callbacks);
    static bool Interrupted(const TweenNode& n);

    std::vector<std::unique_ptr<TweenNode[]>> blocks_;
    std::vector<std::unique_ptr<TweenCold[]>> coldBlocks_;
    SlotPool pool_;  // node slots; a node's memory lives in blocks_ at its slot
    // Top-level nodes in creation order: their lanes (TweenNode.h), index for
    // index. Nodes made during an Update wait in joining_ (after them in that
    // order) so the lanes never move while the frame loop or game code it
    // calls holds them.
    std::vector<TweenLane> active_;
    std::vector<TweenLaneInfo> activeInfo_;
    std::vector<uint32_t> joining_;
    uint32_t demotions_ = 0;  // lanes handed back to the full update, ever
    bool updating_ = false;
    bool dirty_ = false;  // something in active_ died or was nested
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
    At(t.index_).direct = reinterpret_cast<float*>(field);
    return t;
}

template <class G, class S>
Tween TweenManager::EulerTo(G&& getter, S&& setter, const Vector3& endDegrees, float duration) {
    Tween t = To<Vector3>(std::forward<G>(getter), std::forward<S>(setter), endDegrees, duration);
    At(t.index_).cold->wrapAngles = true;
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
