// How tweens and sequences move through time and write their values.
//
// [SECTION] start-up and values
// [SECTION] top-level advance
// [SECTION] sequences
//
// A sequence walks its timeline boundary by boundary (every step's start and
// end, every callback's time). At each boundary it first applies every
// child's value for that time, then fires what is due there in insertion
// order, so a large step crosses everything in order and fires each callback
// once, and a callback sees the values of its own moment.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"

namespace engine {

namespace {

Vector3 LoadVector(const float* v) {
    return {v[0], v[1], v[2]};
}
void StoreVector(const Vector3& p, float* out) {
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
}
Quaternion LoadQuat(const float* v) {
    return TweenValueTraits<Quaternion>::Load(v);
}

// The rotation `q` applied `times` times.
Quaternion Repeat(const Quaternion& q, int times) {
    Quaternion n = glm::normalize(q);
    float w = std::clamp(n.w, -1.0f, 1.0f);
    // Multiplies the angle about a fixed axis: a 90 degree turn repeated 3 times becomes 270
    // degrees. The clamp keeps rounding from pushing w outside the range of acos.
    float angle = 2.0f * std::acos(w);
    float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    // Almost no rotation leaves no usable axis to divide out, so the result is the identity (w
    // comes first).
    if (s < 1e-6f) return Quaternion(1, 0, 0, 0);
    Vector3 axis(n.x / s, n.y / s, n.z / s);
    return glm::angleAxis(angle * static_cast<float>(times), axis);
}

// Swings that start towards the punch, die out linearly, and end on 0.
float PunchCurve(float e, float halfSwings, float elasticity) {
    // With 10 half swings the first peak is at e = 0.05 and gives 0.95; the next, at 0.15, is
    // negative and gives -0.85 times the elasticity. An elasticity of 0 removes the swings to the
    // opposite side.
    float s = std::sin(halfSwings * math::kPi * e);
    if (s < 0) s *= elasticity;
    return s * (1.0f - e);
}

// Height above the straight line for `jumps` parabolic hops over e in [0, 1].
float JumpArc(float e, float height, float jumps) {
    // An ease that overshoots can pass e outside 0..1; without this test it would begin an extra
    // hop beyond the ends.
    if (e <= 0.0f || e >= 1.0f) return 0.0f;
    float u = e * jumps;
    // The fraction is the position within the current hop: with 2 jumps, e = 0.25 gives f = 0.5,
    // the top of the first hop, where the arc equals the height.
    float f = u - std::floor(u);
    return height * 4.0f * f * (1.0f - f);
}

float IncrementOffset(const TweenNode& n, int i, int loop) {
    float off = n.change[i] * static_cast<float>(loop);
    // Whole turns are dropped so the angle keeps its precision over many loops: a change of 450
    // after 3 loops is 1350, written as 270. The sign is kept, so -1350 gives -270.
    return n.cold->wrapAngles ? std::fmod(off, 360.0f) : off;
}

// Needs the cumulative lengths that Startup fills, one for each waypoint. An eased value outside
// 0..1 stays at the nearer end of the path.
Vector3 PathPoint(const TweenNode& n, float e) {
    if (n.cold->points.empty()) return LoadVector(n.start);
    const float total = n.cold->lengths.back();
    if (e >= 1.0f || total <= 0.0f) return n.cold->points.back();
    if (e <= 0.0f) return LoadVector(n.start);
    const float d = e * total;
    // Finds the first waypoint at or beyond distance d. With lengths 2 and 5, e = 0.5 gives d =
    // 2.5 and i = 1, so the point lies 0.5 / 3 of the way from the first waypoint to the second.
    const size_t i = std::lower_bound(n.cold->lengths.begin(), n.cold->lengths.end(), d) -
                     n.cold->lengths.begin();
    const Vector3 a = i == 0 ? LoadVector(n.start) : n.cold->points[i - 1];
    const float a0 = i == 0 ? 0.0f : n.cold->lengths[i - 1];
    const float seg = n.cold->lengths[i] - a0;
    return seg > 0 ? a + (n.cold->points[i] - a) * ((d - a0) / seg) : n.cold->points[i];
}

}  // namespace

// ---- [SECTION] start-up and values ------------------------------------------

void TweenManager::Startup(TweenNode& n) {
    n.started = true;
    float distance = 0;
    switch (n.kind) {
        case TweenKind::Value: {
            // A timer has no components and no value to read.
            if (n.components == 0) break;
            n.accessor.Get(n.start);
            float sq = 0;
            for (int i = 0; i < n.components; ++i) {
                n.change[i] = n.cold->end[i] - n.start[i];
                sq += n.change[i] * n.change[i];
            }
            distance = std::sqrt(sq);
            break;
        }
        case TweenKind::Rotation: {
            n.accessor.Get(n.start);
            Quaternion a = LoadQuat(n.start), b = LoadQuat(n.cold->end);
            // A quaternion and its negative are the same rotation, so the absolute dot measures
            // the shorter turn; the upper limit protects acos from rounding. The distance is in
            // degrees, which makes a speed-based rate degrees per second.
            float dot = std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))));
            distance = 2.0f * std::acos(dot) * math::kRad2Deg;
            break;
        }
        case TweenKind::Punch:
            // The change already holds the punch vector from creation, and the distance stays 0.
            n.accessor.Get(n.start);
            break;
        case TweenKind::Jump:
            n.accessor.Get(n.start);
            for (int i = 0; i < 3; ++i) n.change[i] = n.cold->end[i] - n.start[i];
            // The straight line is measured; the height of the hops does not count towards the
            // speed.
            distance = glm::length(LoadVector(n.change));
            break;
        case TweenKind::Path: {
            n.accessor.Get(n.start);
            n.cold->lengths.clear();
            Vector3 prev = LoadVector(n.start);
            float total = 0;
            for (const Vector3& p : n.cold->points) {
                total += glm::length(p - prev);
                n.cold->lengths.push_back(total);
                prev = p;
            }
            const Vector3 last =
                n.cold->points.empty() ? LoadVector(n.start) : n.cold->points.back();
            StoreVector(last - LoadVector(n.start), n.change);  // what an incremental loop adds
            distance = total;
            break;
        }
        case TweenKind::Sequence: {
            n.cold->boundaries.clear();
            for (const SequenceItem& it : n.cold->items) {
                n.cold->boundaries.push_back(it.start);
                // ApplyChildren compares against this same sum, so a child is seen as ended
                // exactly at its own boundary.
                if (it.child) n.cold->boundaries.push_back(it.start + it.length);
            }
            std::sort(n.cold->boundaries.begin(), n.cold->boundaries.end());
            n.cold->boundaries.erase(
                std::unique(n.cold->boundaries.begin(), n.cold->boundaries.end()),
                n.cold->boundaries.end());
            // A time below 0 makes the first move cross the boundary at 0 and fire the steps
            // placed there.
            n.cold->timelineTime = -1;
            break;
        }
    }
    if (n.cold->speedBased && n.kind != TweenKind::Sequence) {
        const float rate = n.duration;
        if (rate <= 0) Log::Error("Tween: a speed-based tween needs a rate above 0");
        // A distance of 10 at a rate of 5 becomes 2 seconds. The rate is overwritten, so running
        // this a second time would take the seconds for a rate.
        n.duration = rate > 0 ? distance / rate : 0.0f;
    }
    n.invDuration = n.duration > 0 ? 1.0f / n.duration : 0.0f;
}

