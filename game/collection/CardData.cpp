/*
 * Looks up a card's sprite by grade, answering null outside the list: with four cards, grades 0 to
 * 3 are valid.
 */
#include "game/collection/CardData.h"

#include "engine/core/FieldVisitor.h"

namespace game {

std::shared_ptr<engine::Sprite> CardData::GetCardSprite(CardGrade cardGrade) const {
    auto i = static_cast<size_t>(cardGrade);
    if (static_cast<int>(cardGrade) < 0 || i >= Grades.size()) return nullptr;
    return Grades[i].Sprite;
}

void CardData::Fields(engine::FieldVisitor& v) {
    v.Field("Grades", Grades);
}

}  // namespace game
