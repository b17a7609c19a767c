#pragma once
// A picture by stable name: the file stem of a PNG under assets/sprites/.
// Names are unique across all sprite folders because saved progress keys on
// them. The image is not decoded here; the renderer does that.
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

class Sprite : public Asset {
public:
    std::string imagePath;      // full path of the PNG file
    PixelRect rect;             // part of the image, in pixels (the whole image by default)
    Vector2 pivot{0.5f, 0.5f};  // 0..1 within the rect
};

}  // namespace engine
