#pragma once
// The current and the average frame rate, in two labels, every frame. The
// scene keeps it off; `--fps` turns it on.
#include <cstdint>

#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Graphic.h"

namespace game {

class FPSText : public engine::Component {
public:
    STAMPEDE_COMPONENT(FPSText)

    engine::Ref<engine::Text> fpsText;
    engine::Ref<engine::Text> avgFpsText;
    float deltaTime = 0;  // smoothed frame time
    float fpsSum = 0;
    std::int32_t frameCount = 0;

    void Update() override;
    void Fields(engine::FieldVisitor& visitor) override;

    // Whether scenes show it (the executable's --fps sets it before the first scene).
    static inline bool enabledByCommandLine = false;
    void Awake() override;
};

}  // namespace game
