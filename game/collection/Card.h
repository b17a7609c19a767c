#pragma once
// One card picture in one grade. The sprite's asset name is the card's save key.
#include <memory>

#include "engine/data/Sprite.h"

namespace engine {
class FieldVisitor;
}

namespace game {

struct Card {
    std::shared_ptr<engine::Sprite> Sprite;
    bool isUnLocked = false;

    void Fields(engine::FieldVisitor& visitor);
};

}  // namespace game
