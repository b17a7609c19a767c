#include "game/crowd/RunnerController.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Input.h"
#include "engine/core/Transform.h"
#include "game/track/RoadWidth.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::RunnerController)

void RunnerController::Fields(engine::FieldVisitor& v) {
    v.Field("countText", countText);
    v.Field("swipeSensitivity", swipeSensitivity);
}

void RunnerController::Update() {
    engine::Transform& self = GetTransform();
    const engine::Vector2 pointer = engine::Input::PointerPosition();
    if (engine::Input::PointerDown()) {
        initialTouchPos = engine::Vector3(pointer.x, pointer.y, 0);
        initialPlayerPos = self.LocalPosition();
        isTouching = true;
    }
    if (engine::Input::PointerHeld() && isTouching) {
        const float width = static_cast<float>(engine::Screen::Width());
        float x = initialPlayerPos.x +
                  (pointer.x - initialTouchPos.x) * swipeSensitivity / width * roadWidth;
        x = std::clamp(x, -roadWidth, roadWidth);
        const engine::Vector3& p = self.LocalPosition();
        self.SetLocalPosition({x, p.y, p.z});
    }
    if (engine::Input::PointerUp()) isTouching = false;
}

}  // namespace game
