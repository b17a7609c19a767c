/*
 * Hands a card's two fields to a visitor by name.
 */
#include "game/collection/Card.h"

#include "engine/core/FieldVisitor.h"

namespace game {

void Card::Fields(engine::FieldVisitor& v) {
    v.Field("Sprite", Sprite);
    v.Field("isUnLocked", isUnLocked);
}

}  // namespace game
