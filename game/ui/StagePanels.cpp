/*
 * Shows the panels that end or interrupt a stage and connects their buttons. No state is kept
 * here: the functions work on the UIManager or the views passed in. Wire gives both next-level
 * buttons a restart, and ShowCompleted later reroutes one of them when the card view comes first.
 * The bonus and the premium card each have a function that shows the offer and one that takes it,
 * whose effect sits in the callback given to OfferRewardTo. OnPremiumOfferEnded reports how the
 * premium offer ended.
 */
#include "game/ui/StagePanels.h"

#include <functional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/data/Instantiate.h"
#include "engine/render/Renderers.h"
#include "game/audio/SoundDirector.h"
#include "game/collection/CardGrade.h"
#include "game/crowd/ChibiManager.h"
#include "game/services/RewardAction.h"
#include "game/session/GameManager.h"
#include "game/session/StageEndSave.h"
#include "game/ui/PanelMotion.h"
#include "game/ui/UIManager.h"

namespace game {

using panel::Show;
using panel::ShowAfterGrowing;

namespace {

void Restart() {
    GameManager::Instance()->ReStart();
}

}  // namespace

void StagePanels::Wire(UIManager& ui) {
    // A button that the scene lacks is skipped, and the others are still connected.
    auto wire = [](const engine::Ref<engine::Button>& button, std::function<void()> fn) {
        if (engine::Button* b = button.Get()) b->onClick.AddListener(std::move(fn));
    };
    wire(ui.nextLevelButton_Chibi, Restart);
    wire(ui.nextLevelButton_Illustration, Restart);
    // The listener holds the UIManager by reference, so it must not be called after that object is
    // gone.
    wire(ui.bonusChibiADButton, [&ui] { ui.BonusChibiADButtonOnClicked(); });
    wire(ui.bonusChibiNoThanksButton, [&ui] { Show(ui.bonusChibiPanel.Get(), false); });
}

void StagePanels::ShowDied(UIManager& ui) {
    engine::GameObject* panel = ui.diedPanel.Get();
    // Without the panel there is no button to leave the stage by, so it restarts at once.
    if (!panel) {
        engine::Log::Error("UIManager: no diedPanel in the scene; restarting the stage");
        Restart();
        return;
    }
    panel->SetActive(true);
    if (auto* button = panel->GetComponentInChildren<engine::Button>(false))
        button->onClick.AddListener(Restart);
}

void StagePanels::ShowCompleted(UIManager& ui, bool isCompletelyFinish,
                                std::shared_ptr<engine::Sprite> cardSprite) {
    GameManager* gm = GameManager::Instance();
    SoundDirector::PlayStageCleared();
    if (engine::Text* t = ui.LevelInfo.Get())
        t->text = "STAGE : " + UIManager::TwoDigits(gm->Stage);
    if (engine::Image* img = ui.completedIllustation.Get()) img->sprite = std::move(cardSprite);
    if (isCompletelyFinish) {
        // The card view's continue button now leads to the character view.
        if (engine::Button* b = ui.nextLevelButton_Illustration.Get()) {
            // Wire bound this button to Restart. That listener has to go first, or one press would
            // restart the stage as well as open the character view.
            b->onClick.RemoveAllListeners();
            b->onClick.AddListener([&ui] { ui.IllustrationNextButtonOnClicked(); });
        }
    } else {
        // No card view to pass through, so the step its button would take is taken now, before the
        // panel appears.
        ui.IllustrationNextButtonOnClicked();
    }
    Show(ui.completedPanel.Get(), true);
}

void StagePanels::ShowBonusOffer(StagePanelViews& views) {
    // Lets through stages 3, 6, 9 and so on, and stage 0 too, since its remainder is also 0.
    if (GameManager::Instance()->Stage % 3 != 0) return;
    Show(views.bonusChibiPanel.Get(), true);
    ShowAfterGrowing(views.bonusChibiNoThanksButton.Get());
}

void StagePanels::SetBonusImage(StagePanelViews& views, std::shared_ptr<engine::Sprite> sprite) {
    if (engine::Image* img = views.bonusChibiImage.Get()) img->sprite = std::move(sprite);
}

void StagePanels::TakeBonus(UIManager& ui) {
    OfferRewardTo(ui, [](UIManager& live) {
        Show(live.bonusChibiPanel.Get(), false);
        ChibiManager* crowd = ChibiManager::Instance();
        // The size is read when the reward is granted, not when the button is pressed: a crowd of
        // 20 at that moment passes 70.
        crowd->CreateChibi(crowd->ChibiCount.Value() + 50);
    });
}

void StagePanels::PreparePremiumOffer(UIManager& ui) {
    GameManager* gm = GameManager::Instance();
    // Stage 5 uses card entry 4. The sprite set here is also the record of which card is on offer,
    // as TakePremium collects the card by this sprite's asset name.
    if (engine::Image* img = ui.premiumImage.Get())
        img->sprite = gm->GetCardData(gm->Stage - 1).GetCardSprite(CardGrade::Premium);
    if (engine::Button* b = ui.premiumADButton.Get())
        b->onClick.AddListener([&ui] { ui.PremiumADButtonOnClicked(); });
    if (engine::Button* b = ui.premiumNoThanksButton.Get()) {
        b->onClick.AddListener([&ui] {
            Show(ui.premiumPanel.Get(), false);
            // Declining raises the same event as taking the card, with false instead of true, so a
            // listener hears of either end.
            ui.OnPremiumOfferEnded.Raise(false);
        });
        ShowAfterGrowing(b);
    }
}

// False means that no offer is on screen and no button will raise OnPremiumOfferEnded, so the
// caller has to go on by itself.
bool StagePanels::ShowPremiumOffer(StagePanelViews& views) {
    engine::GameObject* panel = views.premiumPanel.Get();
    if (!panel) {
        engine::Log::Error("UIManager: no premiumPanel in the scene; the card flight follows");
        return false;
    }
    panel->SetActive(true);
    ShowParticleIn(views, *panel);
    return true;
}

void StagePanels::TakePremium(UIManager& ui) {
    OfferRewardTo(ui, [](UIManager& live) {
        Show(live.premiumPanel.Get(), false);
        // Collected before the flight, which may end the stage at once.
        if (engine::Image* img = live.premiumImage.Get(); img && img->sprite)
            StageEndSave::CollectCard(img->sprite->AssetName());
        // The grade is won here, not by the units: its sound as the grading's would be.
        SoundDirector::PlayCardGrade(static_cast<int>(CardGrade::Premium));
        live.OnPremiumOfferEnded.Raise(true);
    });
}

void StagePanels::ShowParticleIn(const StagePanelViews& views, engine::GameObject& panel) {
    engine::GameObject* tmpl = views.particle.Get();
    if (!tmpl) return;
    engine::GameObject* copy = engine::Instantiate(*tmpl, &panel.GetTransform());
    if (!copy) return;
    // The template may be kept inactive in the scene, so the copy is switched on before its
    // particles play.
    copy->SetActive(true);
    if (auto* fx = copy->GetComponentInChildren<engine::ParticleSystem>()) fx->Play();
}

}  // namespace game
