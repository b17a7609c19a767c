#include "game/stage/StageEnd.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/services/AdsBridge.h"
#include "game/session/GameManager.h"
#include "game/session/SavedProgress.h"
#include "game/session/StageEndSave.h"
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
    offerEnded_ = ui->OnPremiumOfferEnded.Subscribe([this](bool won) { PremiumOfferEnded(won); });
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
    if (UIManager* ui = ui_.Get()) {
        ui->OnPremiumOfferEnded.Unsubscribe(offerEnded_);
        ui->OnChibiClaimed.Unsubscribe(claimed_);
    }
}

// The last unit died before the finish line: the same stage again.
void StageEnd::Died() {
    if (UIManager* ui = ui_.Get()) ui->ActivateDiedPanel();
}

// Past the finish, but out of units or short of the second grade: the stage
// is played again, so nothing advances; the character view opens at once.
void StageEnd::NotCleared() {
    ads::ShowInterstitialAd();
    if (UIManager* ui = ui_.Get()) ui->ShowCompletedPanel(false, nullptr);
}

// The grading stopped at High: the premium card is offered for an ad. Its
// buttons answer through OnPremiumOfferEnded; without the panel there is no
// answer to wait for, and the grading would stop here for good.
void StageEnd::GradeOffer() {
    UIManager* ui = ui_.Get();
    if (!ui || !ui->ShowPremiumPanel()) StartCardFlight();
}

// Watched or declined, the stage is cleared. A watched offer's card is
// collected already, so the cleared stage's batch saves it with the rest.
void StageEnd::PremiumOfferEnded(bool /*won*/) {
    StartCardFlight();
}

void StageEnd::StartCardFlight() {
    // The crowd ignores a second start: the flight runs once per stage.
    if (ChibiManager* crowd = crowd_.Get()) crowd->NextChibiAnimation();
}

// The card is about to fly: the interstitial shows only when its interval is up.
void StageEnd::CardFlightStarts() {
    if (ads::FlagInterstitial()) ads::ShowInterstitialAd();
}

// The card landed: the stage is cleared.
void StageEnd::Cleared(std::shared_ptr<engine::Sprite> cardSprite) {
    UIManager* ui = ui_.Get();
    if (!ui) return;
    // The panel first: it names the stage just played, before the stage advances.
    ui->ShowCompletedPanel(true, std::move(cardSprite));
    BankClearedStage(*ui);
}

// One batch: the cards, the stage, the unlock bar and the coins, so a player
// who leaves at the card view keeps them all and a kill keeps none half. The
// character view opened later finds the takings banked and does not bank again.
void StageEnd::BankClearedStage(UIManager& ui) {
    GameManager* gm = GameManager::Instance();
    PlayerPrefs::InOneBatch([&] {
        StageEndSave::WriteCards();
        gm->Stage = SavedProgress::NextStage(gm->Stage);
        PlayerPrefs::SetInt(KeyStore::StageKey, gm->Stage);
        ui.BankStageTakings();
    });
}

// A character claimed on the character view: the selector shows it as the
// player's (raised inside the claim's own save batch).
void StageEnd::CharacterClaimed(ChibiData& chibi) {
    if (auto* selector = engine::Runtime::Current().FindObjectOfType<ChibiSelector>())
        selector->ChangeUI(chibi);
    else
        engine::Log::Error(
            "StageEnd: no character selector; the claimed character shows there later");
}

}  // namespace game
