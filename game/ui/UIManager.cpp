/*
 * Runs the game scene's overlay: it binds scene references by name, wires buttons and writes the
 * managers' figures into labels. Awake attaches the fixed listeners; Start then fills the main
 * menu, starts the looping prompt and readies the offers. MainSceneUIUpdate is the shared refresh,
 * also called after a purchase: coin text, then the rows' bars, then each row's payment path,
 * which is read off those bars. An empty label or panel reference skips its own step, but
 * GameManager and CameraController must exist.
 */
#include "game/ui/UIManager.h"

#include <cstdio>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/tween/TransformTweens.h"
#include "game/audio/SoundDirector.h"
#include "game/camera/CameraController.h"
#include "game/session/GameManager.h"
#include "game/ui/PauseMenu.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::UIManager)

namespace {

// Scene controls call the run's start and the restart through these names; the
// target's own GameManager if it has one, else the scene's.
[[maybe_unused]] const bool kSceneMethods = [] {
    // Registering is a side effect of initialising this constant, so the names are set up with the
    // program's other statics and no later call is needed. The strings must match those the scene
    // controls use.
    engine::UiMethods::Register("GameManager.GameStart",
                                [](engine::GameObject& go, const engine::PersistentCall&) {
                                    GameManager* gm = go.GetComponent<GameManager>();
                                    (gm ? gm : GameManager::Instance())->GameStart();
                                });
    engine::UiMethods::Register("GameManager.ReStart",
                                [](engine::GameObject& go, const engine::PersistentCall&) {
                                    GameManager* gm = go.GetComponent<GameManager>();
                                    (gm ? gm : GameManager::Instance())->ReStart();
                                });
    return true;
}();

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* go = object.Get()) go->SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.Get()) t->text = text;
}

}  // namespace

// The strings tie members, inherited ones included, to their entries in the scene file. Spellings
// such as completedIllustation are therefore part of the format: changing one here alone would
// lose that reference.
void UIManager::Fields(engine::FieldVisitor& v) {
    v.Field("tapToStartText", tapToStartText);
    v.Field("stageText", stageText);
    v.Field("notifyMessage", notifyMessage);
    v.Field("diedPanel", diedPanel);
    v.Field("mainMenu", mainMenu);
    v.Field("particle", particle);
    v.Field("coin", coin);
    v.Field("illustrationPanel", illustrationPanel);
    v.Field("illustration", illustration);
    v.Field("illustrationClose", illustrationClose);
    v.Field("chibiSelectPanel", chibiSelectPanel);
    v.Field("ChibiSelectorButton", ChibiSelectorButton);
    v.Field("ChibiSelectorClose", ChibiSelectorClose);
    v.Field("MoreButton", MoreButton);
    v.Field("completedPanel", completedPanel);
    v.Field("completed_Chibi", completed_Chibi);
    v.Field("completed_Illustration", completed_Illustration);
    v.Field("LevelInfo", LevelInfo);
    v.Field("UnLockedText", UnLockedText);
    v.Field("getCoinAmount", getCoinAmount);
    v.Field("newChibiImage", newChibiImage);
    v.Field("completedIllustation", completedIllustation);
    v.Field("chibiSilhouette", chibiSilhouette);
    v.Field("nextLevelButton_Chibi", nextLevelButton_Chibi);
    v.Field("chibiClaimADButton", chibiClaimADButton);
    v.Field("chibiClaimNoThanksButton", chibiClaimNoThanksButton);
    v.Field("nextLevelButton_Illustration", nextLevelButton_Illustration);
    v.Field("teamSizeLevelText", teamSizeLevelText);
    v.Field("teamSizeUpgradeCostText", teamSizeUpgradeCostText);
    v.Field("teamSizeSlider", teamSizeSlider);
    v.Field("teamSizeUpgradeButton", teamSizeUpgradeButton);
    v.Field("TeamSizeADButton", TeamSizeADButton);
    v.Field("incomeLevelText", incomeLevelText);
    v.Field("incomeUpgradeCostText", incomeUpgradeCostText);
    v.Field("incomeSlider", incomeSlider);
    v.Field("incomeUpgradeButton", incomeUpgradeButton);
    v.Field("IncomeADButton", IncomeADButton);
    v.Field("bonusChibiPanel", bonusChibiPanel);
    v.Field("bonusChibiImage", bonusChibiImage);
    v.Field("bonusChibiNoThanksButton", bonusChibiNoThanksButton);
    v.Field("bonusChibiADButton", bonusChibiADButton);
    v.Field("premiumPanel", premiumPanel);
    v.Field("premiumImage", premiumImage);
    v.Field("premiumADButton", premiumADButton);
    v.Field("premiumNoThanksButton", premiumNoThanksButton);
    v.Field("coinReward", coinReward);
}

