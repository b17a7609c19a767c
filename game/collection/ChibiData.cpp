/*
 * Builds a character record and names its fields to a visitor.
 */
#include "game/collection/ChibiData.h"

#include "engine/core/FieldVisitor.h"

namespace game {

// Takes its arguments by value and moves them in; both flags keep their default of false.
ChibiData::ChibiData(std::string name, std::shared_ptr<engine::Sprite> sprite,
                     std::shared_ptr<engine::Sprite> illustration)
    : Name(std::move(name)), Sprite(std::move(sprite)), Illustration(std::move(illustration)) {}

void ChibiData::Fields(engine::FieldVisitor& v) {
    v.Field("Name", Name);
    v.Field("Sprite", Sprite);
    v.Field("Illustration", Illustration);
    v.Field("isUnlocked", isUnlocked);
    v.Field("isClear", isClear);
}

}  // namespace game
