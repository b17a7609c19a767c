#pragma once
// The sideways drag both the crowd and the lone runner follow.
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace game {

// On a press, remembers where the finger and the object were; while the press
// is held, sets the object's local x from the finger's travel (a full-width
// swipe moves `sensitivity` × roadWidth), kept within [lower, upper].
void SteerBySwipe(engine::Transform& self, float sensitivity, float lower, float upper,
                  engine::Vector3& initialTouchPos, engine::Vector3& initialPlayerPos,
                  bool& isTouching);

}  // namespace game
