/*
 * Fills one row of the book from a stage's cards, pairing grade g with cell g. Cells keep a
 * pointer into `cardData.Grades`, so that list must stay in place while they use it.
 */
#include "game/shop/Slot_CardData.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::Slot_CardData)

void Slot_CardData::Fields(engine::FieldVisitor& v) {
    v.Field("stageText", stageText);
    v.Field("slots", slots);
}

void Slot_CardData::updateUI(int index, CardData& cardData) {
    if (engine::Text* t = stageText.Get()) t->text = "Stage " + std::to_string(index + 1);
    for (size_t g = 0; g < cardData.Grades.size(); ++g) {
        Slot* cell = g < slots.size() ? slots[g].Get() : nullptr;
        if (!cell) {
            // An authoring fault of the row; the grades it has room for still show.
            engine::Log::Error("Slot_CardData: " + GetGameObject().Name() +
                               " has no cell for grade " + std::to_string(g));
            continue;
        }
        Card& card = cardData.Grades[g];
        if (engine::Image* img = cell->GirlImage()) img->sprite = card.Sprite;
        // Must come before the look is chosen: UnLockSlot saves under this card's sprite name and
        // would otherwise use the card the cell held before.
        cell->card = &card;
        if (card.isUnLocked)
            cell->UnLockSlot();
        else
            cell->LockSlot();
    }
}

}  // namespace game
