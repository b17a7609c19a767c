#pragma once
// The card of one stage: one Card per CardGrade, in grade order.
#include <memory>
#include <vector>

#include "game/collection/Card.h"
#include "game/collection/CardGrade.h"

namespace game {

struct CardData {
    std::vector<Card> Grades;

    // Null when the record has no card at that grade (tables loaded from
    // files always have all four).
    std::shared_ptr<engine::Sprite> GetCardSprite(CardGrade cardGrade) const;

    void Fields(engine::FieldVisitor& visitor);
};

}  // namespace game