void TweenManager::WriteValue(TweenNode& n, int loop, float t) {
    // The time is mirrored before the ease, so a backward loop retraces the forward curve: t =
    // 0.25 in loop 1 is evaluated at 0.75.
    if (n.loopType == LoopType::Yoyo && (loop & 1)) t = 1.0f - t;
    ApplyEased(n, loop, Easing::Evaluate(n.ease, t, n.easeParam));
}

// Writes the value for an eased position, which may lie outside 0..1 with an overshooting ease.
// Incremental loops shift the base by the change of each finished loop: start 2, change 3, loop 2
// and e = 0.5 give 8 + 1.5 = 9.5.
void TweenManager::ApplyEased(TweenNode& n, int loop, float e) {
    const bool incremental = n.loopType == LoopType::Incremental && loop > 0;
    float v[4];
    switch (n.kind) {
        case TweenKind::Value:
            if (n.components == 0) return;
            for (int i = 0; i < n.components; ++i) {
                float base = incremental ? n.start[i] + IncrementOffset(n, i, loop) : n.start[i];
                v[i] = base + n.change[i] * e;
            }
            break;
        case TweenKind::Rotation: {
            const Quaternion a = LoadQuat(n.start), b = LoadQuat(n.cold->end);
            Quaternion q = glm::slerp(a, b, e);
            // The turn from a to b is applied once for each finished loop, so loop 1 begins at b,
            // where loop 0 ended.
            if (incremental) q = Repeat(b * glm::inverse(a), loop) * q;
            TweenValueTraits<Quaternion>::Store(q, v);
            break;
        }
        case TweenKind::Punch: {
            const float f = PunchCurve(e, n.cold->extra[0], n.cold->extra[1]);
            for (int i = 0; i < 3; ++i) v[i] = n.start[i] + n.change[i] * f;
            break;
        }
        case TweenKind::Jump:
            for (int i = 0; i < 3; ++i) {
                float base = incremental ? n.start[i] + IncrementOffset(n, i, loop) : n.start[i];
                v[i] = base + n.change[i] * e;
            }
            // The arc is added after the straight movement and only on y.
            v[1] += JumpArc(e, n.cold->extra[0], n.cold->extra[1]);
            break;
        case TweenKind::Path: {
            Vector3 p = PathPoint(n, e);
            if (incremental) p += LoadVector(n.change) * static_cast<float>(loop);
            StoreVector(p, v);
            break;
        }
        case TweenKind::Sequence:
            return;
    }
    n.accessor.Set(v);
}

