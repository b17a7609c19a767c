#include "game/stage/StageEnd.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/crowd/ChibiManager.h"
#include "game/services/AdsBridge.h"
#include "game/shop/ChibiSelector.h"
#include "game/ui/UIManager.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(StageEnd)

void StageEnd::Start() {
    ChibiManager* crowd = ChibiManager::Instance();
    UIManager* ui = UIManager::Instance();
    crowd_ = crowd;
    ui_ = ui;
    died_ = crowd->OnDied.Subscribe([this] { Died(); });
    notCleared_ = crowd->OnStageNotCleared.Subscribe([this] { NotCleared(); });
    offer_ = crowd->OnGradeOffer.Subscribe([this] { GradeOffer(); });
    flight_ = crowd->OnCardFlightStarts.Subscribe([this] { CardFlightStarts(); });
    cleared_ = crowd->OnStageCleared.Subscribe(
        [this](std::shared_ptr<engine::Sprite> sprite) { Cleared(std::move(sprite)); });
    claimed_ = ui->OnChibiClaimed.Subscribe([this](ChibiData& chibi) { CharacterClaimed(chibi); });
}

void StageEnd::OnDestroy() {
    // The crowd and the HUD may outlive this object within the frame it goes.
    if (ChibiManager* crowd = crowd_.Get()) {
        crowd->OnDied.Unsubscribe(died_);
        crowd->OnStageNotCleared.Unsubscribe(notCleared_);
        crowd->OnGradeOffer.Unsubscribe(offer_);
        crowd->OnCardFlightStarts.Unsubscribe(flight_);
        crowd->OnStageCleared.Unsubscribe(cleared_);
    }
    if (UIManager* ui = ui_.Get()) ui->OnChibiClaimed.Unsubscribe(claimed_);
}

void StageEnd::Died() {
    if (UIManager* ui = ui_.Get()) ui->ActivateDiedPanel();
}

void StageEnd::NotCleared() {
    ads::ShowInterstitialAd();
    if (UIManager* ui = ui_.Get()) ui->ShowCompletedPanel(false, nullptr);
}

void StageEnd::GradeOffer() {
    // The offer's buttons lead on to the card flight (UIManager wires them).
    if (UIManager* ui = ui_.Get()) ui->ShowPremiumPanel();
}

void StageEnd::CardFlightStarts() {
    if (ads::FlagInterstitial()) ads::ShowInterstitialAd();
}

void StageEnd::Cleared(std::shared_ptr<engine::Sprite> cardSprite) {
    if (UIManager* ui = ui_.Get()) ui->ShowCompletedPanel(true, std::move(cardSprite));
}

void StageEnd::CharacterClaimed(ChibiData& chibi) {
    if (auto* selector = engine::Runtime::Current().FindObjectOfType<ChibiSelector>())
        selector->ChangeUI(chibi);
    else
        engine::Log::Error(
            "StageEnd: no character selector; the claimed character shows there later");
}

}  // namespace game
