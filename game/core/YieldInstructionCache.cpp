/*
 * Hands out wait objects from shared storage: two constants, and a map from duration to Seconds
 * that fills as new durations are asked for.
 */
#include "game/core/YieldInstructionCache.h"

namespace game {

const engine::EndOfFrame YieldInstructionCache::WaitForEndOfFrame{};
const engine::FixedStep YieldInstructionCache::WaitForFixedUpdate{};

std::unordered_map<float, engine::Seconds, YieldInstructionCache::FloatComparer,
                   YieldInstructionCache::FloatComparer>&
YieldInstructionCache::TimeInterval() {
    static auto* map =
        new std::unordered_map<float, engine::Seconds, FloatComparer, FloatComparer>();
    return *map;
}

const engine::Seconds& YieldInstructionCache::WaitForSeconds(float seconds) {
    auto& map = TimeInterval();
    auto it = map.find(seconds);
    if (it != map.end()) return it->second;
    // Adding entries may rehash the map but does not move its elements, so references returned
    // earlier stay valid.
    return map.emplace(seconds, engine::Seconds(seconds)).first->second;
}

}  // namespace game
