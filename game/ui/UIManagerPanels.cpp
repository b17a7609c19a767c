// The stage-end character progress, the bonus offer at the start of every
// third stage and the premium-card offer when the grading stops at High.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/UiTweens.h"
#include "game/audio/SoundDirector.h"
#include "game/collection/CardGrade.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/session/SavedProgress.h"
#include "game/session/StageEndSave.h"
#include "game/services/RewardAction.h"
#include "game/services/AdsBridge.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

void Show(engine::GameObject* go, bool shown) {
    if (go) go->SetActive(shown);
}

// Grows a hidden button to full size over 1.5 s, then shows it.
void ShowAfterGrowing(engine::Button* button) {
    if (!button) return;
    engine::GameObject* go = &button->GetGameObject();
    engine::tween::LocalScale(go->GetTransform(), 1.0f, 1.5f).OnComplete([go] { go->SetActive(true); });
}

// The table's characters all cleared: the crowd then names the starter, whom
// the player owns already.
bool NothingLeftToUnlock(const ChibiData* next) { return !next || next->isClear; }

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void UIManager::IllustrationNextButtonOnClicked() {
    Show(completed_Illustration.Get(), false);
    Show(completed_Chibi.Get(), true);
    GameManager* gm = GameManager::Instance();
    nextChibi = ChibiManager::Instance()->GetStageChibi();
    BankStageTakings();
    if (engine::Image* img = newChibiImage.Get()) {
        if (nextChibi) img->sprite = nextChibi->Sprite;
        img->SetFillAmount(fillBefore);
        engine::tween::FillAmount(*img, Fill, 0.7f).OnComplete([this] { RevealProgress(); });
    } else {
        RevealProgress();
    }
    if (engine::Image* img = chibiSilhouette.Get(); img && nextChibi) img->sprite = nextChibi->Sprite;
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f%%", static_cast<double>(Fill) * 100.0);
    if (engine::Text* t = UnLockedText.Get()) t->text = percent;
    if (engine::Text* t = getCoinAmount.Get()) t->text = std::to_string(gm->TempCoin);
    // The stage's coins fly to the counter, which then shows the new total.
    CoinTextUpdate();
    if (RewardAnimation* fx = coinReward.Get(); fx && gm->TempCoin > 0) fx->CountCoins();
}

// The stage's coins and character progress go into the save once per stage end,
// whichever comes first: the stage advancing or the character view opening.
void UIManager::BankStageTakings() {
    if (takingsBanked) return;
    takingsBanked = true;
    GameManager* gm = GameManager::Instance();
    PlayerPrefs::InOneBatch([&] {
        StageEndSave::WriteCards();
        fillBefore = SavedProgress::FillAmount();
        // With no character left the bar stays where it is: 100 % would offer nothing new.
        Fill = NothingLeftToUnlock(ChibiManager::Instance()->GetStageChibi())
                   ? fillBefore
                   : std::min(1.0f, fillBefore + static_cast<float>(gm->WallCount) * 0.015f);
        PlayerPrefs::SetFloat(KeyStore::FillAmountKey, Fill);
        gm->GetCoin();
    });
}

