#pragma once
// The one owner of a stage's end. The crowd grades the stage's card with the
// units that reach the ramp and says what happened; the UI says how its
// offers and claims ended. This class sends each ending down its road, in
// the order a player meets it (StageEnd.cpp reads the same way, top to bottom):
//
//   died before the finish line     -> the died panel; retry reloads the stage
//   out of units past the finish,
//   or a grade fell short           -> interstitial, the stage-end panel without
//                                      advance (the character view at once)
//   the grading stopped at High     -> the premium offer; paid or declined (or
//                                      no offer in the scene), the card flight
//   the card flight starts          -> the interstitial, when its 30 s are up
//   the card landed                 -> the stage-end panel's card view, then one
//                                      save batch: cards, stage + 1, coins and
//                                      unlock bar; the card view's continue opens
//                                      the character view and its claim
//   a character claimed             -> the selector shows it as the player's
//
// Every way out of the panels calls GameManager.ReStart (their buttons are
// wired so by UIManager). The steps themselves stay with the classes the
// game design names (UIManager's panels, the crowd's flight, the selector);
// this file chains them and does the cleared stage's banking.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Sprite.h"

namespace game {

class ChibiManager;
class UIManager;
struct ChibiData;

class StageEnd : public engine::Component {
public:
    STAMPEDE_COMPONENT(StageEnd)

    // Every Awake of the scene has run by then: the crowd and the HUD are there to hear.
    void Start() override;
    void OnDestroy() override;

private:
    void Died();
    void NotCleared();
    void GradeOffer();
    void PremiumOfferEnded(bool won);
    void StartCardFlight();
    void CardFlightStarts();
    void Cleared(std::shared_ptr<engine::Sprite> cardSprite);
    void BankClearedStage(UIManager& ui);
    void CharacterClaimed(ChibiData& chibi);

    engine::Ref<ChibiManager> crowd_;
    engine::Ref<UIManager> ui_;
    int died_ = 0, notCleared_ = 0, offer_ = 0, offerEnded_ = 0, flight_ = 0, cleared_ = 0,
        claimed_ = 0;
};

}  // namespace game
