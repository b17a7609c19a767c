#pragma once
// Internal to engine/tween: the list of top-level tweens and sequences, one
// lane each in creation order (TweenNode.h), and the frame loop's common
// case: started plain value tweens played straight from their lanes, alike
// neighbours in one run with the ease chosen once.
//
// A lane's tween is "promoted" after a full update: from then its clock and
// loop count live in the lane until Demote hands them back to the node, which
// every control call, option change and the end of its last loop do first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/tween/TweenNode.h"
#include "engine/tween/TweenPool.h"

namespace engine {

class TweenPlayback;

class TweenLanes {
public:
    explicit TweenLanes(TweenPool& pool) : pool_(pool) {}

    // A new top-level node's lane, at the end of the list. During a walk it
    // waits outside the list and joins it when the walk ends, so lanes never
    // move while the loop, or game code it calls, holds them.
    void Add(TweenNode& n);

    // Room for `count` lanes in all, waiting ones included.
    void Reserve(size_t count) {
        lanes_.reserve(count);
        info_.reserve(count);
        joining_.reserve(count);
    }

    // Top-level nodes, those waiting to join included.
    size_t Count() const { return info_.size() + joining_.size(); }
    TweenNode& TopLevel(size_t k) const {
        return pool_.At(k < info_.size() ? info_[k].node : joining_[k - info_.size()]);
    }
    // Live top-level nodes (killed ones leave at the end of the next walk).
    size_t LiveCount() const;

    static bool Promotable(const TweenNode& n);
    void Promote(TweenNode& n);
    void Demote(TweenNode& n) {
        if (!n.fast) return;
        TweenLane& l = lanes_[n.lane];
        n.loopTime = l.loopTime;
        n.loop = info_[n.lane].loop;
        l.key.mode = LaneMode::Full;
        n.fast = false;
        ++demotions_;
    }
    int LoopOf(const TweenNode& n) const { return n.fast ? info_[n.lane].loop : n.loop; }

    // One frame: plays the lanes that need nothing more, hands every other
    // node to `full` (TweenPlayback::Step), then lets the waiting lanes join
    // and drops the dead ones.
    void Update(float scaledDelta, float unscaledDelta, TweenPlayback& full);
    bool Walking() const { return walking_; }

    // Something in the list died or was nested: the list is compacted after the walk.
    void MarkDirty() { dirty_ = true; }
    // Releases every top-level node without a callback and empties the list.
    void ReleaseAll();

private:
    size_t PlayLanes(size_t k, size_t end, float scaledDelta, float unscaledDelta);
    template <Ease E, LaneMode M>
    size_t PlayRun(size_t k, size_t end, float dt);
    template <Ease E>
    size_t PlaySetters(size_t k, size_t end, float dt);
    // One lane alone, for a lane unlike its neighbour; false (nothing done)
    // when it needs the full update.
    bool PlayLane(size_t k, float scaledDelta, float unscaledDelta);
    // Lane k past the end of its loop at `time`: starts the next loop and
    // writes its value; false (nothing done) when the tween ends here.
    bool WrapLane(size_t k, float time);
    void WriteLane(size_t k, float eased);
    // Whether lane k + 1 can join a run that starts at lane k.
    bool SameRun(size_t k) const {
        const TweenLane& a = lanes_[k];
        const TweenLane& b = lanes_[k + 1];
        return a.key.Bits() == b.key.Bits() &&
               (a.key.mode != LaneMode::Setter || a.setRun == b.setRun);
    }
    void Compact();

    TweenPool& pool_;
    // Index for index: what every running plain tween reads each frame, and the rest.
    std::vector<TweenLane> lanes_;
    std::vector<TweenLaneInfo> info_;
    std::vector<uint32_t> joining_;  // nodes made during the walk, after the lanes in order
    uint32_t demotions_ = 0;         // lanes handed back to the full update, ever
    bool walking_ = false;
    bool dirty_ = false;
};

}  // namespace engine
