#pragma once
// The panels between two stages: the died panel, the stage-end panel's frame
// and card view, the bonus offer at the start of every third stage and the
// premium-card offer when the grading stops at High. The character view inside
// the stage-end panel is CharacterProgress's.
//
// Their scene references are fields of UIManager (the scene file lists them on
// it, under these names, and other code reads them as UIManager's); they are
// declared here, beside the code that works them, and UIManager derives from
// this group. UIManager keeps the operation names the flows and buttons call
// and hands them to StagePanels.
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/data/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/ui/RewardAnimation.h"

namespace game {

class UIManager;

// The stage panels' scene references, in the scene file's order.
struct StagePanelViews {
    engine::Ref<engine::GameObject> diedPanel;
    engine::Ref<engine::GameObject> particle;  // template, copied into a panel
    engine::Ref<engine::GameObject> completedPanel;
    engine::Ref<engine::GameObject> completed_Chibi;
    engine::Ref<engine::GameObject> completed_Illustration;
    engine::Ref<engine::Text> LevelInfo;
    engine::Ref<engine::Text> UnLockedText;
    engine::Ref<engine::Text> getCoinAmount;
    engine::Ref<engine::Image> newChibiImage;
    engine::Ref<engine::Image> completedIllustation;
    engine::Ref<engine::Image> chibiSilhouette;
    engine::Ref<engine::Button> nextLevelButton_Chibi;
    engine::Ref<engine::Button> chibiClaimADButton;
    engine::Ref<engine::Button> chibiClaimNoThanksButton;
    engine::Ref<engine::Button> nextLevelButton_Illustration;
    engine::Ref<engine::GameObject> bonusChibiPanel;
    engine::Ref<engine::Image> bonusChibiImage;
    engine::Ref<engine::Button> bonusChibiNoThanksButton;
    engine::Ref<engine::Button> bonusChibiADButton;
    engine::Ref<engine::GameObject> premiumPanel;
    engine::Ref<engine::Image> premiumImage;
    engine::Ref<engine::Button> premiumADButton;
    engine::Ref<engine::Button> premiumNoThanksButton;
    // Plays when the stage's coins are banked on the stage-end panel (optional).
    engine::Ref<RewardAnimation> coinReward;
};

class StagePanels {
public:
    // As the component is created: both continue buttons restart, the bonus
    // offer's two buttons take or close it.
    static void Wire(UIManager& ui);

    // The died panel; its button reloads the stage. Without the panel, the reload at once.
    static void ShowDied(UIManager& ui);
    // The stage-end panel, naming the stage just played. Cleared: the card view,
    // whose continue button opens the character view. Not cleared: the character view at once.
    static void ShowCompleted(UIManager& ui, bool isCompletelyFinish,
                              std::shared_ptr<engine::Sprite> cardSprite);

    // The bonus offer opens on every third stage.
    static void ShowBonusOffer(StagePanelViews& views);
    static void SetBonusImage(StagePanelViews& views, std::shared_ptr<engine::Sprite> sprite);
    // Its ad watched: 50 units more.
    static void TakeBonus(UIManager& ui);

    // At the first frame: the stage's premium card on the offer and its two buttons wired.
    static void PreparePremiumOffer(UIManager& ui);
    // False when the scene has no premium panel.
    static bool ShowPremiumOffer(StagePanelViews& views);
    // Its ad watched: the card collected, its sound, then OnPremiumOfferEnded(true).
    static void TakePremium(UIManager& ui);

    // A copy of the celebration template, playing inside `panel`.
    static void ShowParticleIn(const StagePanelViews& views, engine::GameObject& panel);
};

}  // namespace game
