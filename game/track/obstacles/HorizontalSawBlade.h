#pragma once
// A spinning blade that sweeps between its placed x and the right road edge.
#include "game/track/obstacles/Obstacle.h"

namespace game {

class HorizontalSawBlade : public Obstacle {
public:
    STAMPEDE_COMPONENT(HorizontalSawBlade)

    void Start() override { ExecuteMovement(); }
    void ExecuteMovement() override { MovementPattern::MoveHorizontal(*this); }
};

}  // namespace game
