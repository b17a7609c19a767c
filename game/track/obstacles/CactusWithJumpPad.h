#pragma once
// A cactus with its jump pad: on the first frame only the pad shifts sideways
// (up to 0.7 x roadWidth); the cactus stays where it was placed.
#include "engine/core/Transform.h"
#include "game/track/obstacles/Obstacle.h"

namespace game {

class CactusWithJumpPad : public Obstacle {
public:
    STAMPEDE_COMPONENT(CactusWithJumpPad)

    engine::Ref<engine::Transform> ramp;  // the jump pad

    void Start() override;
    // Nothing calls it on this kind; kept for the common interface.
    void ExecuteMovement() override { MovementPattern::Static(*this); }
    void Fields(engine::FieldVisitor& visitor) override;

    static constexpr float kRampShift = 0.7f;  // of roadWidth
};

}  // namespace game
