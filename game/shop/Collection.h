#pragma once
// The card collection book: pages of rows, one row per stage card. Every
// opening starts again on the first page.
#include <vector>

#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "game/shop/Slot_CardData.h"

namespace game {

class Collection : public engine::Component {
public:
    STAMPEDE_COMPONENT(Collection)

    engine::Ref<engine::Button> prevButton;
    engine::Ref<engine::Button> NextButton;
    engine::Ref<engine::Button> BackButton;
    std::vector<engine::Ref<Slot_CardData>> slots;  // the rows of a page, found when created
    int index = 0;                                  // current page
    int MaxIndex = 0;                               // number of pages

    void Awake() override;
    void OnEnable() override;
    void Fields(engine::FieldVisitor& visitor) override;

    void NextPage();
    void PrePage();
    void UpdateUI();

    // Pages for `cards` cards at `rows` rows a page; 0 without rows.
    static int PageCount(int cards, int rows);
};

}  // namespace game
