#pragma once
// Draws the player to one control and keeps every other press away: four
// blocking panels (the object's children) are laid around the control like
// the blades of a pinwheel, leaving a hole exactly over it.
#include <vector>

#include "engine/data/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"

namespace game {

class attentionToTarget : public engine::Component {
public:
    STAMPEDE_COMPONENT(attentionToTarget)

    std::vector<engine::Ref<engine::RectTransform>> RaycastBlockers;

    void Awake() override;
    // Moves the hole over the target; panels are laid out afresh each call.
    void setRaycastBlockerToTarget(engine::RectTransform& targetRect);
};

}  // namespace game
