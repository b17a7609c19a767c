#include "game/formations/tweeners/RotationTweener.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"
#include "engine/tween/TransformTweens.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::RotationTweener)

void RotationTweener::Fields(engine::FieldVisitor& v) {
    v.Field("speed", speed);
}

void RotationTweener::StartRotating() {
    // Speed-based: the duration argument is read as degrees per second.
    engine::tween::Rotate(GetTransform(), {0, 0, 360}, speed, engine::RotateMode::FullAngle)
        .SetSpeedBased()
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Incremental);
}

}  // namespace game
