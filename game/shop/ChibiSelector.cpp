/*
 * Builds the character slots from the table and carries a click or purchase through to the
 * pictures, the crowd and the save. Awake restores the price and the saved character; Start then
 * makes the slots and listens to their two events. An unlocked slot's click reaches ChangeUI, and
 * any click reaches SetSelectedSlot, which decides what the buy and ad buttons act on. Both
 * buttons lead to Open, but only the coin path raises the price. selectedChibi is the character in
 * use, while selectedSlot is the last one clicked and may still be locked.
 */
#include "game/shop/ChibiSelector.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/data/Instantiate.h"
#include "engine/tween/TransformTweens.h"
#include "game/audio/SoundDirector.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/services/RewardAction.h"
#include "game/session/GameManager.h"
#include "game/session/SavedProgress.h"
#include "game/shop/ChibiSlot.h"
#include "game/ui/UIManager.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::ChibiSelector)

static_assert(ChibiSelector::kFirstCost == SavedProgress::kFirstCharacterPrice,
              "the save tool checks \"chibiOpen\" against the selector's first price");

namespace {

// An unset button is skipped, so a scene without it still runs.
void ShowButton(const engine::Ref<engine::Button>& button, bool shown) {
    if (engine::Button* b = button.Get()) b->GetGameObject().SetActive(shown);
}

void SetSprite(const engine::Ref<engine::Image>& image, std::shared_ptr<engine::Sprite> sprite) {
    if (engine::Image* img = image.Get()) img->sprite = std::move(sprite);
}

}  // namespace

// Lists only the references set in the scene; index, cost and the two selections are run-time
// state that Awake and clicks fill in.
void ChibiSelector::Fields(engine::FieldVisitor& v) {
    v.Field("chibiTable", chibiTable);
    v.Field("content", content);
    v.Field("chibiSlotPrefab", chibiSlotPrefab);
    v.Field("upgradeImage", upgradeImage);
    v.Field("selectorImage", selectorImage);
    v.Field("illustrationButtonImage", illustrationButtonImage);
    v.Field("selectedBorder", selectedBorder);
    v.Field("OpenButton", OpenButton);
    v.Field("ADButton", ADButton);
    v.Field("costTxt", costTxt);
}

// The menu buttons and the price are set up before the table check, so they are ready even when
// the method leaves early. selectedChibi then stays null and GetIllustration returns nothing.
void ChibiSelector::Awake() {
    WireMenuButtons();
    cost = SavedProgress::CharacterPrice(kFirstCost);
    if (engine::Text* t = costTxt.Get()) t->text = std::to_string(cost);
    if (!chibiTable || chibiTable->ChibiDatas().empty()) {
        engine::Log::Error(
            "ChibiSelector: no character table (or an empty one) in the scene; "
            "the selector lists nothing");
        return;
    }
    // A saved index outside the table is logged by the table and read as 0.
    index = chibiTable->SavedSelectedIndex().value_or(0);
    selectedChibi = &chibiTable->ChibiDatas()[static_cast<size_t>(index)];
    ChangeUI(*selectedChibi);
}

// The UIManager must already exist here, as its buttons are read without a check. The listeners
// hold weak references and look them up at click time, so a click after the target is gone does
// nothing.
void ChibiSelector::WireMenuButtons() {
    // The menu's selector and illustration buttons lead to the UIManager's panels.
    UIManager* ui = UIManager::Instance();
    engine::Ref<UIManager> uiRef(ui);
    auto wire = [](const engine::Ref<engine::Button>& button, std::function<void()> fn) {
        if (engine::Button* b = button.Get()) b->onClick.AddListener(std::move(fn));
    };
    wire(ui->ChibiSelectorButton, [uiRef] {
        if (UIManager* u = uiRef.Get()) u->ActivateChibiSelector();
    });
    wire(ui->ChibiSelectorClose, [uiRef] {
        if (UIManager* u = uiRef.Get()) u->InActivateChibiSelector();
    });
    wire(ui->MoreButton, [uiRef, self = engine::Ref<ChibiSelector>(this)] {
        UIManager* u = uiRef.Get();
        ChibiSelector* live = self.Get();
        if (u && live) u->ShowIllustration(live->GetIllustration());
    });
}

