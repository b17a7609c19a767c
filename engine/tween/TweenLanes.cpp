// The frame loop. Its common case: running plain value tweens played from
// their lanes, in runs of neighbours that share an ease and a way of writing,
// so the ease is chosen once per run instead of once per tween.
#include "engine/tween/TweenLanes.h"

#include <cassert>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/tween/TweenPlayback.h"

namespace engine {

namespace {

constexpr size_t kEaseCount = static_cast<size_t>(Ease::Flash) + 1;
constexpr size_t kModeCount = static_cast<size_t>(LaneMode::Vector) + 1;

// One to four floats at eased progress e, in place or through the accessor.
inline void WriteVector(TweenNode& n, float e) {
    float v[4];
    for (int i = 0; i < 4; ++i) v[i] = n.start[i] + n.change[i] * e;  // unused are 0
    if (float* out = n.direct) {
        for (int i = 0; i < n.components; ++i) out[i] = v[i];
    } else {
        n.accessor.Set(v);
    }
}

}  // namespace

bool TweenLanes::Promotable(const TweenNode& n) {
    return n.state == TweenState::Playing && n.kind == TweenKind::Value && n.components > 0 &&
           n.started && n.delayLeft <= 0 && !n.nested && n.loopType != LoopType::Incremental;
}

void TweenLanes::Promote(TweenNode& n) {
    TweenLane& l = lanes_[n.lane];
    TweenLaneInfo& info = info_[n.lane];
    n.fast = true;
    l.loopTime = n.loopTime;
    l.duration = n.duration;
    l.invDuration = n.invDuration;
    l.start = n.start[0];
    l.change = n.change[0];
    info.easeParam = n.easeParam;
    info.target = n.target;
    info.loop = n.loop;
    info.loops = n.loops;
    // An ease outside the table plays as Linear, which is what Evaluate does with it.
    l.key.ease = static_cast<size_t>(n.ease) < kEaseCount ? n.ease : Ease::Linear;
    l.key.flags = 0;
    if (n.unscaled) l.key.flags |= LaneKey::kUnscaled;
    if (n.loopType == LoopType::Yoyo) l.key.flags |= LaneKey::kYoyo;
    if (n.loopType == LoopType::Yoyo && (n.loop & 1)) l.key.flags |= LaneKey::kReverse;
    if (n.target) l.key.flags |= LaneKey::kTargeted;
    if (n.components == 1 && n.direct) {
        l.key.mode = LaneMode::Field;
        l.field = n.direct;
    } else if (const TweenAccessor::SetterCopy copy = n.accessor.CopySetter(info.setter);
               n.components == 1 && copy.run) {
        l.key.mode = LaneMode::Setter;
        l.setRun = copy.run;
        info.setOne = copy.one;
    } else {
        l.key.mode = LaneMode::Vector;
        l.vector = &n;
    }
}

// Only these curves read their parameter; the others never load it.
template <Ease E>
constexpr bool kEaseParam = E == Ease::InBack || E == Ease::OutBack || E == Ease::Flash;

template <Ease E, LaneMode M>
size_t TweenLanes::PlayRun(size_t k, size_t end, float dt) {
    if constexpr (M == LaneMode::Full) {
        return k;
    } else if constexpr (M == LaneMode::Setter) {
        return PlaySetters<E>(k, end, dt);
    } else {
        // The lanes do not move during an Update (new tweens wait in joining_).
        TweenLane* const lanes = lanes_.data();
        const TweenLaneInfo* const info = info_.data();
        const LaneKey first = lanes[k].key;
        const uint32_t key = first.Bits();
        const bool reverse = first.flags & LaneKey::kReverse;
        const bool targeted = first.flags & LaneKey::kTargeted;
        for (; k < end; ++k) {
            TweenLane& l = lanes[k];
            if (l.key.Bits() != key) break;
            const float lt = l.loopTime + dt;
            // A destroyed target and the tween's end take the full update.
            if (targeted && !Object::Resolve(info[k].target)) break;
            if (!(lt < l.duration)) {
                if (!WrapLane(k, lt)) break;
                continue;
            }
            l.loopTime = lt;
            float t = lt * l.invDuration;
            if (reverse) t = 1.0f - t;
            const float e = Easing::Evaluate(E, t, kEaseParam<E> ? info[k].easeParam : 0.0f);
            if constexpr (M == LaneMode::Field) {
                *l.field = l.start + l.change * e;
            } else {
                WriteVector(*l.vector, e);
            }
        }
        return k;
    }
}

// Setter lanes: the values of a chunk of lanes are worked out first (nothing
// there has side effects), then one call sets them in order. A setter is game
// code; if it changes any tween, the call stops after it and the rest of the
// chunk is worked out again, so the result is the same as one lane at a time.
template <Ease E>
size_t TweenLanes::PlaySetters(size_t k, size_t end, float dt) {
    constexpr size_t kChunk = 64;
    TweenLane* const lanes = lanes_.data();
    const TweenLaneInfo* const info = info_.data();
    const LaneKey first = lanes[k].key;
    const uint32_t key = first.Bits();
    const TweenAccessor::SetRunFn run = lanes[k].setRun;
    const bool reverse = first.flags & LaneKey::kReverse;
    const bool targeted = first.flags & LaneKey::kTargeted;
    float times[kChunk];
    float values[kChunk];
    while (k < end) {
        const size_t limit = std::min(end - k, kChunk);
        size_t count = 0;
        for (; count < limit; ++count) {
            const TweenLane& l = lanes[k + count];
            if (l.key.Bits() != key || l.setRun != run) break;
            const float lt = l.loopTime + dt;
            if (!(lt < l.duration)) break;
            float t = lt * l.invDuration;
            if (reverse) t = 1.0f - t;
            const float p = kEaseParam<E> ? info[k + count].easeParam : 0.0f;
            times[count] = lt;
            values[count] = l.start + l.change * Easing::Evaluate(E, t, p);
        }
        if (count == 0) {
            // Lane k is another run's, at the end of its loop, or has lost its target.
            const TweenLane& l = lanes[k];
            if (l.key.Bits() != key || l.setRun != run) return k;
            if (targeted && !Object::Resolve(info[k].target)) return k;
            if (!WrapLane(k, l.loopTime + dt)) return k;
            ++k;
            continue;
        }
        if (targeted) {
            // Each target is checked just before its own setter runs.
            for (size_t i = 0; i < count; ++i) {
                if (!Object::Resolve(info[k].target)) return k;
                const uint32_t epoch = demotions_;
                run({info[k].setter, 0, &lanes[k].loopTime, 0, &times[i], &values[i], 1,
                     &demotions_});
                ++k;
                if (demotions_ != epoch) return k;
            }
        } else {
            const size_t done = run({info[k].setter, sizeof(TweenLaneInfo), &lanes[k].loopTime,
                                     sizeof(TweenLane), times, values, count, &demotions_});
            k += done;
            if (done < count) return k;
        }
        if (count < limit) return k;
    }
    return k;
}

[[gnu::always_inline]] inline void TweenLanes::WriteLane(size_t k, float e) {
    TweenLane& l = lanes_[k];
    switch (l.key.mode) {
        case LaneMode::Field:
            *l.field = l.start + l.change * e;
            break;
        case LaneMode::Setter: {
            const TweenLaneInfo& info = info_[k];
            info.setOne(info.setter, l.start + l.change * e);
            break;
        }
        case LaneMode::Vector:
            WriteVector(*l.vector, e);
            break;
        case LaneMode::Full:
            break;
    }
}

bool TweenLanes::WrapLane(size_t k, float time) {
    TweenLane& l = lanes_[k];
    TweenLaneInfo& info = info_[k];
    // The same steps as Advance, on the lane's copies.
    const float d = l.duration;
    if (d <= 0) return false;
    const float more = std::floor(time / d);
    if (info.loops >= 0 && static_cast<float>(info.loop) + more >= static_cast<float>(info.loops))
        return false;
    info.loop += static_cast<int32_t>(std::min(more, 1e6f));
    time = std::fmod(time, d);
    const bool reverse = (l.key.flags & LaneKey::kYoyo) && (info.loop & 1);
    l.key.flags = static_cast<uint8_t>(reverse ? l.key.flags | LaneKey::kReverse
                                               : l.key.flags & ~LaneKey::kReverse);
    l.loopTime = time;
    float t = time * l.invDuration;
    if (reverse) t = 1.0f - t;
    WriteLane(k, Easing::Evaluate(l.key.ease, t, info.easeParam));
    return true;
}

[[gnu::always_inline]] inline bool TweenLanes::PlayLane(size_t k, float scaledDelta,
                                                        float unscaledDelta) {
    TweenLane& l = lanes_[k];
    const LaneKey key = l.key;
    const TweenLaneInfo& info = info_[k];
    const float lt = l.loopTime + ((key.flags & LaneKey::kUnscaled) ? unscaledDelta : scaledDelta);
    if ((key.flags & LaneKey::kTargeted) && !Object::Resolve(info.target)) return false;
    if (!(lt < l.duration)) return WrapLane(k, lt);
    l.loopTime = lt;
    float t = lt * l.invDuration;
    if (key.flags & LaneKey::kReverse) t = 1.0f - t;
    const bool param =
        key.ease == Ease::InBack || key.ease == Ease::OutBack || key.ease == Ease::Flash;
    WriteLane(k, Easing::Evaluate(key.ease, t, param ? info.easeParam : 0.0f));
    return true;
}

size_t TweenLanes::PlayLanes(size_t k, size_t end, float scaledDelta, float unscaledDelta) {
    // One loop per ease and mode, picked by table.
    using Run = size_t (TweenLanes::*)(size_t, size_t, float);
    static constexpr auto kMake = []<size_t... I>(std::index_sequence<I...>) {
        return std::array<Run, sizeof...(I)>{
            &TweenLanes::PlayRun<static_cast<Ease>(I % kEaseCount),
                                 static_cast<LaneMode>(I / kEaseCount)>...};
    };
    static constexpr auto kRuns = kMake(std::make_index_sequence<kEaseCount * kModeCount>{});
    const LaneKey key = lanes_[k].key;
    const size_t slot = static_cast<size_t>(key.mode) * kEaseCount + static_cast<size_t>(key.ease);
    return (this->*kRuns[slot])(k, end,
                                (key.flags & LaneKey::kUnscaled) ? unscaledDelta : scaledDelta);
}

void TweenLanes::Update(float scaledDelta, float unscaledDelta, TweenPlayback& full) {
    assert(!walking_ && "TweenManager::Update called from inside a tween callback");
    walking_ = true;
    // Tweens made by callbacks during this walk join the list and start next frame.
    const size_t count = lanes_.size();
    size_t k = 0;
    while (k < count) {
        // A lane not Full belongs to a playing, top-level, started plain value
        // tween, the common case: alike neighbours play as a run, others alone.
        if (lanes_[k].key.mode != LaneMode::Full) {
            if (k + 1 < count && SameRun(k)) {
                const size_t next = PlayLanes(k, count, scaledDelta, unscaledDelta);
                if (next != k) {
                    k = next;
                    continue;
                }
            } else if (PlayLane(k, scaledDelta, unscaledDelta)) {
                ++k;
                continue;
            }
        }
        // Everything else, and a lane at its last loop's end or with its target gone.
        full.Step(pool_.At(info_[k++].node), scaledDelta, unscaledDelta);
    }
    walking_ = false;
    for (uint32_t index : joining_) {
        lanes_.emplace_back();
        info_.emplace_back().node = index;
    }
    joining_.clear();
    if (dirty_) Compact();
}

void TweenLanes::Add(TweenNode& n) {
    n.lane = static_cast<uint32_t>(Count());
    if (walking_) {
        joining_.push_back(n.index);
    } else {
        lanes_.emplace_back();
        info_.emplace_back().node = n.index;
    }
}

size_t TweenLanes::LiveCount() const {
    size_t live = 0;
    for (size_t k = 0; k < Count(); ++k) {
        const TweenNode& n = TopLevel(k);
        if (!n.cold->parent && n.state != TweenState::Free && n.state != TweenState::Killed) ++live;
    }
    return live;
}

void TweenLanes::Compact() {
    size_t kept = 0;
    for (size_t k = 0; k < lanes_.size(); ++k) {
        TweenNode& n = pool_.At(info_[k].node);
        if (n.state == TweenState::Free || n.cold->parent)
            continue;  // nested: the sequence drives it
        if (n.state == TweenState::Killed) {
            pool_.Release(n);
            continue;
        }
        n.lane = static_cast<uint32_t>(kept);
        lanes_[kept] = lanes_[k];
        info_[kept++] = info_[k];
    }
    lanes_.resize(kept);
    info_.resize(kept);
    dirty_ = false;
}

void TweenLanes::ReleaseAll() {
    for (const TweenLaneInfo& l : info_) {
        TweenNode& n = pool_.At(l.node);
        if (!n.cold->parent && n.state != TweenState::Free) pool_.Release(n);
    }
    lanes_.clear();
    info_.clear();
    joining_.clear();
    dirty_ = false;
}

}  // namespace engine
