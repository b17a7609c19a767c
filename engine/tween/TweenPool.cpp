#include "engine/tween/TweenPool.h"

namespace engine {

namespace {

// Back to the state of a never-used node; keeps index, generation and the
// capacity of its vectors so reuse does not allocate.
void ClearNode(TweenNode& n) {
    n.kind = TweenKind::Value;
    n.state = TweenState::Free;
    n.ease = Ease::OutQuad;
    n.loopType = LoopType::Restart;
    n.components = 0;
    n.started = false;
    n.unscaled = false;
    n.updating = false;
    n.fast = false;
    n.nested = false;
    n.loops = 1;
    n.loop = 0;
    n.duration = 0;
    n.invDuration = 0;
    n.delay = 0;
    n.delayLeft = 0;
    n.loopTime = 0;
    n.easeParam = Easing::kBackOvershoot;
    n.target = {};
    for (int i = 0; i < 4; ++i) n.start[i] = n.change[i] = n.cold->end[i] = n.cold->extra[i] = 0;
    n.accessor.Reset();
    n.direct = nullptr;
    n.cold->speedBased = false;
    n.cold->autoKill = true;
    n.locked = false;
    n.cold->pendingRestart = false;
    n.cold->pendingComplete = false;
    n.cold->childDone = false;
    n.cold->wrapAngles = false;
    n.cold->callbackDepth = 0;
    n.cold->parent = nullptr;
    n.cold->onComplete.Reset();
    n.cold->onKill.Reset();
    n.cold->points.clear();
    n.cold->lengths.clear();
    n.cold->items.clear();
    n.cold->callbacks.clear();
    n.cold->boundaries.clear();
    n.cold->timelineTime = -1;
    n.cold->lastStart = 0;
}

}  // namespace

TweenPool::~TweenPool() {
    // Nodes own callables that may hold resources; drop them without running anything.
    for (uint32_t i = 0; i < slots_.Size(); ++i) ClearNode(At(i));
}

TweenNode* TweenPool::Resolve(uint32_t index, uint32_t generation) const {
    if (!slots_.Alive(index, generation)) return nullptr;
    TweenNode& n = At(index);
    if (n.state == TweenState::Free || n.state == TweenState::Killed) return nullptr;
    return &n;
}

void TweenPool::AddBlock() {
    blocks_.push_back(std::make_unique<TweenNode[]>(kBlockSize));
    coldBlocks_.push_back(std::make_unique<TweenCold[]>(kBlockSize));
    // Room for a short sequence in every slot, now rather than when a slot
    // first holds one: a warm pool then builds sequences without the heap.
    for (uint32_t i = 0; i < kBlockSize; ++i) {
        coldBlocks_.back()[i].items.reserve(4);
        coldBlocks_.back()[i].boundaries.reserve(8);
    }
}

void TweenPool::Reserve(size_t count) {
    slots_.Reserve(count);
    const size_t blocks = (count + kBlockSize - 1) / kBlockSize;
    blocks_.reserve(blocks);
    coldBlocks_.reserve(blocks);
    while (blocks_.size() < blocks) AddBlock();
}

TweenNode& TweenPool::Acquire() {
    const uint32_t index = slots_.Acquire().index;
    if (index >= blocks_.size() * kBlockSize) AddBlock();  // a new slot past the last block
    TweenNode& n = At(index);
    if (n.cold == nullptr) {
        n.index = index;
        n.cold = &coldBlocks_[index >> kBlockBits][index & (kBlockSize - 1)];
    }
    return n;
}

void TweenPool::Release(TweenNode& n) {
    if (n.kind == TweenKind::Sequence) {
        for (SequenceItem& item : n.cold->items) {
            if (item.child) Release(*item.child);
        }
    }
    ClearNode(n);
    slots_.Release(n.index);  // handles die here too when it was released alive (Reset)
}

}  // namespace engine