// Writes the resting value of a loop from the stored end, without the ease or start + change, so
// rounding cannot leave the property slightly off its end.
void TweenManager::ApplyExact(TweenNode& n, int loop) {
    if (n.kind == TweenKind::Sequence || n.components == 0) return;
    // A yoyo that ends on a backward loop ends where it began.
    if (n.loopType == LoopType::Yoyo && (loop & 1)) {
        n.accessor.Set(n.start);
        return;
    }
    const bool incremental = n.loopType == LoopType::Incremental && loop > 0;
    float v[4];
    switch (n.kind) {
        case TweenKind::Value:
        case TweenKind::Jump:
            for (int i = 0; i < n.components; ++i) {
                // From 2 to 5 over three incremental loops, the last index is 2 and the result is
                // 5 + 2 * 3 = 11.
                v[i] = incremental ? n.cold->end[i] + IncrementOffset(n, i, loop) : n.cold->end[i];
            }
            break;
        case TweenKind::Rotation: {
            Quaternion q = LoadQuat(n.cold->end);
            if (incremental) q = Repeat(q * glm::inverse(LoadQuat(n.start)), loop) * q;
            TweenValueTraits<Quaternion>::Store(q, v);
            break;
        }
        case TweenKind::Punch:
            // The swings have died out by the end, so a punch rests on its start value.
            for (int i = 0; i < 3; ++i) v[i] = n.start[i];
            break;
        case TweenKind::Path: {
            Vector3 p = n.cold->points.empty() ? LoadVector(n.start) : n.cold->points.back();
            if (incremental) p += LoadVector(n.change) * static_cast<float>(loop);
            StoreVector(p, v);
            break;
        }
        case TweenKind::Sequence:
            return;
    }
    n.accessor.Set(v);
}

