// Kill, complete, restart and sequence building: the parts of TweenManager that
// the handles call.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"

namespace engine {

void TweenManager::Invoke(TweenNode& owner, TweenCallback& callback) {
    if (!callback) return;
    // A count and not a flag, since calls can nest: an onComplete that kills its own tween runs
    // onKill inside itself, taking the depth to 2.
    ++owner.cold->callbackDepth;
    callback();
    --owner.cold->callbackDepth;
}

void TweenManager::KillNode(TweenNode& n) {
    // A second kill stops here, so onKill runs at most once, even when it kills its own tween
    // again.
    if (n.state == TweenState::Free || n.state == TweenState::Killed) return;
    Demote(n);
    n.state = TweenState::Killed;  // handles go inert now; the slot waits for Compact
    n.cold->pendingRestart = n.cold->pendingComplete = false;
    if (!n.cold->parent) dirty_ = true;
    if (n.kind == TweenKind::Sequence) {
        for (size_t i = 0; i < n.cold->items.size(); ++i) {
            if (n.cold->items[i].child) KillNode(*n.cold->items[i].child);
        }
    }
    // Runs after the children's own onKill, with the node already marked killed.
    Invoke(n, n.cold->onKill);
}

void TweenManager::CompleteNode(TweenNode& n) {
    if (n.state == TweenState::Free || n.state == TweenState::Killed ||
        n.state == TweenState::Completed) {
        return;
    }
    if (n.updating) {  // from its own callback: finish the current step first
        n.cold->pendingComplete = true;
        return;
    }
    Demote(n);  // its loop count is read below
    if (n.target && !Object::Resolve(n.target)) {
        KillNode(n);
        return;
    }
    n.updating = true;
    n.locked = true;
    n.delayLeft = 0;
    if (!n.started) Startup(n);
    // An endless tween has no last loop, so it ends with the one being played; with 3 loops the
    // last index is 2.
    const int last = n.loops < 0 ? n.loop : n.loops - 1;
    if (n.kind == TweenKind::Sequence) {
        SeekSequence(n, last, 1.0f);
        if (!Interrupted(n)) Finish(n, last);
    } else {
        Finish(n, last);
    }
    // Cleared before RunPending, or the restart or completion it carries out would only be
    // deferred again.
    n.updating = false;
    RunPending(n);
}

void TweenManager::RestartNode(TweenNode& n) {
    if (n.state == TweenState::Free || n.state == TweenState::Killed) return;
    if (n.updating) {
        n.cold->pendingRestart = true;
        return;
    }
    Demote(n);  // the next full update hands it back
    // started is left set here, so a value tween replays from the start value it read the first
    // time; its delay is waited out again.
    if (n.started) RewindNode(n);
    n.loop = 0;
    n.loopTime = 0;
    n.delayLeft = n.delay;
    n.state = TweenState::Playing;
}

void TweenManager::RunPending(TweenNode& n) {
    // A restart asked for during the step wins over a completion asked for in it.
    if (n.cold->pendingRestart) {
        n.cold->pendingRestart = n.cold->pendingComplete = false;
        RestartNode(n);
    } else if (n.cold->pendingComplete) {
        // Cleared first because CompleteNode itself ends in RunPending and would meet the same
        // request again.
        n.cold->pendingComplete = false;
        CompleteNode(n);
    }
}

bool TweenManager::AddToSequence(TweenNode& seq, TweenNode& child, float at) {
    if (seq.locked) {
        Log::Error("Sequence: steps must be added before its first update");
        return false;
    }
    if (&child == &seq || child.cold->parent || child.locked) {
        Log::Error("Sequence: a tween can join one sequence, before it has started");
        return false;
    }
    // The step needs a finite length on the timeline, and a loop count of -1 would take time off
    // it instead.
    if (child.loops < 0) {
        Log::Error("Sequence: an endless nested tween plays once; loop the sequence instead");
        child.loops = 1;
    }
    // A speed-based duration is known only at start-up, too late for the length worked out below.
    if (child.cold->speedBased) {
        Log::Error("Sequence: nested tweens cannot be speed-based; the value is read as seconds");
        child.cold->speedBased = false;
    }
    child.cold->parent = &seq;
    Demote(child);
    child.nested = true;
    child.locked = true;
    child.invDuration = child.duration > 0 ? 1.0f / child.duration : 0.0f;
    dirty_ = true;
    SequenceItem item;
    item.child = &child;
    item.start = at;
    // A delay of 0.5 and 3 loops of 2 seconds give 6.5; placed at 1, the step stretches the
    // sequence to at least 7.5.
    item.length = child.delay + child.duration * static_cast<float>(child.loops);
    seq.cold->items.push_back(item);
    seq.cold->lastStart = at;
    seq.duration = std::max(seq.duration, at + item.length);
    return true;
}

void TweenManager::AddSequenceCallback(TweenNode& seq, float at, TweenCallback&& callback) {
    if (seq.locked) {
        Log::Error("Sequence: steps must be added before its first update");
        return;
    }
    // A negative time means the current end of the sequence.
    if (at < 0) at = seq.duration;
    SequenceItem item;
    item.callback = static_cast<uint32_t>(seq.cold->callbacks.size());
    item.start = at;
    seq.cold->callbacks.push_back(std::move(callback));
    seq.cold->items.push_back(item);
    seq.cold->lastStart = at;
    seq.duration = std::max(seq.duration, at);
}

}  // namespace engine
