#pragma once
// Spins an object about its z axis forever at `speed` degrees per second.
#include "engine/data/ComponentRegistry.h"

namespace game {

class RotationTweener : public engine::Component {
public:
    STAMPEDE_COMPONENT(RotationTweener)

    float speed = 0;  // degrees per second

    void Start() override { StartRotating(); }
    void Fields(engine::FieldVisitor& visitor) override;

private:
    void StartRotating();
};

}  // namespace game
