/*
 * Passes this object's transform and its own press state to SteerBySwipe every frame, with limits
 * of one roadWidth either side of local x zero.
 */
#include "game/crowd/RunnerController.h"

#include "engine/core/FieldVisitor.h"
#include "game/crowd/SwipeSteering.h"
#include "game/track/RoadWidth.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::RunnerController)

void RunnerController::Fields(engine::FieldVisitor& v) {
    v.Field("countText", countText);
    v.Field("swipeSensitivity", swipeSensitivity);
}

void RunnerController::Update() {
    SteerBySwipe(GetTransform(), swipeSensitivity, -roadWidth, roadWidth, initialTouchPos,
                 initialPlayerPos, isTouching);
}

}  // namespace game
