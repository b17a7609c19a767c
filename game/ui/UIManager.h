#pragma once
// The one controller of the game scene's screen overlay: coin counter, stage
// label, the pulsing start prompt, the notification line, the main menu's two
// upgrade rows, the died panel and the stage-end panel with its card and
// character views, and the bonus and premium offers. No per-frame work: it
// answers clicks, calls from the stage's end (game/stage/StageEnd) and the
// end of its tweens, and tells the stage's end how an offer or a claim ended.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/collection/ChibiData.h"
#include "game/core/GameEvent.h"
#include "game/core/Singleton.h"
#include "game/ui/CharacterProgress.h"
#include "game/ui/RewardAnimation.h"

namespace game {

class UIManager : public Singleton<UIManager> {
public:
    STAMPEDE_COMPONENT(UIManager)

    // Scene references, in the order the scene file lists them.
    engine::Ref<engine::Text> tapToStartText;
    engine::Ref<engine::Text> stageText;
    engine::Ref<engine::Text> notifyMessage;
    engine::Ref<engine::GameObject> diedPanel;
    engine::Ref<engine::GameObject> mainMenu;
    engine::Ref<engine::GameObject> particle;  // template, copied into a panel
    engine::Ref<engine::Text> coin;
    engine::Ref<engine::GameObject> illustrationPanel;
    engine::Ref<engine::Image> illustration;
    engine::Ref<engine::Button> illustrationClose;
    engine::Ref<engine::GameObject> chibiSelectPanel;
    engine::Ref<engine::Button> ChibiSelectorButton;
    engine::Ref<engine::Button> ChibiSelectorClose;
    engine::Ref<engine::Button> MoreButton;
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
    engine::Ref<engine::Text> teamSizeLevelText;
    engine::Ref<engine::Text> teamSizeUpgradeCostText;
    engine::Ref<engine::Slider> teamSizeSlider;
    engine::Ref<engine::Button> teamSizeUpgradeButton;
    engine::Ref<engine::GameObject> TeamSizeADButton;
    engine::Ref<engine::Text> incomeLevelText;
    engine::Ref<engine::Text> incomeUpgradeCostText;
    engine::Ref<engine::Slider> incomeSlider;
    engine::Ref<engine::Button> incomeUpgradeButton;
    engine::Ref<engine::GameObject> IncomeADButton;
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

    // HUD and stage panels.
    void MainSceneUIUpdate();
    void SetTextColor();
    void CoinTextUpdate();
    void ShowNotifyMessage(const std::string& message);
    void ActivateDiedPanel();
    // The stage-end panel, naming the stage just played. Cleared: the card view,
    // whose continue button opens the character view (the stage's end saves the
    // cleared stage right after this call). Not cleared: the character view at once.
    void ShowCompletedPanel(bool isCompletelyFinish, std::shared_ptr<engine::Sprite> cardSprite);
    // The stage's coins and unlock bar into the save, once per stage end
    // (whichever comes first: the cleared stage's batch or the character view).
    void BankStageTakings() { progress_.Bank(*this); }

    // Upgrade purchases (UpgradeRows.cpp).
    void teamSizeUpgradeOnClicked();
    void incomeUpgradeOnClicked();
    void teamSizeUpgradeADOnClicked();
    void incomeUpgradeADOnClicked();

    // Stage-end character progress and the offers (UIManagerPanels.cpp).
    void IllustrationNextButtonOnClicked();
    void UpdateStageData(ChibiData& chibi);
    // After a claim, continue is the one way on.
    void ShowWayOnAfterClaim();
    void ShowBonusPanel();
    void SetBonusChibiImage(std::shared_ptr<engine::Sprite> _sprite);
    void BonusChibiADButtonOnClicked();
    void SetPremiumPanelImage();
    // False when the scene has no premium panel: nothing will raise
    // OnPremiumOfferEnded, so the caller goes straight on.
    bool ShowPremiumPanel();
    void PremiumADButtonOnClicked();

    // Illustration viewer and the selector's panel (UIManagerSelector.cpp).
    void ShowIllustration(std::shared_ptr<engine::Sprite> _sprite);
    void ActivateChibiSelector();
    void InActivateChibiSelector();

    // "D2": at least two digits.
    static std::string TwoDigits(int value);
    static constexpr const char* kNotEnoughCoin = "Not enough coin";

private:
    friend class CharacterProgress;
    void ShowParticleIn(engine::GameObject& panel);

    CharacterProgress progress_;  // one pass of the character view per stage end
};

}  // namespace game
