#pragma once
// Generation-checked handle to a pooled tween or sequence. A handle whose
// tween has completed or been killed is inert: every call on it does nothing
// and IsActive() is false, even after the pool slot has been reused.
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/InlineFunction.h"
#include "engine/tween/TweenSettings.h"

namespace engine {

class TweenManager;
struct TweenNode;
using TweenCallback = InlineFunction<void(), 48>;

class TweenHandle {
public:
    TweenHandle() = default;

    bool IsActive() const { return Node() != nullptr; }
    explicit operator bool() const { return IsActive(); }
    bool IsPlaying() const;
    // True only for a tween kept alive at its end by SetAutoKill(false).
    bool IsComplete() const;
    bool IsNested() const;   // belongs to a sequence
    float Duration() const;  // one loop; a speed-based tween knows it once started
    int CompletedLoops() const;
    ObjectId Target() const;

    void Pause();
    void Play();
    // Back to the start values (and the delay), playing.
    void Restart();
    // Jumps to the end, firing what lies on the way, then OnComplete and OnKill.
    void Complete();
    // Stops where it is; OnKill runs. With complete=true it completes first.
    void Kill(bool complete = false);

    bool operator==(const TweenHandle& o) const {
        return manager_ == o.manager_ && index_ == o.index_ && generation_ == o.generation_;
    }

protected:
    friend class TweenManager;
    friend class Sequence;
    TweenHandle(TweenManager* manager, uint32_t index, uint32_t generation)
        : manager_(manager), index_(index), generation_(generation) {}
    TweenNode* Node() const;

    void SetEaseImpl(Ease ease, float param);
    void SetLoopsImpl(int loops, LoopType type);
    void SetDelayImpl(float seconds);
    void SetSpeedBasedImpl(bool on);
    void SetUnscaledImpl(bool on);
    void SetTargetImpl(const Object* target);
    void SetAutoKillImpl(bool on);
    void SetOnCompleteImpl(TweenCallback&& callback);
    void SetOnKillImpl(TweenCallback&& callback);

    TweenManager* manager_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// The chainable options, shared by Tween and Sequence.
template <class Self>
class TweenOptions : public TweenHandle {
public:
    TweenOptions() = default;

    Self& SetEase(Ease ease) { return SetEase(ease, Easing::DefaultParam(ease)); }
    // param: overshoot for the Back eases, number of flickers for Flash.
    Self& SetEase(Ease ease, float param) {
        SetEaseImpl(ease, param);
        return Me();
    }
    // loops: a count, or -1 for endless.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        SetLoopsImpl(loops, type);
        return Me();
    }
    Self& SetDelay(float seconds) {
        SetDelayImpl(seconds);
        return Me();
    }
    // Reads the duration argument as a rate (units or degrees per second).
    Self& SetSpeedBased(bool on = true) {
        SetSpeedBasedImpl(on);
        return Me();
    }
    // Advances with real time, ignoring the time scale.
    Self& SetUnscaledTime(bool on = true) {
        SetUnscaledImpl(on);
        return Me();
    }
    // The object whose destruction kills the tween; also the key for by-target calls.
    Self& SetTarget(const Object* target) {
        SetTargetImpl(target);
        return Me();
    }
    // false: stays alive (paused at its end) after completing, so Restart works.
    Self& SetAutoKill(bool on) {
        SetAutoKillImpl(on);
        return Me();
    }
    template <class F>
    Self& OnComplete(F&& callback) {
        SetOnCompleteImpl(TweenCallback(std::forward<F>(callback)));
        return Me();
    }
    // Runs whenever the tween dies: killed, or right after it completes.
    template <class F>
    Self& OnKill(F&& callback) {
        SetOnKillImpl(TweenCallback(std::forward<F>(callback)));
        return Me();
    }

protected:
    using TweenHandle::TweenHandle;
    Self& Me() { return static_cast<Self&>(*this); }
};

}  // namespace engine
