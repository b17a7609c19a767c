#pragma once
// A hammer that keeps slamming down onto the road, rising with a tilt to +30.
#include "game/track/obstacles/Obstacle.h"

namespace game {

class Hammer : public Obstacle {
public:
    STAMPEDE_COMPONENT(Hammer)

    void Start() override { ExecuteMovement(); }
    void ExecuteMovement() override { MovementPattern::Stomping_LeftSide(*this); }
};

}  // namespace game
