#pragma once
// Sideways steering of one object by the pointer, inside the road. Stands
// alone: it knows nothing of the crowd, the run flags or connectivity.
#include "engine/core/Math.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderers.h"

namespace game {

class RunnerController : public engine::Component {
public:
    STAMPEDE_COMPONENT(RunnerController)

    engine::Ref<engine::TextMesh> countText;  // kept for the scene; nothing writes it
    float swipeSensitivity = 2.0f;
    engine::Vector3 initialTouchPos{0, 0, 0};
    engine::Vector3 initialPlayerPos{0, 0, 0};
    bool isTouching = false;

    void Update() override;
    void Fields(engine::FieldVisitor& visitor) override;
};

}  // namespace game
