#pragma once
// The one controller of the game scene's screen overlay: coin counter, stage
// label, the pulsing start prompt, the notification line, the illustration
// viewer and the opening and closing of the character selector. No per-frame
// work: it answers clicks, calls from the stage's end (game/stage/StageEnd)
// and the end of its tweens, and tells the stage's end how an offer or a
// claim ended.
//
// It keeps every operation name the flows and buttons call; the work of two
// groups is done elsewhere, and their scene references are declared there as
// groups this class derives from (the scene file lists all of them on
// UIManager, under the same names):
//   - the main menu's upgrade rows: UpgradeRows (UpgradeRowViews);
//   - the died panel, the stage-end panel and the bonus and premium offers:
//     StagePanels (StagePanelViews), with the stage-end character view in
//     CharacterProgress.
#include <memory>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/collection/ChibiData.h"
#include "game/core/GameEvent.h"
#include "game/core/Singleton.h"
#include "game/ui/CharacterProgress.h"
#include "game/ui/StagePanels.h"
#include "game/ui/UpgradeRows.h"

namespace game {

class UIManager : public Singleton<UIManager>, public UpgradeRowViews, public StagePanelViews {
public:
    STAMPEDE_COMPONENT(UIManager)

    // Scene references of the HUD, the main menu, the illustration viewer and
    // the selector's panel, in the scene file's order (the rows' and the stage
    // panels' are the bases').
    engine::Ref<engine::Text> tapToStartText;
    engine::Ref<engine::Text> stageText;
    engine::Ref<engine::Text> notifyMessage;
    engine::Ref<engine::GameObject> mainMenu;
    engine::Ref<engine::Text> coin;
    engine::Ref<engine::GameObject> illustrationPanel;
    engine::Ref<engine::Image> illustration;
    engine::Ref<engine::Button> illustrationClose;
    engine::Ref<engine::GameObject> chibiSelectPanel;
    engine::Ref<engine::Button> ChibiSelectorButton;
    engine::Ref<engine::Button> ChibiSelectorClose;
    engine::Ref<engine::Button> MoreButton;

    // A character claimed through its ad, raised before it is saved as unlocked
    // (the stage's end shows it in the selector).
    GameEvent<ChibiData&> OnChibiClaimed;
    // The premium offer was closed: true when its ad was watched (the card is
    // collected and its sound played by then), false when declined. The
    // stage's end goes on to the card flight.
    GameEvent<bool> OnPremiumOfferEnded;

    void Awake() override;
    void Start() override;
    void Fields(engine::FieldVisitor& visitor) override;

    // HUD and main menu.
    void MainSceneUIUpdate();
    void SetTextColor();
    void CoinTextUpdate();
    void ShowNotifyMessage(const std::string& message);

    // Illustration viewer and the selector's panel.
    void ShowIllustration(std::shared_ptr<engine::Sprite> _sprite);
    void ActivateChibiSelector();
    void InActivateChibiSelector();

    // Upgrade purchases (UpgradeRows).
    void teamSizeUpgradeOnClicked() { UpgradeRows::BuyTeamSize(*this); }
    void incomeUpgradeOnClicked() { UpgradeRows::BuyIncome(*this); }
    void teamSizeUpgradeADOnClicked() { UpgradeRows::TeamSizeForAd(*this); }
    void incomeUpgradeADOnClicked() { UpgradeRows::IncomeForAd(*this); }

    // The died and stage-end panels and the offers (StagePanels).
    void ActivateDiedPanel() { StagePanels::ShowDied(*this); }
    // The stage-end panel, naming the stage just played. Cleared: the card view,
    // whose continue button opens the character view (the stage's end saves the
    // cleared stage right after this call). Not cleared: the character view at once.
    void ShowCompletedPanel(bool isCompletelyFinish, std::shared_ptr<engine::Sprite> cardSprite) {
        StagePanels::ShowCompleted(*this, isCompletelyFinish, std::move(cardSprite));
    }
    void ShowBonusPanel() { StagePanels::ShowBonusOffer(*this); }
    void SetBonusChibiImage(std::shared_ptr<engine::Sprite> _sprite) {
        StagePanels::SetBonusImage(*this, std::move(_sprite));
    }
    void BonusChibiADButtonOnClicked() { StagePanels::TakeBonus(*this); }
    void SetPremiumPanelImage() { StagePanels::PreparePremiumOffer(*this); }
    // False when the scene has no premium panel: nothing will raise
    // OnPremiumOfferEnded, so the caller goes straight on.
    bool ShowPremiumPanel() { return StagePanels::ShowPremiumOffer(*this); }
    void PremiumADButtonOnClicked() { StagePanels::TakePremium(*this); }

    // The stage-end character view (CharacterProgress).
    void IllustrationNextButtonOnClicked() { progress_.Open(*this); }
    void UpdateStageData(ChibiData& chibi) { progress_.Claim(*this, chibi); }
    // After a claim, continue is the one way on.
    void ShowWayOnAfterClaim() { progress_.ShowWayOnAfterClaim(*this); }
    // The stage's coins and unlock bar into the save, once per stage end
    // (whichever comes first: the cleared stage's batch or the character view).
    void BankStageTakings() { progress_.Bank(*this); }

    // "D2": at least two digits.
    static std::string TwoDigits(int value);
    static constexpr const char* kNotEnoughCoin = "Not enough coin";

private:
    CharacterProgress progress_;  // one pass of the character view per stage end
};

}  // namespace game
