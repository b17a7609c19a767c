// How one tween moves through time and writes its values.
#include "engine/tween/TweenPlayback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/tween/SequenceTimeline.h"
#include "engine/tween/TweenControl.h"
#include "engine/tween/TweenLanes.h"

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
    // w is the cosine of half the angle: a quarter turn has w near 0.707, which gives 90 degrees,
    // or 270 for 3 times.
    float angle = 2.0f * std::acos(w);
    float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    // With almost no turn, or a full one, the axis cannot be recovered and the division would blow
    // up; the result is then no rotation.
    if (s < 1e-6f) return Quaternion(1, 0, 0, 0);
    Vector3 axis(n.x / s, n.y / s, n.z / s);
    return glm::angleAxis(angle * static_cast<float>(times), axis);
}

// Swings that start towards the punch, die out linearly, and end on 0.
float PunchCurve(float e, float halfSwings, float elasticity) {
    // With 10 half swings and elasticity 0.5, e = 0.05 gives a first peak of 0.95, and e = 0.15 a
    // swing back of -0.425 (-1 * 0.5 * 0.85).
    float s = std::sin(halfSwings * math::kPi * e);
    if (s < 0) s *= elasticity;
    return s * (1.0f - e);
}

// Height above the straight line for `jumps` parabolic hops over e in [0, 1].
float JumpArc(float e, float height, float jumps) {
    // An ease that overshoots can leave [0, 1]; out there the arc stays flat.
    if (e <= 0.0f || e >= 1.0f) return 0.0f;
    // For 2 jumps of height 3, e = 0.25 is halfway through the first hop (f = 0.5) and gives the
    // full 3; e = 0.5 lands on 0.
    float u = e * jumps;
    float f = u - std::floor(u);
    return height * 4.0f * f * (1.0f - f);
}

float IncrementOffset(const TweenNode& n, int i, int loop) {
    float off = n.change[i] * static_cast<float>(loop);
    // Whole turns do not change the orientation, so dropping them keeps the angles small over many
    // loops: 90 * 5 = 450 becomes 90. fmod keeps the sign, so -450 becomes -90.
    return n.cold->wrapAngles ? std::fmod(off, 360.0f) : off;
}

Vector3 PathPoint(const TweenNode& n, float e) {
    if (n.cold->points.empty()) return LoadVector(n.start);
    const float total = n.cold->lengths.back();
    if (e >= 1.0f || total <= 0.0f) return n.cold->points.back();
    if (e <= 0.0f) return LoadVector(n.start);
    const float d = e * total;
    // Finds the first waypoint at or beyond d. With lengths 3 and 10, e = 0.5 gives d = 5 and i =
    // 1, so the point lies 2/7 of the way along the second segment.
    const size_t i = std::lower_bound(n.cold->lengths.begin(), n.cold->lengths.end(), d) -
                     n.cold->lengths.begin();
    const Vector3 a = i == 0 ? LoadVector(n.start) : n.cold->points[i - 1];
    const float a0 = i == 0 ? 0.0f : n.cold->lengths[i - 1];
    const float seg = n.cold->lengths[i] - a0;
    return seg > 0 ? a + (n.cold->points[i] - a) * ((d - a0) / seg) : n.cold->points[i];
}

}  // namespace

// ---- [SECTION] start-up and values ------------------------------------------

void TweenPlayback::Startup(TweenNode& n) {
    n.started = true;
    float distance = 0;
    switch (n.kind) {
        case TweenKind::Value: {
            // A timer from DelayedCall has no value, and no getter was bound to call.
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
            // q and -q are the same rotation, so the sign is dropped to measure the shorter turn:
            // a dot of 0.5 or -0.5 gives 120 degrees. The cap at 1 keeps rounding from making acos
            // return NaN.
            float dot = std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))));
            distance = 2.0f * std::acos(dot) * math::kRad2Deg;
            break;
        }
        case TweenKind::Punch:
            n.accessor.Get(n.start);
            break;
        case TweenKind::Jump:
            n.accessor.Get(n.start);
            for (int i = 0; i < 3; ++i) n.change[i] = n.cold->end[i] - n.start[i];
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
        case TweenKind::Sequence:
            timeline_.Startup(n);
            break;
    }
    if (n.cold->speedBased && n.kind != TweenKind::Sequence) {
        // Until now duration held units per second: a distance of 10 at rate 5 becomes 2 seconds.
        // A rate of 0 or less leaves 0, which Advance finishes at once.
        const float rate = n.duration;
        if (rate <= 0) Log::Error("Tween: a speed-based tween needs a rate above 0");
        n.duration = rate > 0 ? distance / rate : 0.0f;
    }
    n.invDuration = n.duration > 0 ? 1.0f / n.duration : 0.0f;
}