void TweenManager::Finish(TweenNode& n, int lastLoop) {
    // Must come first: Demote copies the lane's clock into the node and would overwrite the loop
    // and time set below.
    Demote(n);
    ApplyExact(n, lastLoop);
    n.loop = lastLoop;
    n.loopTime = n.duration;
    n.state = TweenState::Completed;
    // The final value and the Completed state are in place before the callback runs.
    Invoke(n, n.cold->onComplete);
    // OnComplete may have restarted or killed it; only a plain completion dies here.
    if (n.state == TweenState::Completed && !n.cold->pendingRestart && n.cold->autoKill)
        KillNode(n);
}

// Puts the value back to the start of loop 0 but keeps the started flag and the start values. A
// tween that has not started has written nothing, so nothing is written for it.
void TweenManager::RewindNode(TweenNode& n) {
    if (n.kind == TweenKind::Sequence) {
        RewindTimeline(n);
    } else if (n.started) {
        WriteValue(n, 0, 0.0f);
    }
    n.loop = 0;
    // Lets the next arrival at the end count as new, so OnComplete can become due again.
    n.cold->childDone = false;
}

// ---- [SECTION] top-level advance --------------------------------------------

void TweenManager::Advance(TweenNode& n, float dt) {
    if (n.delayLeft > 0) {
        n.delayLeft -= dt;
        if (n.delayLeft > 0) return;
        // With 0.1 s of delay left and a step of 0.25 s, the tween plays the remaining 0.15 s in
        // this same step.
        dt = -n.delayLeft;  // what is left of this step after the delay
        n.delayLeft = 0;
    }
    if (!n.started) Startup(n);
    if (n.kind == TweenKind::Sequence) {
        AdvanceSequence(n, dt);
        return;
    }
    const float d = n.duration;
    float lt = n.loopTime + dt;
    if (lt >= d) {
        // A zero duration ends at once, even for an endless tween, and must be caught before the
        // divisions below.
        if (d <= 0) {
            Finish(n, n.loops < 0 ? 0 : n.loops - 1);
            return;
        }
        // One large step may pass several loops. With d = 1 and 3 loops, a time of 2.5 moves on
        // from loop 0 to loop 2 at 0.5, while 3.2 finishes on loop 2.
        const float more = std::floor(lt / d);
        if (n.loops >= 0 && static_cast<float>(n.loop) + more >= static_cast<float>(n.loops)) {
            Finish(n, n.loops - 1);
            return;
        }
        // The limit keeps the conversion to an integer in range after a huge step.
        n.loop += static_cast<int32_t>(std::min(more, 1e6f));
        lt = std::fmod(lt, d);
    }
    n.loopTime = lt;
    WriteValue(n, n.loop, lt * n.invDuration);
}

// ---- [SECTION] sequences ----------------------------------------------------

bool TweenManager::Interrupted(const TweenNode& n) {
    // A restart asked for in a callback waits until the step unwinds, so the rest of the step has
    // to stop. A pending completion does not stop it.
    return n.state == TweenState::Killed || n.state == TweenState::Free || n.cold->pendingRestart;
}

float TweenManager::TimelineAt(const TweenNode& seq, int loop, float x) const {
    if (seq.loopType == LoopType::Yoyo && (loop & 1)) x = 1.0f - x;
    // The ease bends the time of the whole timeline. For a linear 4 s yoyo, x = 0.25 in loop 1
    // gives 3 s.
    return seq.duration * Easing::Evaluate(seq.ease, x, seq.easeParam);
}

