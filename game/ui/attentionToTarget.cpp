/*
 * Fits the object's own rectangle to a target, then pushes its child panels against the four
 * edges. Awake gathers the panels once, and each later call places them from the size just taken
 * over. As children they move with the object, so their positions are relative to it.
 */
#include "game/ui/attentionToTarget.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::attentionToTarget)

namespace {
// Panel i runs along one side of the hole and past one corner.
const engine::Vector2 kDirections[4] = {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
}  // namespace

// Children without a RectTransform are skipped. A panel's place in the list decides which side of
// the hole it covers.
void attentionToTarget::Awake() {
    for (engine::Transform* child : GetTransform().Children())
        if (auto* rt = child->GetGameObject().GetComponent<engine::RectTransform>())
            RaycastBlockers.emplace_back(rt);
    if (RaycastBlockers.size() != 4)
        engine::Log::Error("attentionToTarget: expects four blocking panels, found " +
                           std::to_string(RaycastBlockers.size()) + "; only four are laid out");
}

void attentionToTarget::setRaycastBlockerToTarget(engine::RectTransform& targetRect) {
    auto* self = GetComponent<engine::RectTransform>();
    if (!self) {
        engine::Log::Error("attentionToTarget: needs a RectTransform on its own object");
        return;
    }
    // The screen overlay has no camera: canvas units are the common frame.
    const engine::Rect target = targetRect.CanvasRect();
    self->sizeDelta = target.Size();
    self->GetTransform().SetLocalScale(targetRect.GetTransform().LocalScale());
    // Adds the gap between the target's centre and this pivot, so a repeated call for an unmoved
    // target shifts nothing.
    self->anchoredPosition += target.Center() - self->PivotPosition();

    const engine::Vector2 hole = self->sizeDelta;
    for (size_t i = 0; i < RaycastBlockers.size() && i < 4; ++i) {
        engine::RectTransform* panel = RaycastBlockers[i].Get();
        if (!panel) continue;
        panel->anchoredPosition = {0, 0};
        const engine::Vector2 size = panel->Size();
        const engine::Vector2 d = kDirections[i];
        const engine::Vector2 e = kDirections[(i + 3) % 4];
        // With a 200 by 100 hole and a 1000 by 1000 panel 0, this gives (-400, 550). Around its
        // centre the panel spans x -900 to 100 and y 50 to 1050: above the hole, flush with its
        // right edge.
        panel->anchoredPosition = {d.x * size.x + d.y * hole.x, e.x * size.y + e.y * hole.y};
    }
}

}  // namespace game
