#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"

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

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() {
    // Nodes own callables that may hold resources; drop them without running anything.
    for (uint32_t i = 0; i < pool_.Size(); ++i) ClearNode(At(i));
}

TweenManager& TweenManager::Default() {
    // Never destroyed: objects torn down by static destructors may still kill tweens.
    static TweenManager* manager = new TweenManager();
    return *manager;
}

TweenNode* TweenManager::Resolve(uint32_t index, uint32_t generation) const {
    if (!pool_.Alive(index, generation)) return nullptr;
    TweenNode& n = At(index);
    if (n.state == TweenState::Free || n.state == TweenState::Killed) return nullptr;
    return &n;
}

TweenNode& TweenManager::Allocate(TweenKind kind) {
    const uint32_t index = pool_.Acquire().index;
    if (index >= blocks_.size() * kBlockSize) {  // a new slot past the last block
        blocks_.push_back(std::make_unique<TweenNode[]>(kBlockSize));
        coldBlocks_.push_back(std::make_unique<TweenCold[]>(kBlockSize));
        // Room for a short sequence in every slot, now rather than when a slot
        // first holds one: a warm pool then builds sequences without the heap.
        for (uint32_t i = 0; i < kBlockSize; ++i) {
            coldBlocks_.back()[i].items.reserve(4);
            coldBlocks_.back()[i].boundaries.reserve(8);
        }
    }
    if (At(index).cold == nullptr) {
        At(index).index = index;
        At(index).cold = &coldBlocks_[index >> kBlockBits][index & (kBlockSize - 1)];
    }
    TweenNode& n = At(index);
    n.kind = kind;
    n.state = TweenState::Playing;
    n.ease = kind == TweenKind::Sequence ? Ease::Linear : defaultEase_;
    n.easeParam = Easing::DefaultParam(n.ease);
    n.lane = static_cast<uint32_t>(TopLevelCount());
    if (updating_) {
        joining_.push_back(index);  // the lanes stay where they are until the walk ends
    } else {
        active_.emplace_back();
        activeInfo_.emplace_back().node = index;
    }
    return n;
}

void TweenManager::Release(TweenNode& n) {
    if (n.kind == TweenKind::Sequence) {
        for (SequenceItem& item : n.cold->items) {
            if (item.child) Release(*item.child);
        }
    }
    ClearNode(n);
    pool_.Release(n.index);  // handles die here too when it was released alive (Reset)
}

void TweenManager::Compact() {
    size_t kept = 0;
    for (size_t k = 0; k < active_.size(); ++k) {
        TweenNode& n = At(activeInfo_[k].node);
        if (n.state == TweenState::Free || n.cold->parent)
            continue;  // nested: the sequence drives it
        if (n.state == TweenState::Killed) {
            Release(n);
            continue;
        }
        n.lane = static_cast<uint32_t>(kept);
        active_[kept] = active_[k];
        activeInfo_[kept++] = activeInfo_[k];
    }
    active_.resize(kept);
    activeInfo_.resize(kept);
    dirty_ = false;
}

size_t TweenManager::ActiveCount() const {
    size_t live = 0;
    for (size_t k = 0; k < TopLevelCount(); ++k) {
        const TweenNode& n = TopLevel(k);
        if (!n.cold->parent && n.state != TweenState::Free && n.state != TweenState::Killed) ++live;
    }
    return live;
}

Sequence TweenManager::NewSequence() {
    TweenNode& n = Allocate(TweenKind::Sequence);
    return MakeHandle<Sequence>(n);
}

int TweenManager::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    const ObjectId id = target->Id();
    int affected = 0;
    // By index up to the current end: tweens started by OnKill handlers are left alone.
    const size_t count = TopLevelCount();
    for (size_t k = 0; k < count; ++k) {
        TweenNode& n = TopLevel(k);
        if (n.cold->parent || n.target != id) continue;
        if (n.state == TweenState::Free || n.state == TweenState::Killed) continue;
        ++affected;
        if (complete) CompleteNode(n);
        KillNode(n);
    }
    return affected;
}

int TweenManager::Pause(const Object* target) {
    if (!target) return 0;
    const ObjectId id = target->Id();
    int affected = 0;
    for (size_t k = 0; k < TopLevelCount(); ++k) {
        TweenNode& n = TopLevel(k);
        if (!n.cold->parent && n.target == id && n.state == TweenState::Playing) {
            Demote(n);
            n.state = TweenState::Paused;
            ++affected;
        }
    }
    return affected;
}

int TweenManager::Play(const Object* target) {
    if (!target) return 0;
    const ObjectId id = target->Id();
    int affected = 0;
    for (size_t k = 0; k < TopLevelCount(); ++k) {
        TweenNode& n = TopLevel(k);
        if (!n.cold->parent && n.target == id && n.state == TweenState::Paused) {
            n.state = TweenState::Playing;
            ++affected;
        }
    }
    return affected;
}

int TweenManager::KillAll() {
    int affected = 0;
    // By index: OnKill handlers may start new tweens, which are left alone.
    const size_t count = TopLevelCount();
    for (size_t k = 0; k < count; ++k) {
        TweenNode& n = TopLevel(k);
        if (n.cold->parent || n.state == TweenState::Free || n.state == TweenState::Killed)
            continue;
        KillNode(n);
        ++affected;
    }
    return affected;
}

void TweenManager::Reset() {
    assert(!updating_ && "TweenManager::Reset called from inside a tween callback");
    for (const TweenLaneInfo& l : activeInfo_) {
        TweenNode& n = At(l.node);
        if (!n.cold->parent && n.state != TweenState::Free) Release(n);
    }
    active_.clear();
    activeInfo_.clear();
    joining_.clear();
    dirty_ = false;
    defaultEase_ = Ease::OutQuad;
}

}  // namespace engine