void TweenPlayback::WriteValue(TweenNode& n, int loop, float t) {
    // Flipped before easing, so the way back retraces the same curve: t = 0.25 on loop 1 is eased
    // as 0.75.
    if (n.loopType == LoopType::Yoyo && (loop & 1)) t = 1.0f - t;
    ApplyEased(n, loop, Easing::Evaluate(n.ease, t, n.easeParam));
}

void TweenPlayback::ApplyEased(TweenNode& n, int loop, float e) {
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
            // b * inverse(a) is the turn one loop makes, so the turns of the earlier loops are
            // added to this one's.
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

// Writes the stored end instead of easing to t = 1, so rounding in start + change cannot leave the
// value slightly off.
void TweenPlayback::ApplyExact(TweenNode& n, int loop) {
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
                // end already includes one loop's change, so loop 2 of a tween from 0 to 10 ends
                // at 10 + 20 = 30.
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

// Leaves loopTime and delayLeft alone; RestartNode resets those itself.
void TweenPlayback::RewindNode(TweenNode& n) {
    if (n.kind == TweenKind::Sequence) {
        timeline_.Rewind(n);
    } else if (n.started) {
        WriteValue(n, 0, 0.0f);
    }
    n.loop = 0;
    n.cold->childDone = false;
}

// ---- [SECTION] the full update ------------------------------------------------

void TweenPlayback::Step(TweenNode& n, float scaledDelta, float unscaledDelta) {
    // A fast node's clock lives in its lane, so it has to come back before the node is read.
    lanes_.Demote(n);
    if (n.state != TweenState::Playing || n.nested) return;
    if (n.target && !Object::Resolve(n.target)) {
        control_.Kill(n);
        return;
    }
    n.locked = true;
    // Restart and complete requests made by callbacks now wait for RunPending below, so the clock
    // is not reset in the middle of Advance.
    n.updating = true;
    Advance(n, n.unscaled ? unscaledDelta : scaledDelta);
    n.updating = false;
    if (n.cold->pendingRestart || n.cold->pendingComplete) control_.RunPending(n);
    if (TweenLanes::Promotable(n)) lanes_.Promote(n);
}

void TweenPlayback::Advance(TweenNode& n, float dt) {
    if (n.delayLeft > 0) {
        // With 0.1 left and a step of 0.25, delayLeft becomes -0.15 and the tween plays the
        // remaining 0.15 now, so no time is lost.
        n.delayLeft -= dt;
        if (n.delayLeft > 0) return;
        dt = -n.delayLeft;  // what is left of this step after the delay
        n.delayLeft = 0;
    }
    if (!n.started) Startup(n);
    if (n.kind == TweenKind::Sequence) {
        timeline_.Advance(n, dt);
        return;
    }
    const float d = n.duration;
    float lt = n.loopTime + dt;
    if (lt >= d) {
        // There is no length to divide by: the tween ends on its last loop at once, and an endless
        // one ends too, as loop 0.
        if (d <= 0) {
            control_.Finish(n, n.loops < 0 ? 0 : n.loops - 1);
            return;
        }
        // Several loops may pass in one step: from loop 0, d = 2, loopTime = 1.5 and dt = 3 give
        // lt = 4.5, so 2 loops end and 0.5 remains. If loops were 2, the tween would finish on
        // loop 1.
        const float more = std::floor(lt / d);
        if (n.loops >= 0 && static_cast<float>(n.loop) + more >= static_cast<float>(n.loops)) {
            control_.Finish(n, n.loops - 1);
            return;
        }
        // The cap keeps the cast in range when a huge step meets a tiny duration.
        n.loop += static_cast<int32_t>(std::min(more, 1e6f));
        lt = std::fmod(lt, d);
    }
    n.loopTime = lt;
    WriteValue(n, n.loop, lt * n.invDuration);
}

}  // namespace engine
