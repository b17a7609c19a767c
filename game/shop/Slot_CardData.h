#pragma once
// One row of the collection book: the card of one stage, a cell per grade.
#include <vector>

#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Graphic.h"
#include "game/collection/CardData.h"
#include "game/shop/Slot.h"

namespace game {

class Slot_CardData : public engine::Component {
public:
    STAMPEDE_COMPONENT(Slot_CardData)

    engine::Ref<engine::Text> stageText;
    std::vector<engine::Ref<Slot>> slots;  // in grade order: Low, Middle, High, Premium

    void Fields(engine::FieldVisitor& visitor) override;

    // Shows the card of card index `index` (stage index + 1).
    void updateUI(int index, CardData& cardData);
};

}  // namespace game
