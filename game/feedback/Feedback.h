#pragma once
// What the game shows in answer to each event of a run: sparks, a floating
// number, the crowd's squash, the coin counter. Game code calls one of these
// at the moment of the event; each is safe to call without a scene (tests
// that build only part of one) and costs no allocation.
#include "engine/core/Math.h"

namespace game {

class Gate;

namespace feedback {

// The crowd took a gate: `before` units became `after`.
void GateTaken(const Gate& gate, int before, int after);
void UnitLost(engine::Vector3 at);
void CoinPicked(engine::Vector3 at);
void WallFell(engine::Vector3 at, engine::Color color);
// A unit jumped off the ramp (it counts towards the clear target).
void UnitReachedRamp();
void GradeUp(engine::Vector3 at);
void StageClear(engine::Vector3 at);

}  // namespace feedback
}  // namespace game
