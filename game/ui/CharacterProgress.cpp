#include "game/ui/CharacterProgress.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/UiTweens.h"
#include "game/audio/SoundDirector.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/services/RewardAction.h"
#include "game/session/GameManager.h"
#include "game/session/SavedProgress.h"
#include "game/session/StageEndSave.h"
#include "game/ui/PanelMotion.h"
#include "game/ui/StagePanels.h"
#include "game/ui/UIManager.h"

namespace game {

using panel::Show;
using panel::ShowAfterGrowing;

namespace {

// The table's characters all cleared: the crowd then names the starter, whom
// the player owns already.
bool NothingLeftToUnlock(const ChibiData* next) {
    return !next || next->isClear;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void CharacterProgress::Open(UIManager& ui) {
    Show(ui.completed_Illustration.Get(), false);
    Show(ui.completed_Chibi.Get(), true);
    GameManager* gm = GameManager::Instance();
    nextChibi = ChibiManager::Instance()->GetStageChibi();
    Bank(ui);
    if (engine::Image* img = ui.newChibiImage.Get()) {
        if (nextChibi) img->sprite = nextChibi->Sprite;
        img->SetFillAmount(fillBefore);
        engine::tween::FillAmount(*img, Fill_, 0.7f).OnComplete([this, &ui] { Reveal(ui); });
    } else {
        Reveal(ui);
    }
    if (engine::Image* img = ui.chibiSilhouette.Get(); img && nextChibi)
        img->sprite = nextChibi->Sprite;
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f%%", static_cast<double>(Fill_) * 100.0);
    if (engine::Text* t = ui.UnLockedText.Get()) t->text = percent;
    if (engine::Text* t = ui.getCoinAmount.Get()) t->text = std::to_string(gm->TempCoin);
    // The stage's coins fly to the counter, which then shows the new total.
    ui.CoinTextUpdate();
    if (RewardAnimation* fx = ui.coinReward.Get(); fx && gm->TempCoin > 0) fx->CountCoins();
}

// The stage's coins and character progress go into the save once per stage end,
// whichever comes first: the stage advancing or the character view opening.
void CharacterProgress::Bank(UIManager& ui) {
    if (takingsBanked) return;
    takingsBanked = true;
    GameManager* gm = GameManager::Instance();
    PlayerPrefs::InOneBatch([&] {
        StageEndSave::WriteCards();
        fillBefore = SavedProgress::FillAmount();
        // With no character left the bar stays where it is: 100 % would offer nothing new.
        Fill_ = NothingLeftToUnlock(ChibiManager::Instance()->GetStageChibi())
                    ? fillBefore
                    : std::min(1.0f, fillBefore + static_cast<float>(gm->WallCount) * 0.015f);
        PlayerPrefs::SetFloat(KeyStore::FillAmountKey, Fill_);
        gm->GetCoin();
    });
}

void CharacterProgress::Reveal(UIManager& ui) {
    if (Fill_ < 1.0f || NothingLeftToUnlock(nextChibi)) {
        if (engine::Button* b = ui.nextLevelButton_Chibi.Get()) b->GetGameObject().SetActive(true);
        return;
    }
    if (engine::GameObject* panel = ui.completedPanel.Get())
        StagePanels::ShowParticleIn(ui, *panel);
    if (engine::Text* t = ui.UnLockedText.Get()) t->text = Upper(nextChibi->Name) + " UNLOCKED!";
    SoundDirector::PlayCharacterUnlocked();
    ChibiData* chibi = nextChibi;
    if (engine::Button* claim = ui.chibiClaimADButton.Get()) {
        claim->onClick.RemoveAllListeners();
        // The reward may land after a reload: it then finds this panel gone.
        claim->onClick.AddListener([&ui, chibi] {
            OfferRewardTo(ui, [chibi](UIManager& live) {
                live.UpdateStageData(*chibi);
                live.ShowWayOnAfterClaim();
            });
        });
        claim->GetGameObject().SetActive(true);
    }
    if (engine::Button* decline = ui.chibiClaimNoThanksButton.Get()) {
        decline->onClick.RemoveAllListeners();
        decline->onClick.AddListener([chibi] {
            PlayerPrefs::InOneBatch([&] {
                PlayerPrefs::SetBool(KeyStore::ChibiClearKey(chibi->Name), true);
                PlayerPrefs::SetFloat(KeyStore::FillAmountKey, 0.0f);
            });
            GameManager::Instance()->ReStart();
        });
        ShowAfterGrowing(decline);
    }
}

// The character is the player's now: a second claim would only play another ad,
// and declining it makes no sense, so the continue button is the one way on.
void CharacterProgress::ShowWayOnAfterClaim(UIManager& ui) {
    if (engine::Button* claim = ui.chibiClaimADButton.Get())
        claim->GetGameObject().SetActive(false);
    if (engine::Button* decline = ui.chibiClaimNoThanksButton.Get()) {
        engine::tween::Kill(&decline->GetTransform());  // its grow-in would show it again
        decline->GetGameObject().SetActive(false);
    }
    if (engine::Button* next = ui.nextLevelButton_Chibi.Get())
        next->GetGameObject().SetActive(true);
}

void CharacterProgress::Claim(UIManager& ui, ChibiData& chibi) {
    // One batch: the selection never points at a character the save lacks,
    // and the bar is never reset without the character it paid for.
    PlayerPrefs::InOneBatch([&] {
        ui.OnChibiClaimed.Raise(chibi);
        ChibiManager::Instance()->ChangeRunner(chibi.Sprite, false);
        chibi.isUnlocked = true;
        PlayerPrefs::SetFloat(KeyStore::FillAmountKey, 0.0f);
        PlayerPrefs::SetBool(chibi.Name, chibi.isUnlocked);
        PlayerPrefs::SetBool(KeyStore::ChibiClearKey(chibi.Name), true);
    });
}

}  // namespace game
