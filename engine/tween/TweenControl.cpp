#include "engine/tween/TweenControl.h"

#include "engine/tween/SequenceTimeline.h"
#include "engine/tween/TweenLanes.h"
#include "engine/tween/TweenPlayback.h"

namespace engine {

void TweenControl::Invoke(TweenNode& owner, TweenCallback& callback) {
    if (!callback) return;
    ++owner.cold->callbackDepth;
    callback();
    --owner.cold->callbackDepth;
}

void TweenControl::Kill(TweenNode& n) {
    if (n.state == TweenState::Free || n.state == TweenState::Killed) return;
    lanes_.Demote(n);
    n.state = TweenState::Killed;  // handles go inert now; the slot waits for Compact
    n.cold->pendingRestart = n.cold->pendingComplete = false;
    if (!n.cold->parent) lanes_.MarkDirty();
    if (n.kind == TweenKind::Sequence) {
        for (size_t i = 0; i < n.cold->items.size(); ++i) {
            if (n.cold->items[i].child) Kill(*n.cold->items[i].child);
        }
    }
    Invoke(n, n.cold->onKill);
}

void TweenControl::Complete(TweenNode& n) {
    if (n.state == TweenState::Free || n.state == TweenState::Killed ||
        n.state == TweenState::Completed) {
        return;
    }
    if (n.updating) {  // from its own callback: finish the current step first
        n.cold->pendingComplete = true;
        return;
    }
    lanes_.Demote(n);  // its loop count is read below
    if (n.target && !Object::Resolve(n.target)) {
        Kill(n);
        return;
    }
    n.updating = true;
    n.locked = true;
    n.delayLeft = 0;
    if (!n.started) playback_.Startup(n);
    const int last = n.loops < 0 ? n.loop : n.loops - 1;
    if (n.kind == TweenKind::Sequence) {
        timeline_.Seek(n, last, 1.0f);
        if (!SequenceTimeline::Interrupted(n)) Finish(n, last);
    } else {
        Finish(n, last);
    }
    n.updating = false;
    RunPending(n);
}

void TweenControl::Restart(TweenNode& n) {
    if (n.state == TweenState::Free || n.state == TweenState::Killed) return;
    if (n.updating) {
        n.cold->pendingRestart = true;
        return;
    }
    lanes_.Demote(n);  // the next full update hands it back
    if (n.started) playback_.RewindNode(n);
    n.loop = 0;
    n.loopTime = 0;
    n.delayLeft = n.delay;
    n.state = TweenState::Playing;
}

void TweenControl::RunPending(TweenNode& n) {
    // A restart asked for during the step wins over a completion asked for in it.
    if (n.cold->pendingRestart) {
        n.cold->pendingRestart = n.cold->pendingComplete = false;
        Restart(n);
    } else if (n.cold->pendingComplete) {
        n.cold->pendingComplete = false;
        Complete(n);
    }
}

void TweenControl::Pause(TweenNode& n) {
    if (n.state != TweenState::Playing) return;
    lanes_.Demote(n);  // the lane assumes a playing tween
    n.state = TweenState::Paused;
}

void TweenControl::Play(TweenNode& n) {
    if (n.state == TweenState::Paused) n.state = TweenState::Playing;
}

void TweenControl::Finish(TweenNode& n, int lastLoop) {
    lanes_.Demote(n);
    playback_.ApplyExact(n, lastLoop);
    n.loop = lastLoop;
    n.loopTime = n.duration;
    n.state = TweenState::Completed;
    Invoke(n, n.cold->onComplete);
    // OnComplete may have restarted or killed it; only a plain completion dies here.
    if (n.state == TweenState::Completed && !n.cold->pendingRestart && n.cold->autoKill) Kill(n);
}

// ---- by target ----------------------------------------------------------------

int TweenControl::KillTarget(const Object* target, bool complete) {
    if (!target) return 0;
    const ObjectId id = target->Id();
    int affected = 0;
    // By index up to the current end: tweens started by OnKill handlers are left alone.
    const size_t count = lanes_.Count();
    for (size_t k = 0; k < count; ++k) {
        TweenNode& n = lanes_.TopLevel(k);
        if (n.cold->parent || n.target != id) continue;
        if (n.state == TweenState::Free || n.state == TweenState::Killed) continue;
        ++affected;
        if (complete) Complete(n);
        Kill(n);
    }
    return affected;
}

namespace {

// Applies `change` to each top-level tween of `target` in state `from`.
template <typename Lanes, typename Change>
int ForTargetIn(Lanes& lanes, const Object* target, TweenState from, Change change) {
    if (!target) return 0;
    const ObjectId id = target->Id();
    int affected = 0;
    for (size_t k = 0; k < lanes.Count(); ++k) {
        TweenNode& n = lanes.TopLevel(k);
        if (!n.cold->parent && n.target == id && n.state == from) {
            change(n);
            ++affected;
        }
    }
    return affected;
}

}  // namespace

int TweenControl::PauseTarget(const Object* target) {
    return ForTargetIn(lanes_, target, TweenState::Playing, [this](TweenNode& n) { Pause(n); });
}

int TweenControl::PlayTarget(const Object* target) {
    return ForTargetIn(lanes_, target, TweenState::Paused, [this](TweenNode& n) { Play(n); });
}

int TweenControl::KillAll() {
    int affected = 0;
    // By index: OnKill handlers may start new tweens, which are left alone.
    const size_t count = lanes_.Count();
    for (size_t k = 0; k < count; ++k) {
        TweenNode& n = lanes_.TopLevel(k);
        if (n.cold->parent || n.state == TweenState::Free || n.state == TweenState::Killed)
            continue;
        Kill(n);
        ++affected;
    }
    return affected;
}

}  // namespace engine
