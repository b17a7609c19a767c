/*
 * Builds a sequence's list of steps and plays it by moving a time cursor, timelineTime, over the
 * sorted boundaries. Advance turns frame time into a loop and a progress, Seek crosses whole
 * loops, and MoveTimeline walks the boundaries inside one loop. At each stop ApplyChildren writes
 * the values and FireDue then runs callbacks and completions. A nested sequence goes through the
 * same Seek from SeekChild. User code can kill or restart the sequence during the walk, so
 * Interrupted is tested after the steps that can run it.
 */
#include "engine/tween/SequenceTimeline.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/tween/TweenControl.h"
#include "engine/tween/TweenLanes.h"
#include "engine/tween/TweenPlayback.h"

namespace engine {

// ---- [SECTION] building ------------------------------------------------------

bool SequenceTimeline::Add(TweenNode& seq, TweenNode& child, float at) {
    if (seq.locked) {
        Log::Error("Sequence: steps must be added before its first update");
        return false;
    }
    if (&child == &seq || child.cold->parent || child.locked) {
        Log::Error("Sequence: a tween can join one sequence, before it has started");
        return false;
    }
    // A negative loop count would make the item length below negative as well.
    if (child.loops < 0) {
        Log::Error("Sequence: an endless nested tween plays once; loop the sequence instead");
        child.loops = 1;
    }
    if (child.cold->speedBased) {
        Log::Error("Sequence: nested tweens cannot be speed-based; the value is read as seconds");
        child.cold->speedBased = false;
    }
    child.cold->parent = &seq;
    lanes_.Demote(child);
    child.nested = true;
    // Locking the child stops further steps from being added to a nested sequence, whose length is
    // copied into the item below and would no longer match.
    child.locked = true;
    child.invDuration = child.duration > 0 ? 1.0f / child.duration : 0.0f;
    lanes_.MarkDirty();
    SequenceItem item;
    item.child = &child;
    item.start = at;
    // The length covers the delay once and every loop: delay 0.5, duration 2 and 3 loops give 6.5.
    item.length = child.delay + child.duration * static_cast<float>(child.loops);
    seq.cold->items.push_back(item);
    seq.cold->lastStart = at;
    // An inserted step may end before the current end, so the duration only ever grows.
    seq.duration = std::max(seq.duration, at + item.length);
    return true;
}

void SequenceTimeline::AddCallback(TweenNode& seq, float at, TweenCallback&& callback) {
    if (seq.locked) {
        Log::Error("Sequence: steps must be added before its first update");
        return;
    }
    if (at < 0) at = seq.duration;
    SequenceItem item;
    item.callback = static_cast<uint32_t>(seq.cold->callbacks.size());
    item.start = at;
    seq.cold->callbacks.push_back(std::move(callback));
    seq.cold->items.push_back(item);
    seq.cold->lastStart = at;
    seq.duration = std::max(seq.duration, at);
}

// ---- [SECTION] playing -------------------------------------------------------

void SequenceTimeline::Startup(TweenNode& n) {
    n.cold->boundaries.clear();
    for (const SequenceItem& it : n.cold->items) {
        n.cold->boundaries.push_back(it.start);
        if (it.child) n.cold->boundaries.push_back(it.start + it.length);
    }
    std::sort(n.cold->boundaries.begin(), n.cold->boundaries.end());
    // Equal times must merge, or a callback on a shared boundary would fire once for each copy.
    n.cold->boundaries.erase(std::unique(n.cold->boundaries.begin(), n.cold->boundaries.end()),
                             n.cold->boundaries.end());
    // Starting below zero makes the first move cross the boundary at 0, so steps and callbacks
    // placed there are played.
    n.cold->timelineTime = -1;
}

bool SequenceTimeline::Interrupted(const TweenNode& n) {
    return n.state == TweenState::Killed || n.state == TweenState::Free || n.cold->pendingRestart;
}

float SequenceTimeline::TimelineAt(const TweenNode& seq, int loop, float x) const {
    // Mirroring before easing makes an odd yoyo loop retrace the same curve: progress 0.25 reads
    // the ease at 0.75. Eases that turn back, such as Bounce, can also move the time backward
    // within a forward loop.
    if (seq.loopType == LoopType::Yoyo && (loop & 1)) x = 1.0f - x;
    return seq.duration * Easing::Evaluate(seq.ease, x, seq.easeParam);
}

void SequenceTimeline::Advance(TweenNode& s, float dt) {
    const float d = s.duration;
    const int last = s.loops < 0 ? -1 : s.loops - 1;
    if (d <= 0) {  // only instant steps: play them once and finish
        MoveTimeline(s, 0.0f);
        if (!Interrupted(s)) control_.Finish(s, last < 0 ? 0 : last);
        return;
    }
    float lt = s.loopTime + dt;
    int target = s.loop;
    if (lt >= d) {
        // With duration 2, loopTime 1.5 and dt 3, lt is 4.5: two loops are crossed and 0.5
        // remains, so progress is 0.25. From loop 0 of 3 that lands in the last loop; from loop 1
        // it passes the end and finishes.
        const float more = std::floor(lt / d);
        if (last >= 0 && static_cast<float>(s.loop) + more > static_cast<float>(last)) {
            Seek(s, last, 1.0f);
            if (!Interrupted(s)) control_.Finish(s, last);
            return;
        }
        // The cap keeps the conversion to int in range after a huge step. s.loop stays at its old
        // value here because Seek has to walk from it.
        target = s.loop + static_cast<int>(std::min(more, 1e6f));
        lt = std::fmod(lt, d);
    }
    s.loopTime = lt;
    Seek(s, target, lt / d);
}

void SequenceTimeline::Seek(TweenNode& s, int loop, float x) {
    if (!s.started) playback_.Startup(s);
    if (loop < s.loop) {  // back across a loop boundary: replay from the top
        Rewind(s);
        s.loop = 0;
    }
    // Each loop is played to its own end before the next begins, so skipped loops still fire their
    // callbacks. After a rewind this replays the loops from 0 up to the target.
    while (s.loop < loop) {
        MoveTimeline(s, TimelineAt(s, s.loop, 1.0f));
        if (Interrupted(s)) return;
        ++s.loop;
        BeginLoop(s);
    }
    MoveTimeline(s, TimelineAt(s, loop, x));
}

void SequenceTimeline::BeginLoop(TweenNode& s) {
    // A yoyo turns round where it is; the others start the timeline afresh.
    if (s.loopType != LoopType::Yoyo) Rewind(s);
}

void SequenceTimeline::Rewind(TweenNode& s) {
    // Last step first, so the earliest step's start value is what remains.
    for (size_t k = s.cold->items.size(); k-- > 0;) {
        SequenceItem& it = s.cold->items[k];
        // A child that was never reached has written nothing in this pass, so its property is left
        // alone.
        if (it.child && it.lastLocal >= 0 && it.child->state != TweenState::Killed) {
            playback_.RewindNode(*it.child);
        }
        it.lastLocal = -1;
        it.completedNow = false;
    }
    s.cold->timelineTime = -1;
}

void SequenceTimeline::MoveTimeline(TweenNode& s, float to) {
    const float from = s.cold->timelineTime;
    const std::vector<float>& b = s.cold->boundaries;
    if (to >= from) {
        // Going forward covers times after `from` up to and including `to`; going backward covers
        // `to` up to but not including `from`. A yoyo turning at a boundary therefore does not
        // fire it a second time.
        size_t i = std::upper_bound(b.begin(), b.end(), from) - b.begin();
        for (; i < b.size() && b[i] <= to; ++i) {
            const float t = b[i];
            ApplyChildren(s, t, true);
            s.cold->timelineTime = t;
            if (Interrupted(s)) return;
            FireDue(s, t, true);
            if (Interrupted(s)) return;
        }
        ApplyChildren(s, to, true);
        if (Interrupted(s)) return;
        // Callbacks up to `to` have fired in the loop above; this pass only delivers completions
        // noted by the last ApplyChildren.
        FireDue(s, to, false);
    } else {
        size_t i = std::lower_bound(b.begin(), b.end(), from) - b.begin();
        while (i > 0 && b[i - 1] >= to) {
            const float t = b[--i];
            ApplyChildren(s, t, false);
            s.cold->timelineTime = t;
            if (Interrupted(s)) return;
            FireDue(s, t, true);
            if (Interrupted(s)) return;
        }
        ApplyChildren(s, to, false);
    }
    if (!Interrupted(s)) s.cold->timelineTime = to;
}

void SequenceTimeline::ApplyChildren(TweenNode& s, float time, bool forward) {
    const size_t count = s.cold->items.size();
    for (size_t k = 0; k < count; ++k) {
        // When children share a property the last write wins: the later step going forward, the
        // earlier one going backward.
        SequenceItem& it = s.cold->items[forward ? k : count - 1 - k];
        if (!it.child) continue;
        TweenNode& c = *it.child;
        if (c.state == TweenState::Killed) continue;
        float local;
        bool atEnd = false;
        if (time >= it.start + it.length) {  // same sum as the boundary: no rounding gap
            local = it.length;
            atEnd = true;
        } else if (time < it.start) {
            if (it.lastLocal < 0) continue;  // not reached yet: leave its property alone
            local = 0;
        } else {
            local = time - it.start;
        }
        if (local == it.lastLocal) continue;  // unchanged: never fight other tweens
        // A child whose target no longer exists is killed before its setter could be called.
        if (c.target && !Object::Resolve(c.target)) {
            control_.Kill(c);
        } else {
            const bool fresh = SeekChild(c, local, atEnd);
            it.lastLocal = local;
            // Only noted here, so that onComplete runs in FireDue after the other children have
            // their values for this moment. Moving backward notes no completion.
            if (fresh && forward) it.completedNow = true;
        }
        if (Interrupted(s)) return;
    }
}

void SequenceTimeline::FireDue(TweenNode& s, float time, bool callbacks) {
    for (size_t k = 0; k < s.cold->items.size(); ++k) {
        SequenceItem& it = s.cold->items[k];
        if (!it.child) {
            // Exact comparison works because `time` is then a boundary, copied from these same
            // start values. Callbacks fire in both directions.
            if (callbacks && it.start == time) control_.Invoke(s, s.cold->callbacks[it.callback]);
        } else if (it.completedNow) {
            // Cleared before the call, so one arrival at the end is reported once even if the
            // callback leads back here.
            it.completedNow = false;
            TweenNode& c = *it.child;
            if (c.state != TweenState::Killed) control_.Invoke(c, c.cold->onComplete);
        }
        if (Interrupted(s)) return;
    }
}

// Places a child at `local` seconds from its step's start, delay included, and returns true only
// when it newly reaches its end. It is started on first being reached past its delay, not when the
// sequence starts.
bool SequenceTimeline::SeekChild(TweenNode& c, float local, bool atEnd) {
    const float elapsed = local - c.delay;
    if (!atEnd && elapsed < 0) {  // inside its delay: show the start once it has started
        if (c.started) playback_.RewindNode(c);
        c.cold->childDone = false;
        return false;
    }
    if (!c.started) playback_.Startup(c);
    const int loops = std::max(c.loops, 1);
    const float d = c.duration;
    // atEnd decides on its own because subtracting the delay can round to just under the full
    // length. A zero duration also has to leave here, before the divisions below.
    if (atEnd || d <= 0 || elapsed >= d * static_cast<float>(loops)) {
        if (c.kind == TweenKind::Sequence) {
            Seek(c, loops - 1, 1.0f);
        } else {
            playback_.ApplyExact(c, loops - 1);
            c.loop = loops - 1;
        }
        const bool fresh = !c.cold->childDone;
        c.cold->childDone = true;
        return fresh;
    }
    // Being back inside the tween lets the next arrival at the end count as a new completion.
    c.cold->childDone = false;
    // With delay 0.5, duration 2 and 3 loops, local 3 gives elapsed 2.5, so loop 1 at progress
    // 0.25. The clamps absorb rounding near a loop's end.
    const int loop = std::min(static_cast<int>(elapsed / d), loops - 1);
    const float x = std::min(1.0f, (elapsed - static_cast<float>(loop) * d) / d);
    if (c.kind == TweenKind::Sequence) {
        Seek(c, loop, x);
    } else {
        c.loop = loop;
        playback_.WriteValue(c, loop, x);
    }
    return false;
}

}  // namespace engine
