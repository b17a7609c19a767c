#pragma once
// Shared wait objects, so routines that wait do not make new ones each time.
#include <functional>
#include <unordered_map>

#include "engine/core/Routine.h"

namespace game {

class YieldInstructionCache {
public:
    static const engine::EndOfFrame WaitForEndOfFrame;
    static const engine::FixedStep WaitForFixedUpdate;
    // One object per distinct duration, kept for the whole process.
    static const engine::Seconds& WaitForSeconds(float seconds);

private:
    // Exact float equality: 0.5 and 0.5000001 are two entries.
    struct FloatComparer {
        bool operator()(float a, float b) const { return a == b; }
        size_t operator()(float f) const { return std::hash<float>{}(f); }
    };
    static std::unordered_map<float, engine::Seconds, FloatComparer, FloatComparer>& TimeInterval();
};

}  // namespace game
