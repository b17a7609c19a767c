#pragma once
// A picture standing in the world, always facing the camera (units, enemies,
// coins, the stage card). Drawn cut-out, so thousands need no sorting.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/data/Sprite.h"
#include "engine/render/RenderList.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    float height = 1.0f;  // world units, before the transform's scale; width follows the picture
    bool flipX = false;
    // A soft round shadow on the ground under it, this share of its width across (0: none).
    float shadowSize = 0.0f;

    void OnEnable() override { RenderList<SpriteRenderer>::Add(this, renderSlot_); }
    void OnDisable() override { RenderList<SpriteRenderer>::Remove(renderSlot_); }
    const char* TypeName() const override { return "SpriteRenderer"; }
    void Fields(FieldVisitor& v) override {
        v.Field("sprite", sprite);
        v.Field("color", color);
        v.Field("height", height);
        v.Field("flipX", flipX);
        v.Field("shadowSize", shadowSize);
    }

    int32_t renderSlot_ = -1;
};

// Texture coordinates of a sprite inside its image (reads the image header once).
Vector4 SpriteUv(const Sprite& sprite);
// The sprite's width over its height.
float SpriteAspect(const Sprite& sprite);

}  // namespace engine
