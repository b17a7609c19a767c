#pragma once
// The stage-end panel's character view: the stage's coins and unlock bar
// banked once, the bar filling towards the next character, and at 100 % the
// claim (through a rewarded ad) or the decline. UIManager owns one and keeps
// the names players' flows call (IllustrationNextButtonOnClicked,
// UpdateStageData); its scene references are UIManager's (StagePanelViews).
#include "game/collection/ChibiData.h"

namespace game {

class UIManager;

class CharacterProgress {
public:
    // The character view opens: banks the takings, fills the bar, then reveals.
    void Open(UIManager& ui);
    // Banks the stage's coins and unlock bar, once per stage end.
    void Bank(UIManager& ui);
    // A claimed character becomes the player's, saved as one batch.
    void Claim(UIManager& ui, ChibiData& chibi);
    // After a claim, continue is the one way on.
    void ShowWayOnAfterClaim(UIManager& ui);

    float Fill() const { return Fill_; }

private:
    void Reveal(UIManager& ui);

    float Fill_ = 0;
    float fillBefore = 0;
    bool takingsBanked = false;
    ChibiData* nextChibi = nullptr;  // an entry of the crowd's table
};

}  // namespace game
