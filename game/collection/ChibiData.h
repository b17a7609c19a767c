#pragma once
// One playable character of the character table.
#include <memory>
#include <string>

#include "engine/data/Sprite.h"

namespace engine {
class FieldVisitor;
}

namespace game {

struct ChibiData {
    std::string Name;  // display name, and the character's save key
    std::shared_ptr<engine::Sprite> Sprite;
    std::shared_ptr<engine::Sprite> Illustration;
    bool isUnlocked = false;
    bool isClear = false;  // done as the unlock target (claimed or declined)

    ChibiData() = default;
    ChibiData(std::string name, std::shared_ptr<engine::Sprite> sprite,
              std::shared_ptr<engine::Sprite> illustration);

    void Fields(engine::FieldVisitor& visitor);
};

}  // namespace game
