/*
 * Plays an endless yoyo on the local scale. The peak is the scale at the start times pulsingPower:
 * from 2 at power 1.5 it swings between 2 and 3, there and back in twice Duration.
 */
#include "game/formations/tweeners/PulsingTweener.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"
#include "engine/tween/TransformTweens.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::PulsingTweener)

void PulsingTweener::Fields(engine::FieldVisitor& v) {
    v.Field("pulsingPower", pulsingPower);
    v.Field("Duration", Duration);
}

void PulsingTweener::StartPulsing() {
    engine::Transform& t = GetTransform();
    engine::tween::LocalScale(t, t.LocalScale() * pulsingPower, Duration)
        .SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo);
}

}  // namespace game
