/*
 * Turns building calls on a sequence handle into entries in the manager's timeline. Each call
 * looks up its node first and does nothing when there is none. Two fields place the next step: the
 * sequence's duration is where Append goes, and lastStart is where Join goes.
 */
#include "engine/tween/Sequence.h"

#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"

namespace engine {

Sequence& Sequence::Append(const TweenHandle& tween) {
    TweenNode* s = Node();
    // Managers are compared first, so a handle from another manager counts as no tween and its
    // node is never looked up.
    TweenNode* c = tween.manager_ == manager_ ? tween.Node() : nullptr;
    if (s && !c) Log::Error("Sequence: Append of a finished or foreign tween is ignored");
    if (s && c) manager_->timeline_.Add(*s, *c, s->duration);
    return *this;
}

Sequence& Sequence::Join(const TweenHandle& tween) {
    TweenNode* s = Node();
    TweenNode* c = tween.manager_ == manager_ ? tween.Node() : nullptr;
    if (s && !c) Log::Error("Sequence: Join of a finished or foreign tween is ignored");
    if (s && c) manager_->timeline_.Add(*s, *c, s->cold->lastStart);
    return *this;
}

Sequence& Sequence::Insert(float seconds, const TweenHandle& tween) {
    TweenNode* s = Node();
    TweenNode* c = tween.manager_ == manager_ ? tween.Node() : nullptr;
    if (s && !c) Log::Error("Sequence: Insert of a finished or foreign tween is ignored");
    if (s && c) manager_->timeline_.Add(*s, *c, seconds > 0 ? seconds : 0);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    TweenNode* s = Node();
    if (!s) return *this;
    if (s->locked) {
        Log::Error("Sequence: steps must be added before its first update");
        return *this;
    }
    // An interval counts as a step: with duration 2, a 1 second interval puts a following Join at
    // 2 and a following Append at 3.
    s->cold->lastStart = s->duration;
    if (seconds > 0) s->duration += seconds;
    return *this;
}

void Sequence::AddCallback(float at, TweenCallback&& callback) {
    if (TweenNode* s = Node()) manager_->timeline_.AddCallback(*s, at, std::move(callback));
}

}  // namespace engine
