#pragma once
// The road surface of the straight track: a flat strip roadWidth to each side
// of the centre line from `startZ` to `endZ`, made once and handed to the
// object's mesh renderer under `meshName`.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"

namespace game {

class RoadCreator : public engine::Component {
public:
    STAMPEDE_COMPONENT(RoadCreator)

    float startZ = -10;
    float endZ = 300;
    std::string meshName = "road";

    void Awake() override;
    void Fields(engine::FieldVisitor& visitor) override;
};

}  // namespace game
