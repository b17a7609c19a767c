#pragma once
// Makes an object pulse in size forever, from its size at its first frame.
#include "engine/data/ComponentRegistry.h"

namespace game {

class PulsingTweener : public engine::Component {
public:
    STAMPEDE_COMPONENT(PulsingTweener)

    float pulsingPower = 1.5f;  // scale factor at the peak
    float Duration = 0.5f;      // seconds from rest size to peak

    void Start() override { StartPulsing(); }
    void Fields(engine::FieldVisitor& visitor) override;

private:
    void StartPulsing();
};

}  // namespace game
