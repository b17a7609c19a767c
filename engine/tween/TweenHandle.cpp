/*
 * Turns calls on a handle into work on the pooled node behind it. The methods look the node up
 * afresh, and a dead or empty handle gives a neutral value or does nothing. Control calls go on to
 * the manager's control object, and all but Kill refuse a nested tween. Option setters write the
 * node directly, first demoting it from its lane where the lane keeps its own copy of the value.
 */
#include "engine/tween/TweenHandle.h"

#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"

namespace engine {

namespace {

// Nested tweens play on their sequence's clock; driving them alone would
// desynchronise the timeline.
bool RejectNested(const TweenNode* n, const char* what) {
    if (n && n->cold->parent) {
        Log::Error(std::string("Tween: ") + what +
                   " on a tween inside a sequence does nothing; control the sequence");
        return true;
    }
    return false;
}

}  // namespace

TweenNode* TweenHandle::Node() const {
    return manager_ ? manager_->pool_.Resolve(index_, generation_) : nullptr;
}

bool TweenHandle::IsPlaying() const {
    TweenNode* n = Node();
    return n && n->state == TweenState::Playing;
}

bool TweenHandle::IsComplete() const {
    TweenNode* n = Node();
    return n && n->state == TweenState::Completed;
}

bool TweenHandle::IsNested() const {
    TweenNode* n = Node();
    return n && n->cold->parent;
}

float TweenHandle::Duration() const {
    TweenNode* n = Node();
    // Zero can therefore mean a dead handle or a speed-based tween whose length is not settled
    // yet.
    if (!n || (n->cold->speedBased && !n->started)) return 0;
    return n->duration;
}

int TweenHandle::CompletedLoops() const {
    TweenNode* n = Node();
    if (!n) return 0;
    // While the tween is promoted, the node's own loop count is stale; the lane has the current
    // one.
    const int loop = manager_->lanes_.LoopOf(*n);
    // The count is a zero-based index: a tween of 3 loops finishes with loop 2, reported as 3.
    return n->state == TweenState::Completed ? loop + 1 : loop;
}

ObjectId TweenHandle::Target() const {
    TweenNode* n = Node();
    return n ? n->target : ObjectId{};
}

void TweenHandle::Pause() {
    TweenNode* n = Node();
    if (!n || RejectNested(n, "Pause")) return;
    manager_->control_.Pause(*n);
}

void TweenHandle::Play() {
    TweenNode* n = Node();
    if (!n || RejectNested(n, "Play")) return;
    manager_->control_.Play(*n);
}

void TweenHandle::Restart() {
    TweenNode* n = Node();
    if (!n || RejectNested(n, "Restart")) return;
    manager_->control_.Restart(*n);
}

void TweenHandle::Complete() {
    TweenNode* n = Node();
    if (!n || RejectNested(n, "Complete")) return;
    manager_->control_.Complete(*n);
}

void TweenHandle::Kill(bool complete) {
    TweenNode* n = Node();
    if (!n) return;
    // A nested tween skips completion and is killed directly.
    if (complete && !n->cold->parent) {
        manager_->control_.Complete(*n);
        n = Node();  // completing normally kills it already
        // Still updating means the call came from the tween's own step, so Complete only set a
        // pending flag. Kill would clear that flag and lose the completion.
        if (!n || n->updating) return;
    }
    manager_->control_.Kill(*n);
}

void TweenHandle::SetEaseImpl(Ease ease, float param) {
    if (TweenNode* n = Node()) {
        manager_->lanes_.Demote(*n);  // its lane holds a copy
        n->ease = ease;
        n->easeParam = param;
    }
}

void TweenHandle::SetLoopsImpl(int loops, LoopType type) {
    TweenNode* n = Node();
    if (!n) return;
    if (n->cold->parent) {
        Log::Error("Tween: SetLoops after joining a sequence does nothing; set it before");
        return;
    }
    manager_->lanes_.Demote(*n);  // re-decided on its next full update
    // Complete takes loops - 1 as the last loop, so 0 must become 1; -5 is stored as -1, endless.
    n->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    n->loopType = type;
}

void TweenHandle::SetDelayImpl(float seconds) {
    TweenNode* n = Node();
    if (!n) return;
    if (n->cold->parent) {
        Log::Error("Tween: SetDelay after joining a sequence does nothing; set it before");
        return;
    }
    n->delay = seconds > 0 ? seconds : 0;
    // Once locked, the new delay leaves the countdown alone and counts from the next Restart.
    if (!n->locked) n->delayLeft = n->delay;
}

void TweenHandle::SetSpeedBasedImpl(bool on) {
    TweenNode* n = Node();
    if (!n) return;
    if (n->started) {
        Log::Error("Tween: SetSpeedBased must come before the tween starts");
        return;
    }
    n->cold->speedBased = on;
}

void TweenHandle::SetUnscaledImpl(bool on) {
    if (TweenNode* n = Node()) {
        manager_->lanes_.Demote(*n);
        n->unscaled = on;
    }
}

void TweenHandle::SetTargetImpl(const Object* target) {
    if (TweenNode* n = Node()) {
        manager_->lanes_.Demote(*n);
        n->target = target ? target->Id() : ObjectId{};
    }
}

void TweenHandle::SetAutoKillImpl(bool on) {
    // Finish reads this after OnComplete returns, so that callback can still change it.
    if (TweenNode* n = Node()) n->cold->autoKill = on;
}

void TweenHandle::SetOnCompleteImpl(TweenCallback&& callback) {
    TweenNode* n = Node();
    if (!n) return;
    // A depth, not a flag, because callbacks nest: OnComplete may kill its tween, which runs
    // OnKill inside it.
    if (n->cold->callbackDepth > 0) {  // replacing it would free the callable that is running
        Log::Error("Tween: OnComplete cannot be replaced from the tween's own callback");
        return;
    }
    n->cold->onComplete = std::move(callback);
}

void TweenHandle::SetOnKillImpl(TweenCallback&& callback) {
    TweenNode* n = Node();
    if (!n) return;
    if (n->cold->callbackDepth > 0) {
        Log::Error("Tween: OnKill cannot be replaced from the tween's own callback");
        return;
    }
    n->cold->onKill = std::move(callback);
}

}  // namespace engine
