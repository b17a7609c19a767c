/*
 * Shifts only the jump pad, once, at Start and without the shared motions; with no ramp set it
 * logs an error and moves nothing.
 */
#include "game/track/obstacles/CactusWithJumpPad.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/track/RoadWidth.h"

namespace game {

void CactusWithJumpPad::Start() {
    engine::Transform* pad = ramp.Get();
    if (!pad) {
        engine::Log::Error("CactusWithJumpPad '" + GetGameObject().Name() + "' has no ramp");
        return;
    }
    // With roadWidth 5 the pad lands anywhere from 3.5 below to 3.5 above its placed x.
    const float shift = engine::Random::Range(-kRampShift * roadWidth, kRampShift * roadWidth);
    pad->SetPosition(pad->Position() + engine::Vector3(shift, 0, 0));
}

void CactusWithJumpPad::Fields(engine::FieldVisitor& visitor) {
    Obstacle::Fields(visitor);
    visitor.Field("ramp", ramp);
}

STAMPEDE_REGISTER_COMPONENT(CactusWithJumpPad)

}  // namespace game