void TweenManager::AdvanceSequence(TweenNode& s, float dt) {
    const float d = s.duration;
    const int last = s.loops < 0 ? -1 : s.loops - 1;
    if (d <= 0) {  // only instant steps: play them once and finish
        MoveTimeline(s, 0.0f);
        if (!Interrupted(s)) Finish(s, last < 0 ? 0 : last);
        return;
    }
    float lt = s.loopTime + dt;
    int target = s.loop;
    if (lt >= d) {
        const float more = std::floor(lt / d);
        if (last >= 0 && static_cast<float>(s.loop) + more > static_cast<float>(last)) {
            SeekSequence(s, last, 1.0f);
            if (!Interrupted(s)) Finish(s, last);
            return;
        }
        // Only the target is worked out here; SeekSequence advances the loop itself, so the steps
        // of the loops in between are played. With d = 2, a time of 5 from loop 0 leads to loop 2
        // at x = 0.5.
        target = s.loop + static_cast<int>(std::min(more, 1e6f));
        lt = std::fmod(lt, d);
    }
    s.loopTime = lt;
    SeekSequence(s, target, lt / d);
}

void TweenManager::SeekSequence(TweenNode& s, int loop, float x) {
    if (!s.started) Startup(s);
    // A nested sequence gets here when its parent runs backward. The timeline can only enter a
    // loop from the one before it, so it starts again at loop 0 and works up to the wanted one.
    if (loop < s.loop) {  // back across a loop boundary: replay from the top
        RewindTimeline(s);
        s.loop = 0;
    }
    while (s.loop < loop) {
        // Each loop is played to its own end before the next begins; for a yoyo's backward loop
        // that end is time 0.
        MoveTimeline(s, TimelineAt(s, s.loop, 1.0f));
        if (Interrupted(s)) return;
        ++s.loop;
        BeginLoop(s);
    }
    MoveTimeline(s, TimelineAt(s, loop, x));
}

void TweenManager::BeginLoop(TweenNode& s) {
    // A yoyo turns round where it is; the others start the timeline afresh.
    if (s.loopType != LoopType::Yoyo) RewindTimeline(s);
}

void TweenManager::RewindTimeline(TweenNode& s) {
    // Last step first, so the earliest step's start value is what remains.
    for (size_t k = s.cold->items.size(); k-- > 0;) {
        SequenceItem& it = s.cold->items[k];
        // Steps the timeline has not reached are left alone, since they have written nothing that
        // needs undoing.
        if (it.child && it.lastLocal >= 0 && it.child->state != TweenState::Killed) {
            RewindNode(*it.child);
        }
        it.lastLocal = -1;
        it.completedNow = false;
    }
    s.cold->timelineTime = -1;
}

void TweenManager::MoveTimeline(TweenNode& s, float to) {
    const float from = s.cold->timelineTime;
    const std::vector<float>& b = s.cold->boundaries;
    if (to >= from) {
        // Starts strictly after the last applied time, whose boundary has already fired. With
        // boundaries 0, 1 and 3, a move from -1 to 1.5 stops at 0 and 1, then applies 1.5.
        size_t i = std::upper_bound(b.begin(), b.end(), from) - b.begin();
        for (; i < b.size() && b[i] <= to; ++i) {
            const float t = b[i];
            ApplyChildren(s, t, true);
            // Recorded before callbacks run, so an interrupted move leaves the time that was
            // really applied.
            s.cold->timelineTime = t;
            if (Interrupted(s)) return;
            FireDue(s, t, true);
            if (Interrupted(s)) return;
        }
        ApplyChildren(s, to, true);
        if (Interrupted(s)) return;
        // Timeline callbacks are off because a boundary equal to the target has fired in the loop
        // above; only completions recorded just now are still due.
        FireDue(s, to, false);
    } else {
        // Mirrors the forward walk: the boundary at the current time is skipped, as it fired when
        // the timeline reached it.
        size_t i = std::lower_bound(b.begin(), b.end(), from) - b.begin();
        while (i > 0 && b[i - 1] >= to) {
            const float t = b[--i];
            ApplyChildren(s, t, false);
            s.cold->timelineTime = t;
            if (Interrupted(s)) return;
            FireDue(s, t, true);
            if (Interrupted(s)) return;
        }
        // Backward moves record no completions, so nothing is left to fire after this.
        ApplyChildren(s, to, false);
    }
    if (!Interrupted(s)) s.cold->timelineTime = to;
}

