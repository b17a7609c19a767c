#pragma once
// The gates of one gate element: on its first frame one of them, drawn at
// random, becomes the multiplying gate, then every gate draws its value.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"

namespace game {

class Gate;

class GateManager : public engine::Component {
public:
    STAMPEDE_COMPONENT(GateManager)

    std::vector<engine::Ref<Gate>> gateList;

    void Start() override;
    void Fields(engine::FieldVisitor& visitor) override;
};

}  // namespace game