void ChibiSelector::Start() {
    engine::GameObject* prefab = chibiSlotPrefab.Get();
    engine::Transform* parent = content.Get();
    if (chibiTable && (!prefab || !parent))
        engine::Log::Error("ChibiSelector: chibiSlotPrefab and content must be set in the scene");
    if (chibiTable && prefab && parent) {
        engine::Ref<ChibiSelector> self(this);
        for (ChibiData& chibi : chibiTable->ChibiDatas()) {
            engine::GameObject* copy = engine::Instantiate(*prefab, parent);
            if (!copy) break;  // refused and logged by the copy
            auto* slot = copy->GetComponent<ChibiSlot>();
            if (!slot) {
                engine::Log::Error("ChibiSelector: chibiSlotPrefab has no ChibiSlot");
                // Removed so that no dead cell stays in the list; the loop stops because further
                // copies of this prefab would lack the component too.
                engine::Destroy(copy);
                break;
            }
            slot->SetLock(!chibi.isUnlocked);
            slot->SetChibiSlot(chibi);
            slots_.emplace_back(slot);
            slot->OnChibiChanged.AddListener([self](ChibiData& d) {
                if (ChibiSelector* s = self.Get()) s->ChangeUI(d);
            });
            slot->OnChibiSelected.AddListener([self](ChibiSlot& picked) {
                if (ChibiSelector* s = self.Get()) s->SetSelectedSlot(picked);
            });
        }
    }
    if (engine::Button* b = OpenButton.Get())
        b->onClick.AddListener([this] { OpenChibiButtonOnCliked(); });
    if (engine::Button* b = ADButton.Get()) b->onClick.AddListener([this] { ADButtonOnClicked(); });
    ShowPrices();
}

void ChibiSelector::Update() {
    // Coins change on the menu (upgrades, rewards) as well as here; only a
    // change of price or of affordability rewrites the slots, and only while
    // they are on screen.
    engine::Transform* parent = content.Get();
    if (!parent || !parent->GetGameObject().ActiveInHierarchy()) return;
    GameManager* gm = GameManager::Instance();
    // With a cost of 1000, going from 990 to 1010 coins flips this and rewrites the slots once;
    // going on to 1500 changes nothing. A change made while hidden is caught on the first visible
    // frame, because the shown values are still the old ones.
    const bool affordable = gm && gm->Coin >= cost;
    if (cost != shownCost_ || affordable != shownAffordable_) ShowPrices();
}

void ChibiSelector::ShowPrices() {
    GameManager* gm = GameManager::Instance();
    // Recorded even when no slot is locked, or Update would call this again every visible frame.
    shownCost_ = cost;
    shownAffordable_ = gm && gm->Coin >= cost;
    for (const engine::Ref<ChibiSlot>& ref : slots_)
        if (ChibiSlot* slot = ref.Get(); slot && slot->IsLocked())
            slot->ShowPrice(cost, shownAffordable_);
}

// Makes a character the current one on the menus and in the save. The crowd is not touched here,
// so callers that want the runners changed call ChibiManager themselves.
void ChibiSelector::ChangeUI(ChibiData& chibiData) {
    SetSprite(upgradeImage, chibiData.Sprite);
    SetSprite(selectorImage, chibiData.Sprite);
    SetSprite(illustrationButtonImage, chibiData.Illustration);
    selectedChibi = &chibiData;
    SetSprite(UIManager::Instance()->bonusChibiImage, chibiData.Sprite);
    if (!chibiTable) return;
    auto datas = chibiTable->ChibiDatas();
    for (size_t i = 0; i < datas.size(); ++i) {
        // Compared by address, so the argument must be the table's own entry; a copy with equal
        // contents would end in the error below.
        if (&datas[i] != &chibiData) continue;
        index = static_cast<int>(i);
        PlayerPrefs::SetInt(KeyStore::SelectedChibiKey, index);
        return;
    }
    // Saving a position the table does not have would break the next start.
    engine::Log::Error("ChibiSelector: " + chibiData.Name +
                       " is not in the character table; the saved choice stays");
}

std::shared_ptr<engine::Sprite> ChibiSelector::GetIllustration() const {
    return selectedChibi ? selectedChibi->Illustration : nullptr;
}

ChibiSlot* ChibiSelector::LockedSelection() const {
    ChibiSlot* slot = selectedSlot.Get();
    return slot && slot->IsLocked() && slot->GetChibiData() ? slot : nullptr;
}

