/*
 * Turns a pointer drag into a sideways position, keeping the press state between frames in
 * variables the caller owns.
 */
#include "game/crowd/SwipeSteering.h"

#include "engine/core/Input.h"
#include "game/track/RoadWidth.h"

namespace game {

void SteerBySwipe(engine::Transform& self, float sensitivity, float lower, float upper,
                  engine::Vector3& initialTouchPos, engine::Vector3& initialPlayerPos,
                  bool& isTouching) {
    const engine::Vector2 pointer = engine::Input::PointerPosition();
    if (engine::Input::PointerDown()) {
        initialTouchPos = engine::Vector3(pointer.x, pointer.y, 0);
        initialPlayerPos = self.LocalPosition();
        isTouching = true;
    }
    // A hold whose press was not seen here is ignored, since its start positions would be stale.
    if (engine::Input::PointerHeld() && isTouching) {
        const float width = static_cast<float>(engine::Screen::Width());
        // Travel counts from the press, not the last frame: with sensitivity 2 and width 1000, 250
        // pixels give half of roadWidth.
        float x =
            initialPlayerPos.x + (pointer.x - initialTouchPos.x) * sensitivity / width * roadWidth;
        // Not std::clamp: a crowd wider than the road gives lower > upper.
        if (x < lower)
            x = lower;
        else if (x > upper)
            x = upper;
        const engine::Vector3& p = self.LocalPosition();
        self.SetLocalPosition({x, p.y, p.z});
    }
    if (engine::Input::PointerUp()) isTouching = false;
}

}  // namespace game
