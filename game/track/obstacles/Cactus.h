#pragma once
// A cactus standing still at a random spot across the road.
#include "game/track/obstacles/Obstacle.h"

namespace game {

class Cactus : public Obstacle {
public:
    STAMPEDE_COMPONENT(Cactus)

    void Start() override { ExecuteMovement(); }
    void ExecuteMovement() override { MovementPattern::Static(*this); }
};

}  // namespace game
