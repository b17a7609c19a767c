#pragma once
// A row of spikes standing still at a random spot across the road.
#include "game/track/obstacles/Obstacle.h"

namespace game {

class Spine : public Obstacle {
public:
    STAMPEDE_COMPONENT(Spine)

    void Start() override { ExecuteMovement(); }
    void ExecuteMovement() override { MovementPattern::Static(*this); }
};

}  // namespace game
