#pragma once
// Internal to engine/tween: one pooled tween or sequence. Game code holds
// Tween/Sequence handles and never sees this type.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/InlineFunction.h"
#include "engine/tween/TweenAccessor.h"
#include "engine/tween/TweenSettings.h"

namespace engine {

using TweenCallback = InlineFunction<void(), 48>;

enum class TweenKind : uint8_t { Value, Rotation, Punch, Jump, Path, Sequence };
enum class TweenState : uint8_t { Free, Playing, Paused, Completed, Killed };

struct TweenNode;
struct TweenCold;

// One step of a sequence's timeline: a nested tween, or a callback.
struct SequenceItem {
    TweenNode* child = nullptr;  // null for a callback
    uint32_t callback = 0;       // index into TweenNode::callbacks
    float start = 0;             // seconds from the sequence's start
    float length = 0;            // the child's delay plus all its loops
    float lastLocal = -1;        // child time last applied; -1: untouched in this loop
    bool completedNow = false;   // reached its end; its OnComplete is due
};

struct TweenNode {
    // [Hot] read every frame by the update loop.
    TweenKind kind = TweenKind::Value;
    TweenState state = TweenState::Free;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    uint8_t components = 0;  // floats in start/change for Value tweens
    bool started = false;    // start values have been read
    bool unscaled = false;
    bool updating = false;  // inside its own update or callbacks: defer restart/complete
    bool fast = false;      // its lane drives it and holds its clock (TweenLanes::Promote);
                            // Demote ends that before anything reads or changes it
    bool nested = false;    // owned by a sequence (parent is set)
    bool locked = false;    // has been updated or nested: no more sequence edits
    int32_t loops = 1;      // -1: endless
    int32_t loop = 0;       // index of the loop being played
    float duration = 0;     // one loop, in seconds (a rate until start when speed-based)
    float invDuration = 0;
    float delay = 0;
    float delayLeft = 0;
    float loopTime = 0;  // seconds into the current loop
    float easeParam = Easing::kBackOvershoot;
    ObjectId target;
    float start[4] = {};
    float change[4] = {};
    float* direct = nullptr;  // a plain field written in place (no setter call)
    TweenAccessor accessor;

    uint32_t index = 0;         // its slot in TweenPool, which keeps the generation
    uint32_t lane = 0;          // its lane in TweenLanes while top-level
    TweenCold* cold = nullptr;  // never null once allocated; same slot index
};

// How the frame loop drives a top-level node's lane.
enum class LaneMode : uint8_t {
    Full,    // the whole update (delays, loop ends, callbacks, sequences, special kinds)
    Field,   // one float written in place
    Setter,  // one float through a copy of the setter kept beside the lane
    Vector,  // one to four floats from the node, through its accessor or in place
};

// What neighbouring lanes must share to be played by one loop with the ease
// and the write chosen once.
struct LaneKey {
    static constexpr uint8_t kUnscaled = 1;
    static constexpr uint8_t kReverse = 2;   // a yoyo's backward loop
    static constexpr uint8_t kTargeted = 4;  // has a target to check before each write
    static constexpr uint8_t kYoyo = 8;

    Ease ease = Ease::Linear;
    LaneMode mode = LaneMode::Full;
    uint8_t flags = 0;
    uint8_t unused = 0;
    uint32_t Bits() const {  // memcpy: the web toolchain's library has no std::bit_cast
        uint32_t bits;
        std::memcpy(&bits, this, sizeof bits);
        return bits;
    }
};
static_assert(sizeof(LaneKey) == sizeof(uint32_t));

// TweenLanes keeps one lane per top-level node, in creation order, in two
// parallel arrays: TweenLane holds what every running plain value tween reads
// each frame, TweenLaneInfo the rest, so the loop streams 32 bytes per tween
// and leaves the node alone, even when a loop ends and the next begins. While
// the mode is not Full, the lane's loopTime and loop are the tween's; the
// rest are copies of the node.
struct TweenLane {
    float loopTime = 0;
    float duration = 0;
    float invDuration = 0;
    float start = 0;  // Field and Setter
    float change = 0;
    LaneKey key;
    union {
        float* field;                    // Field
        TweenAccessor::SetRunFn setRun;  // Setter: plays the copies in TweenLaneInfo::setter
        TweenNode* vector;               // Vector
    };

    TweenLane() : field(nullptr) {}
};
static_assert(sizeof(TweenLane) <= 32, "keep the lane small: the frame loop streams it");

struct TweenLaneInfo {
    uint32_t node = 0;  // its index in the pool
    float easeParam = 0;
    ObjectId target;
    alignas(void*) unsigned char setter[TweenAccessor::kSetterCopy];
    TweenAccessor::SetOneFn setOne = nullptr;  // calls `setter` for a lane played alone
    int32_t loop = 0;                          // the node's, while the lane drives it
    int32_t loops = 1;
};

// The rest of a node: read at start-up, completion, by special kinds and by
// sequences. Kept apart so the frame loop walks only the hot part.
struct TweenCold {
    float end[4] = {};
    float extra[4] = {};  // punch: vibrato, elasticity; jump: height, count
    bool speedBased = false;
    bool autoKill = true;
    bool pendingRestart = false;
    bool pendingComplete = false;
    bool childDone = false;       // nested: reached its end in the current pass
    bool wrapAngles = false;      // full-angle rotation: keep incremental offsets below 360
    uint8_t callbackDepth = 0;    // >0 while one of its callbacks runs
    TweenNode* parent = nullptr;  // the sequence that owns it
    TweenCallback onComplete;
    TweenCallback onKill;

    // Path: the waypoints after the start point, and cumulative lengths from it.
    std::vector<Vector3> points;
    std::vector<float> lengths;

    // Sequence.
    std::vector<SequenceItem> items;
    std::vector<TweenCallback> callbacks;
    std::vector<float> boundaries;  // sorted unique times where something starts or ends
    float timelineTime = -1;        // sequence time last applied; -1: before the loop began
    float lastStart = 0;            // where Join places its tween
};

}  // namespace engine
