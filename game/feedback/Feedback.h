#pragma once
// What the game shows in answer to each event of a run: sparks, a floating
// number, the crowd's squash, the coin counter. Game code calls one of these
// at the moment of the event; each is safe to call without a scene (tests
// that build only part of one) and costs no allocation.
#include <string_view>

#include "engine/core/Math.h"

namespace game::feedback {

// What the run's overlay shows of the events; the overlay of the game scene
// registers itself while it lives. Without one only the sparks play.
class Hud {
public:
    virtual ~Hud() = default;
    virtual void FloatNumber(std::string_view text, engine::Vector3 at, engine::Color color) = 0;
    virtual void Squash() = 0;
    virtual void CoinsChanged() = 0;
    virtual void UnitAtRamp() = 0;
};
void SetHud(Hud* hud);  // null when it goes

// The crowd (standing at `crowdAt`) took a gate: `before` units became `after`.
void GateTaken(bool multiply, std::string_view caption, int before, int after,
               engine::Vector3 crowdAt);
void UnitLost(engine::Vector3 at);
void CoinPicked(engine::Vector3 at);
void WallFell(engine::Vector3 at, engine::Color color);
// A unit jumped off the ramp (it counts towards the clear target).
void UnitReachedRamp();
void GradeUp(engine::Vector3 at);
void StageClear(engine::Vector3 at);

}  // namespace game::feedback
