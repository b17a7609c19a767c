/*
 * Shows the cards page by page by refilling a fixed set of rows. Awake gathers the rows once, and
 * OnEnable needs them to work out the page count and return to the first page. The page buttons
 * move the index within its limits and call UpdateUI, which fills or hides each row.
 */
#include "game/shop/Collection.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "game/session/GameManager.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::Collection)

namespace {

// Rows among the shown descendants, parents before children. Active flags
// are read as set, since the book wakes before its children do.
void CollectShownRows(engine::Transform& t, std::vector<engine::Ref<Slot_CardData>>& out) {
    for (size_t i = 0; i < t.ChildCount(); ++i) {
        engine::GameObject& child = t.GetChild(i)->GetGameObject();
        // A hidden child is skipped together with everything below it.
        if (!child.ActiveSelf()) continue;
        if (auto* row = child.GetComponent<Slot_CardData>()) out.emplace_back(row);
        CollectShownRows(child.GetTransform(), out);
    }
}

}  // namespace

void Collection::Fields(engine::FieldVisitor& v) {
    v.Field("prevButton", prevButton);
    v.Field("NextButton", NextButton);
    v.Field("BackButton", BackButton);
}

// Dividing as double keeps the part page: 10 cards at 4 rows give 2.5, rounded up to 3, where
// integer division would give 2.
int Collection::PageCount(int cards, int rows) {
    if (rows <= 0 || cards <= 0) return 0;
    return static_cast<int>(std::ceil(static_cast<double>(cards) / rows));
}

void Collection::Awake() {
    // Rows are gathered only here. UpdateUI hides rows on a short page, and a later search would
    // miss those.
    slots.clear();
    if (auto* own = GetGameObject().GetComponent<Slot_CardData>()) slots.emplace_back(own);
    CollectShownRows(GetTransform(), slots);
    if (slots.empty()) engine::Log::Error("Collection: the book has no rows; it shows nothing");
    if (engine::Button* b = prevButton.Get()) b->onClick.AddListener([this] { PrePage(); });
    if (engine::Button* b = NextButton.Get()) b->onClick.AddListener([this] { NextPage(); });
    if (engine::Button* b = BackButton.Get())
        b->onClick.AddListener([this] { GetGameObject().SetActive(false); });
}

void Collection::OnEnable() {
    index = 0;
    MaxIndex =
        PageCount(GameManager::Instance()->GetCardDataCount(), static_cast<int>(slots.size()));
    UpdateUI();
}

void Collection::UpdateUI() {
    GameManager* gm = GameManager::Instance();
    const int cards = gm->GetCardDataCount();
    const int rows = static_cast<int>(slots.size());
    for (int r = 0; r < rows; ++r) {
        Slot_CardData* row = slots[static_cast<size_t>(r)].Get();
        if (!row) continue;
        // With 4 rows, row 1 of page 2 shows card 1 + 4 * 2 = 9.
        const int cardIndex = r + rows * index;
        // Without this test GetCardData would clamp the index and repeat the last card in the
        // spare rows.
        if (cardIndex < cards) {
            row->updateUI(cardIndex, gm->GetCardData(cardIndex));
            row->GetGameObject().SetActive(true);
        } else {
            row->GetGameObject().SetActive(false);
        }
    }
}

void Collection::NextPage() {
    // With 3 pages the index stops at 2. With 0 pages the limit is -1, so the index stays at 0.
    if (index >= MaxIndex - 1) return;
    ++index;
    UpdateUI();
}

void Collection::PrePage() {
    if (index <= 0) return;
    --index;
    UpdateUI();
}

}  // namespace game
