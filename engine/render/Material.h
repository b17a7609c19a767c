#pragma once
// A named surface: base colour, optional texture, and for skyboxes two
// gradient colours. Shared between renderers unless a renderer overrides colour.
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

class Material : public Asset {
public:
    Color color = Color::White();
    std::string texture;  // image path relative to the assets folder, or empty
    Color skyTop{0.4f, 0.7f, 1.0f, 1};
    Color skyHorizon{0.9f, 0.95f, 1.0f, 1};
    Color skyBottom{0.6f, 0.8f, 0.6f, 1};
    // As a skybox: far things fade into fogColor (the horizon colour when its
    // alpha is 0) from fogStart to fogEnd world units away; 0 and 0 for none.
    Color fogColor{0, 0, 0, 0};
    float fogStart = 0, fogEnd = 0;
};

}  // namespace engine