// The selection is checked before paying because Open returns silently without a slot, and the
// coins would be gone for nothing.
void ChibiSelector::OpenChibiButtonOnCliked() {
    // The buy buttons can be on screen before any slot is picked: nothing to buy then.
    if (!LockedSelection()) {
        engine::Log::Info("ChibiSelector: no locked character is selected; nothing bought");
        return;
    }
    GameManager* gm = GameManager::Instance();
    if (gm->Coin < cost) {
        UIManager::Instance()->ShowNotifyMessage(UIManager::kNotEnoughCoin);
        return;
    }
    // The payment, the character, the selection and the next price in one batch.
    PlayerPrefs::InOneBatch([&] {
        // With 1500 coins and a cost of 1000, the batch leaves 500 coins, unlocks the slot and
        // sets the next price to 1200.
        gm->Coin -= cost;
        PlayerPrefs::SetInt(KeyStore::CoinKey, gm->Coin);
        UIManager::Instance()->MainSceneUIUpdate();
        Open();
        cost = SavedProgress::NextPrice(cost, kCostStep);
        PlayerPrefs::SetInt(KeyStore::ChibiOpenKey, cost);
    });
    if (engine::Text* t = costTxt.Get()) t->text = std::to_string(cost);
}

void ChibiSelector::ADButtonOnClicked() {
    if (!LockedSelection()) {
        engine::Log::Info("ChibiSelector: no locked character is selected; no ad offered");
        return;
    }
    // Open reads selectedSlot when it is called, so the reward goes to the slot selected at that
    // moment. No coins are taken and cost stays the same.
    OfferRewardTo(*this, [](ChibiSelector& s) { s.Open(); });
}

// Shared by the coin and the ad button. The table's flag, the save entry under the character's
// name and the slot's lock all change here, since later clicks read the slot's lock while Start
// reads the table's flag.
void ChibiSelector::Open() {
    ChibiSlot* slot = selectedSlot.Get();
    if (!slot || !slot->GetChibiData()) return;
    ChibiData& chibi = *slot->GetChibiData();
    chibi.isUnlocked = true;
    // The unlock and the selection of it together (ChangeUI saves the index).
    PlayerPrefs::InOneBatch([&] {
        PlayerPrefs::SetBool(chibi.Name, true);
        SoundDirector::PlayCharacterUnlocked();
        slot->SetLock(false);
        ShowButton(OpenButton, false);
        ShowButton(ADButton, false);
        ChangeUI(chibi);
    });
    ChibiManager::Instance()->ChangeRunner(chibi.Sprite, true);
}

void ChibiSelector::SetSelectedSlot(ChibiSlot& chibiSlot) {
    selectedSlot = &chibiSlot;
    if (engine::Image* border = selectedBorder.Get()) {
        engine::Transform& t = border->GetTransform();
        t.SetParent(&chibiSlot.GetTransform(), false);
        t.SetSiblingIndex(0);  // under the slot's picture and labels, a frame around them
        t.SetLocalPosition({0, 0, 0});
        if (auto* rect = border->GetGameObject().GetComponent<engine::RectTransform>())
            rect->anchoredPosition = {0, 0};
        border->GetGameObject().SetActive(true);
    }
    ShowButton(OpenButton, chibiSlot.IsLocked());
    ShowButton(ADButton, chibiSlot.IsLocked());
    // Ends the pulse left from the previous slot. Its kill callback sets the scale back to 1, so
    // pulses do not pile up and the next one starts at full size.
    if (engine::Image* border = selectedBorder.Get()) engine::tween::Kill(&border->GetTransform());
    SetBorderAnimation();
}

void ChibiSelector::SetBorderAnimation() {
    engine::Image* border = selectedBorder.Get();
    if (!border) return;
    engine::Transform* t = &border->GetTransform();
    // The kill may come with the border's own destruction: hold it weakly.
    engine::tween::LocalScale(*t, 1.05f, 0.5f)
        .SetLoops(-1, engine::LoopType::Yoyo)
        .OnKill([ref = engine::Ref<engine::Transform>(t)] {
            if (engine::Transform* live = ref.Get()) live->SetLocalScale({1, 1, 1});
        });
}

}  // namespace game
