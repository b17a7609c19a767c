#pragma once
// The entry scene's one job: load "Game" behind the loading overlay.
#include "engine/data/ComponentRegistry.h"

namespace game {

class SceneLoader : public engine::Component {
public:
    STAMPEDE_COMPONENT(SceneLoader)

    void Start() override;

    static constexpr const char* kFirstScene = "Game";
};

}  // namespace game
