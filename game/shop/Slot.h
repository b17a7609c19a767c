#pragma once
// One cell of the collection book: a stage card in one grade, shown when the
// player owns it, or a lock with an ad button that unlocks it.
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/collection/Card.h"

namespace game {

class Slot : public engine::Component {
public:
    STAMPEDE_COMPONENT(Slot)

    engine::Ref<engine::GameObject> Locked;
    engine::Ref<engine::Button> ADButton;
    engine::Ref<engine::Button> SlotButton;
    engine::Ref<engine::Image> girlImage;
    Card* card = nullptr;  // the card shown now, an entry of the card table; set by the row

    engine::Image* GirlImage() const { return girlImage.Get(); }

    void Start() override;
    void Fields(engine::FieldVisitor& visitor) override;

    // Shows the card as owned and records it in the save.
    void UnLockSlot();
    void LockSlot();
    void SlotOnClicked();
    void ADButtonOnClicked();
};

}  // namespace game
