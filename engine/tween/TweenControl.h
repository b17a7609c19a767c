#pragma once
// Internal to engine/tween: what ends, restarts or pauses tweens, one by its
// handle or many by target, and the running of their callbacks. A call made
// from a tween's own callback is put off until that step is over.
#include "engine/core/Object.h"
#include "engine/tween/TweenNode.h"

namespace engine {

class TweenLanes;
class TweenPlayback;
class SequenceTimeline;

class TweenControl {
public:
    TweenControl(TweenLanes& lanes, TweenPlayback& playback, SequenceTimeline& timeline)
        : lanes_(lanes), playback_(playback), timeline_(timeline) {}

    // Marks it dead (handles go inert at once; the slot waits for the list's
    // compaction), a sequence's steps with it, then runs OnKill.
    void Kill(TweenNode& n);
    // Jumps to the end, firing what lies on the way, then OnComplete and OnKill.
    void Complete(TweenNode& n);
    void Restart(TweenNode& n);
    void Pause(TweenNode& n);
    void Play(TweenNode& n);
    // Whatever its own callbacks asked for during its step.
    void RunPending(TweenNode& n);
    // The exact end of `lastLoop`, OnComplete, then the kill unless kept.
    void Finish(TweenNode& n, int lastLoop);
    void Invoke(TweenNode& owner, TweenCallback& callback);

    // Top-level tweens and sequences by target; each returns how many.
    int KillTarget(const Object* target, bool complete);
    int PauseTarget(const Object* target);
    int PlayTarget(const Object* target);
    int KillAll();

private:
    TweenLanes& lanes_;
    TweenPlayback& playback_;
    SequenceTimeline& timeline_;
};

}  // namespace engine
