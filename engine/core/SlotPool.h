#pragma once
// Reusable slot numbers with a generation each. A handle is (slot,
// generation); once the slot is given back its generation moves on, so every
// handle to it reads as dead, even after the slot is handed out again.
//
// The pool keeps only the numbers: each owner stores its own data indexed by
// slot, in whatever layout its hot loop wants (one array, parallel arrays,
// fixed blocks). A live slot's generation is odd and a free one's even, so a
// default handle (generation 0) is never alive. Freed slots are reused last
// out, first in, which keeps reuse deterministic. Not thread-safe.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct SlotId {
    uint32_t index = 0;
    uint32_t generation = 0;
    constexpr bool operator==(const SlotId&) const = default;
};

class SlotPool {
public:
    // The first `reserved` slots are never handed out (slot 0 as a null handle).
    explicit SlotPool(uint32_t reserved = 0) : generations_(reserved, 0) {}

    // A free slot, or a new one at Size() - 1: the owner then grows its storage.
    SlotId Acquire() {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(generations_.size());
            generations_.push_back(0);
            // Room on the free list for every slot now: Release (reached from
            // destructors) never allocates, so it cannot throw when memory is gone.
            // Grown by doubling: a reserve to the exact size would reallocate for
            // every new slot, which is most of a burst of new objects.
            if (free_.capacity() < generations_.size())
                free_.reserve(std::max(generations_.size(), 2 * free_.capacity()));
        }
        ++live_;
        return {index, ++generations_[index]};
    }

    // Room for `count` slots in all, so slots up to that many come without
    // growing the pool's lists.
    void Reserve(size_t count) {
        if (generations_.capacity() < count) generations_.reserve(count);
        if (free_.capacity() < count) free_.reserve(count);
    }

    // Gives the slot back; every handle to it is dead from now on.
    void Release(uint32_t index) {
        assert(index < generations_.size() && IsLive(index) &&
               "slot released twice or never taken");
        if (index >= generations_.size() || !IsLive(index)) return;
        ++generations_[index];
        free_.push_back(index);
        --live_;
    }

    bool Alive(uint32_t index, uint32_t generation) const {
        return index < generations_.size() && generations_[index] == generation &&
               (generation & 1u);
    }
    bool Alive(SlotId id) const { return Alive(id.index, id.generation); }
    bool IsLive(uint32_t index) const { return generations_[index] & 1u; }
    uint32_t Generation(uint32_t index) const { return generations_[index]; }
    SlotId IdOf(uint32_t index) const { return {index, generations_[index]}; }

    // Slots ever made, reserved ones included.
    uint32_t Size() const { return static_cast<uint32_t>(generations_.size()); }
    size_t LiveCount() const { return live_; }

private:
    std::vector<uint32_t> generations_;
    std::vector<uint32_t> free_;
    size_t live_ = 0;
};

}  // namespace engine
