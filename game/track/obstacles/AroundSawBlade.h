#pragma once
// A blade on an arm that circles its placed spot across the whole road.
#include "game/track/obstacles/Obstacle.h"

namespace game {

class AroundSawBlade : public Obstacle {
public:
    STAMPEDE_COMPONENT(AroundSawBlade)

    void Start() override { ExecuteMovement(); }
    void ExecuteMovement() override { MovementPattern::MoveAround(*this); }
};

}  // namespace game
