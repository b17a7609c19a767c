#pragma once
// Internal to engine/tween: where every tween and sequence node lives. Nodes
// sit in fixed blocks (their addresses never move), their cold halves in
// parallel blocks, and the slot numbers with their generations come from one
// SlotPool, so a handle is (slot, generation) and goes dead when the slot is
// given back.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/SlotPool.h"
#include "engine/tween/TweenNode.h"

namespace engine {

class TweenPool {
public:
    TweenPool() = default;
    ~TweenPool();
    TweenPool(const TweenPool&) = delete;
    TweenPool& operator=(const TweenPool&) = delete;

    TweenNode& At(uint32_t index) const {
        return blocks_[index >> kBlockBits][index & (kBlockSize - 1)];
    }
    // The node a handle names, or null once it has been killed or its slot reused.
    TweenNode* Resolve(uint32_t index, uint32_t generation) const;
    uint32_t Generation(uint32_t index) const { return slots_.Generation(index); }

    // A node in its never-used state (state Free), its slot taken.
    TweenNode& Acquire();
    // Clears the node (a sequence's steps with it) and gives its slot back:
    // every handle to it is dead from here.
    void Release(TweenNode& n);

    // Room for `count` nodes in all: their blocks and slots are made now,
    // so nodes up to that many come without the heap.
    void Reserve(size_t count);

    // Nodes ever made; stays flat once the game is warm.
    size_t Size() const { return slots_.Size(); }
    // Nodes in use now (nested ones included).
    size_t LiveCount() const { return slots_.LiveCount(); }

private:
    void AddBlock();

    static constexpr uint32_t kBlockBits = 8;
    static constexpr uint32_t kBlockSize = 1u << kBlockBits;

    std::vector<std::unique_ptr<TweenNode[]>> blocks_;
    std::vector<std::unique_ptr<TweenCold[]>> coldBlocks_;
    SlotPool slots_;  // a node's memory lives in blocks_ at its slot
};

}  // namespace engine