void UIManager::RevealProgress() {
    if (Fill < 1.0f || NothingLeftToUnlock(nextChibi)) {
        if (engine::Button* b = nextLevelButton_Chibi.Get()) b->GetGameObject().SetActive(true);
        return;
    }
    if (engine::GameObject* panel = completedPanel.Get()) ShowParticleIn(*panel);
    if (engine::Text* t = UnLockedText.Get()) t->text = Upper(nextChibi->Name) + " UNLOCKED!";
    SoundDirector::PlayCharacterUnlocked();
    ChibiData* chibi = nextChibi;
    if (engine::Button* claim = chibiClaimADButton.Get()) {
        claim->onClick.RemoveAllListeners();
        // The reward may land after a reload: it then finds this panel gone.
        claim->onClick.AddListener([this, chibi] {
            OfferRewardTo(*this, [chibi](UIManager& ui) {
                ui.UpdateStageData(*chibi);
                ui.ShowWayOnAfterClaim();
            });
        });
        claim->GetGameObject().SetActive(true);
    }
    if (engine::Button* decline = chibiClaimNoThanksButton.Get()) {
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
void UIManager::ShowWayOnAfterClaim() {
    if (engine::Button* claim = chibiClaimADButton.Get()) claim->GetGameObject().SetActive(false);
    if (engine::Button* decline = chibiClaimNoThanksButton.Get()) {
        engine::tween::Kill(&decline->GetTransform());  // its grow-in would show it again
        decline->GetGameObject().SetActive(false);
    }
    if (engine::Button* next = nextLevelButton_Chibi.Get()) next->GetGameObject().SetActive(true);
}

void UIManager::UpdateStageData(ChibiData& chibi) {
    // One batch: the selection never points at a character the save lacks,
    // and the bar is never reset without the character it paid for.
    PlayerPrefs::InOneBatch([&] {
        OnChibiClaimed.Raise(chibi);
        ChibiManager::Instance()->ChangeRunner(chibi.Sprite, false);
        chibi.isUnlocked = true;
        PlayerPrefs::SetFloat(KeyStore::FillAmountKey, 0.0f);
        PlayerPrefs::SetBool(chibi.Name, chibi.isUnlocked);
        PlayerPrefs::SetBool(KeyStore::ChibiClearKey(chibi.Name), true);
    });
}

void UIManager::ShowBonusPanel() {
    if (GameManager::Instance()->Stage % 3 != 0) return;
    Show(bonusChibiPanel.Get(), true);
    ShowAfterGrowing(bonusChibiNoThanksButton.Get());
}

void UIManager::SetBonusChibiImage(std::shared_ptr<engine::Sprite> _sprite) {
    if (engine::Image* img = bonusChibiImage.Get()) img->sprite = std::move(_sprite);
}

void UIManager::BonusChibiADButtonOnClicked() {
    OfferRewardTo(*this, [](UIManager& ui) {
        Show(ui.bonusChibiPanel.Get(), false);
        ChibiManager* crowd = ChibiManager::Instance();
        crowd->CreateChibi(crowd->ChibiCount.Value() + 50);
    });
}

void UIManager::SetPremiumPanelImage() {
    GameManager* gm = GameManager::Instance();
    if (engine::Image* img = premiumImage.Get())
        img->sprite = gm->GetCardData(gm->Stage - 1).GetCardSprite(CardGrade::Premium);
    if (engine::Button* b = premiumADButton.Get())
        b->onClick.AddListener([this] { PremiumADButtonOnClicked(); });
    if (engine::Button* b = premiumNoThanksButton.Get()) {
        b->onClick.AddListener([this] {
            Show(premiumPanel.Get(), false);
            ChibiManager::Instance()->NextChibiAnimation();
        });
        ShowAfterGrowing(b);
    }
}

void UIManager::ShowPremiumPanel() {
    engine::GameObject* panel = premiumPanel.Get();
    if (!panel) {
        // Without the offer the grading would stop here for good.
        engine::Log::Error("UIManager: no premiumPanel in the scene; the card flight follows");
        ChibiManager::Instance()->NextChibiAnimation();
        return;
    }
    panel->SetActive(true);
    ShowParticleIn(*panel);
}

void UIManager::PremiumADButtonOnClicked() {
    OfferRewardTo(*this, [](UIManager& ui) {
        Show(ui.premiumPanel.Get(), false);
        // Collected before the flight, which may end the stage at once.
        if (engine::Image* img = ui.premiumImage.Get(); img && img->sprite)
            StageEndSave::CollectCard(img->sprite->AssetName());
        ChibiManager::Instance()->NextChibiAnimation();
    });
}

}  // namespace game