void TweenManager::ApplyChildren(TweenNode& s, float time, bool forward) {
    const size_t count = s.cold->items.size();
    for (size_t k = 0; k < count; ++k) {
        // Backward, later steps are applied first, so where two steps share a property the earlier
        // one has the last word.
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
            // The timeline moved back before a step it had already played, so the step returns to
            // its start.
            local = 0;
        } else {
            local = time - it.start;
        }
        if (local == it.lastLocal) continue;  // unchanged: never fight other tweens
        if (c.target && !Object::Resolve(c.target)) {
            KillNode(c);
        } else {
            const bool fresh = SeekChild(c, local, atEnd);
            it.lastLocal = local;
            // OnComplete waits for FireDue, which runs after all children have their values for
            // this time.
            if (fresh && forward) it.completedNow = true;
        }
        // Either branch above can run game callbacks, through OnKill or a nested sequence, and
        // these may kill or restart this sequence.
        if (Interrupted(s)) return;
    }
}

void TweenManager::FireDue(TweenNode& s, float time, bool callbacks) {
    for (size_t k = 0; k < s.cold->items.size(); ++k) {
        SequenceItem& it = s.cold->items[k];
        if (!it.child) {
            // Exact comparison works because the boundary is a copy of this same start time.
            if (callbacks && it.start == time) Invoke(s, s.cold->callbacks[it.callback]);
        } else if (it.completedNow) {
            // Cleared before the call so one arrival at the end fires once. Nested tweens do not
            // pass through Finish, so they are neither marked Completed nor killed here and can
            // play again in the next loop.
            it.completedNow = false;
            TweenNode& c = *it.child;
            if (c.state != TweenState::Killed) Invoke(c, c.cold->onComplete);
        }
        if (Interrupted(s)) return;
    }
}

// Places a nested tween at a time counted from its step's start, delay included. Returns true only
// on arriving at the end, not while it stays there.
bool TweenManager::SeekChild(TweenNode& c, float local, bool atEnd) {
    const float elapsed = local - c.delay;
    if (!atEnd && elapsed < 0) {  // inside its delay: show the start once it has started
        if (c.started) RewindNode(c);
        c.cold->childDone = false;
        return false;
    }
    // The start is read when the timeline first passes the delay, so a step picks up the value
    // that earlier steps left behind.
    if (!c.started) Startup(c);
    const int loops = std::max(c.loops, 1);
    const float d = c.duration;
    // The caller's end flag decides first, since subtracting the delay can round the elapsed time
    // to just below the full length.
    if (atEnd || d <= 0 || elapsed >= d * static_cast<float>(loops)) {
        if (c.kind == TweenKind::Sequence) {
            SeekSequence(c, loops - 1, 1.0f);
        } else {
            ApplyExact(c, loops - 1);
            c.loop = loops - 1;
        }
        const bool fresh = !c.cold->childDone;
        // Stays set until the tween is moved back inside its range or rewound, so each new pass
        // can report the end again.
        c.cold->childDone = true;
        return fresh;
    }
    c.cold->childDone = false;
    // With a delay of 0.5 and three 2 s loops, a local time of 3.5 gives 3 s elapsed: loop 1 at x
    // = 0.5. The limits keep rounding from producing a loop or position past the end.
    const int loop = std::min(static_cast<int>(elapsed / d), loops - 1);
    const float x = std::min(1.0f, (elapsed - static_cast<float>(loop) * d) / d);
    if (c.kind == TweenKind::Sequence) {
        SeekSequence(c, loop, x);
    } else {
        c.loop = loop;
        WriteValue(c, loop, x);
    }
    return false;
}

}  // namespace engine
