#pragma once
// The row of walls behind the finish line: spread 2.5 apart along the track,
// numbered #20 downwards and coloured around the hue circle, wall 0 red.
// Knocking them down is the crowd units' work (tag "FinishWall").
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderers.h"

namespace game {

class FinishWallManager : public engine::Component {
public:
    STAMPEDE_COMPONENT(FinishWallManager)

    // Parallel lists, entry i for wall i in child order. The per-object colour
    // lives on each wall's renderer, so recolouring one leaves the others.
    std::vector<engine::Ref<engine::GameObject>> walls;
    std::vector<engine::Ref<engine::MeshRenderer>> materials;
    std::vector<engine::Ref<engine::TextMesh>> texts;

    void Awake() override;

    static constexpr float kWallStep = 2.5f;
    static constexpr int kFirstNumber = 20;

private:
    void SetWalls();
};

}  // namespace game
