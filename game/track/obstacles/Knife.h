#pragma once
// A knife that keeps chopping down onto the road, rising with a tilt to -30.
#include "game/track/obstacles/Obstacle.h"

namespace game {

class Knife : public Obstacle {
public:
    STAMPEDE_COMPONENT(Knife)

    void Start() override { ExecuteMovement(); }
    void ExecuteMovement() override { MovementPattern::Stomping_RightSide(*this); }
};

}  // namespace game
