// The bonus offer at the start of every third stage and the premium-card
// offer when the grading stops at High; the character view's entry points
// (its work is CharacterProgress's).
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/UiTweens.h"
#include "game/audio/SoundDirector.h"
#include "game/collection/CardGrade.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/services/AdsBridge.h"
#include "game/services/RewardAction.h"
#include "game/session/GameManager.h"
#include "game/session/SavedProgress.h"
#include "game/session/StageEndSave.h"
#include "game/ui/PanelMotion.h"
#include "game/ui/UIManager.h"

namespace game {

void UIManager::IllustrationNextButtonOnClicked() {
    progress_.Open(*this);
}
void UIManager::UpdateStageData(ChibiData& chibi) {
    progress_.Claim(*this, chibi);
}
void UIManager::ShowWayOnAfterClaim() {
    progress_.ShowWayOnAfterClaim(*this);
}

using panel::Show;
using panel::ShowAfterGrowing;

void UIManager::ShowBonusPanel() {
    // Stages 3 and 6 pass; 4 and 5 leave remainders 1 and 2 and return with nothing shown.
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
        // The count is read when the reward arrives, not at the click: with 12 units at that
        // moment the call asks for 62.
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
            OnPremiumOfferEnded.Raise(false);
        });
        ShowAfterGrowing(b);
    }
}

bool UIManager::ShowPremiumPanel() {
    engine::GameObject* panel = premiumPanel.Get();
    if (!panel) {
        engine::Log::Error("UIManager: no premiumPanel in the scene; the card flight follows");
        return false;
    }
    panel->SetActive(true);
    ShowParticleIn(*panel);
    return true;
}

void UIManager::PremiumADButtonOnClicked() {
    OfferRewardTo(*this, [](UIManager& ui) {
        Show(ui.premiumPanel.Get(), false);
        // Collected before the flight, which may end the stage at once.
        if (engine::Image* img = ui.premiumImage.Get(); img && img->sprite)
            StageEndSave::CollectCard(img->sprite->AssetName());
        // The grade is won here, not by the units: its sound as the grading's would be.
        SoundDirector::PlayCardGrade(static_cast<int>(CardGrade::Premium));
        ui.OnPremiumOfferEnded.Raise(true);
    });
}

}  // namespace game
