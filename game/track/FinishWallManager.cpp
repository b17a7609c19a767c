/*
 * Collects the child walls once, then spaces, numbers and colours them by their index.
 */
#include "game/track/FinishWallManager.h"

#include <string>

#include "engine/core/Math.h"

namespace game {

void FinishWallManager::Awake() {
    walls.clear();
    materials.clear();
    texts.clear();
    for (engine::Transform* child : GetTransform().Children()) {
        engine::GameObject& wall = child->GetGameObject();
        // Each child adds one entry to all three lists, even when it has no renderer or label, so
        // that index i means the same wall in each.
        walls.emplace_back(&wall);
        materials.emplace_back(wall.GetComponent<engine::MeshRenderer>());
        texts.emplace_back(wall.GetComponentInChildren<engine::TextMesh>(true));
    }
    SetWalls();
}

void FinishWallManager::SetWalls() {
    const size_t count = walls.size();
    for (size_t i = 0; i < count; ++i) {
        engine::GameObject* wall = walls[i].Get();
        if (!wall) continue;
        engine::Transform& t = wall->GetTransform();
        // The step is added to the wall's placed position: wall 3 moves 7.5 further along z.
        t.SetPosition(t.Position() + engine::Vector3(0, 0, kWallStep * static_cast<float>(i)));
        if (engine::TextMesh* label = texts[i].Get())
            label->text = "#" + std::to_string(kFirstNumber - static_cast<int>(i));
        if (engine::MeshRenderer* renderer = materials[i].Get()) {
            // Dividing by the count keeps the hue below 1, which would be red again; of 20 walls,
            // wall 5 gets 0.25.
            const float hue = static_cast<float>(i) / static_cast<float>(count);
            renderer->color = engine::math::HSVToRGB(hue, 1.0f, 1.0f);
        }
    }
}

STAMPEDE_REGISTER_COMPONENT(FinishWallManager)

}  // namespace game