// The sign is written separately because the width in %02d counts it: -5 becomes "-05", where
// plain %02d would print "-5". 7 gives "07" and 123 stays "123".
std::string UIManager::TwoDigits(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, value < 0 ? "-%02d" : "%02d", value < 0 ? -value : value);
    return buf;
}

void UIManager::Awake() {
    auto wire = [](const engine::Ref<engine::Button>& button, std::function<void()> fn) {
        if (engine::Button* b = button.Get()) b->onClick.AddListener(std::move(fn));
    };
    // The character selector and the illustration viewer wire their own
    // buttons (ChibiSelectorButton, ChibiSelectorClose, MoreButton) when they arrive.
    wire(illustrationClose, [this] { SetShown(illustrationPanel, false); });
    // This listener and the income one last until Start, where SetTextColor clears both buttons
    // and gives each its coin or ad path.
    wire(teamSizeUpgradeButton, [this] { teamSizeUpgradeOnClicked(); });
    wire(incomeUpgradeButton, [this] { incomeUpgradeOnClicked(); });
    // The continue buttons and the bonus offer's.
    StagePanels::Wire(*this);
}

void UIManager::Start() {
    // The settings screen and the pause control join the scene's safe area.
    InstallGameMenus();
    MainSceneUIUpdate();
    SetText(stageText, "Stage : " + TwoDigits(GameManager::Instance()->Stage));
    if (engine::Text* label = tapToStartText.Get()) {
        // The kill may come from the label's own destruction: hold it weakly.
        engine::Ref<engine::Transform> t(&label->GetTransform());
        // Loops without end (-1), each half-second punch starting afresh. A kill can land in
        // mid-punch, so OnKill puts the scale back to 1.
        engine::tween::PunchScale(*t, {0.2f, 0.2f, 0.2f}, 0.5f, 5, 1.0f)
            .SetLoops(-1, engine::LoopType::Restart)
            .OnKill([t] {
                if (engine::Transform* live = t.Get()) live->SetLocalScale({1, 1, 1});
            });
    }
    ShowBonusPanel();
    SetPremiumPanelImage();
}

// Changes the counter alone; when a new balance may alter what is affordable, MainSceneUIUpdate is
// needed so that the rows follow.
void UIManager::CoinTextUpdate() {
    SetText(coin, std::to_string(GameManager::Instance()->Coin));
}

void UIManager::MainSceneUIUpdate() {
    CoinTextUpdate();
    // Must come before SetTextColor, which judges affordability from the slider values written
    // here. In the reverse order a row would keep the colour and click path of the previous
    // balance.
    UpgradeRows::Refresh(*this);
    SetTextColor();
}

void UIManager::SetTextColor() {
    UpgradeRows::Wire(*this);
}

void UIManager::ShowNotifyMessage(const std::string& message) {
    // The sound hangs on an exact text match, so a reworded notice would be silent. It plays even
    // when the scene has no label.
    if (message == kNotEnoughCoin) SoundDirector::PlayNotEnoughCoins();
    engine::Text* label = notifyMessage.Get();
    if (!label) return;
    label->text = message;
    engine::Ref<engine::Transform> t(&label->GetTransform());
    // Grows to full size in 0.5 s, rests for 1 s, then shrinks in 0.5 s: about two seconds in all.
    // The label may be gone by the time the first tween completes, hence the weak reference.
    engine::tween::LocalScale(*t, 1.0f, 0.5f).OnComplete([t] {
        if (engine::Transform* live = t.Get())
            engine::tween::LocalScale(*live, 0.0f, 0.5f).SetDelay(1.0f);
    });
}

void UIManager::ShowIllustration(std::shared_ptr<engine::Sprite> _sprite) {
    // A null picture is logged but does not stop the call: the image's earlier sprite is cleared
    // and the panel still opens.
    if (!_sprite) engine::Log::Error("UIManager: no picture was given; the viewer shows none");
    if (engine::Image* img = illustration.Get()) img->sprite = std::move(_sprite);
    SetShown(illustrationPanel, true);
}

// The selector opens once the camera has zoomed in on the crowd.
void UIManager::ActivateChibiSelector() {
    SetShown(mainMenu, false);
    engine::Ref<engine::GameObject> panel = chibiSelectPanel;
    // The callback runs later, so it holds its own copy of the panel reference and does nothing if
    // the panel is gone by then.
    CameraController::Instance()->ZoomIn([panel] { SetShown(panel, true); });
}

void UIManager::InActivateChibiSelector() {
    // Unlike opening, closing does not wait for the camera: the menu returns and the panel goes in
    // this same call.
    CameraController::Instance()->ZoomOut();
    SetShown(mainMenu, true);
    SetShown(chibiSelectPanel, false);
}

}  // namespace game
