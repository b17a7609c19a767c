/*
 * Holds the run still behind a panel: while paused_ is set, the time scale stays at 0 and the
 * run's HUD canvas is off. Awake finds the parts by path and connects the buttons, Update keeps
 * the pause button in step with the run, and the button actions change the state. InstallGameMenus
 * creates this menu and the settings screen and links the two.
 */
#include "game/ui/PauseMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Resources.h"
#include "engine/ui/Canvas.h"
#include "game/session/GameManager.h"
#include "game/ui/RunHud.h"
#include "game/ui/SettingsMenu.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::PauseMenu)

namespace {

engine::Button* ButtonAt(engine::Transform& root, std::string_view path) {
    engine::Transform* t = root.Find(path);
    return t ? t->GetGameObject().GetComponent<engine::Button>() : nullptr;
}

void Show(engine::GameObject* go, bool shown) {
    // Update calls this every frame, so SetActive is kept for real changes.
    if (go && go->ActiveSelf() != shown) go->SetActive(shown);
}

// The run's overlay has a canvas above all of the game's panels: it goes while
// the pause panel covers the run, or its bar would stand out over the dim.
void ShowRunHud(bool shown) {
    RunHud* hud = RunHud::Current();
    auto* canvas = hud ? hud->GetGameObject().GetComponent<engine::Canvas>() : nullptr;
    if (canvas && canvas->Enabled() != shown) canvas->SetEnabled(shown);
}

}  // namespace

bool PauseMenu::Running() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->State && !gm->Finish;
}

void PauseMenu::Awake() {
    engine::Transform& root = GetTransform();
    if (engine::Transform* p = root.Find("Panel")) panel_ = &p->GetGameObject();
    pauseButton = ButtonAt(root, "PauseButton");
    resumeButton = ButtonAt(root, "Panel/ResumeButton");
    restartButton = ButtonAt(root, "Panel/RestartButton");
    settingsButton = ButtonAt(root, "Panel/SettingsButton");
    // The settings button is left out of this check: without it the menu still pauses, resumes and
    // restarts.
    if (!panel_ || !pauseButton || !resumeButton || !restartButton) {
        engine::Log::Error("PauseMenu: the template lacks its panel or buttons; no pause menu");
        return;
    }
    pauseButton->onClick.AddListener([this] { Pause(); });
    resumeButton->onClick.AddListener([this] { Resume(); });
    restartButton->onClick.AddListener([this] { Restart(); });
    if (engine::Button* b = settingsButton.Get())
        b->onClick.AddListener([this] {
            if (SettingsMenu* s = settings.Get()) s->Open();
        });
    // Both start hidden; Update brings the button up once a run is on.
    panel_->SetActive(false);
    Show(&pauseButton->GetGameObject(), false);
}

void PauseMenu::Update() {
    // Written only while paused, so at other times the scale is left to whoever else sets it.
    if (paused_) engine::Time::SetTimeScale(0.0f);
    if (engine::Button* b = pauseButton.Get()) Show(&b->GetGameObject(), Running() && !paused_);
}

void PauseMenu::OnApplicationPause(bool paused) {
    // Acts on going to the background only. Coming back leaves the panel open until the player
    // resumes or restarts.
    if (paused && Running() && !paused_) Pause();
}

void PauseMenu::Pause() {
    if (paused_ || !Running()) return;
    paused_ = true;
    engine::Time::SetTimeScale(0.0f);
    Show(panel_.Get(), true);
    ShowRunHud(false);
    if (engine::Button* b = pauseButton.Get()) Show(&b->GetGameObject(), false);
}

void PauseMenu::Resume() {
    // Without this check, a call outside a pause would overwrite a time scale this menu does not
    // hold.
    if (!paused_) return;
    paused_ = false;
    // The settings can be open over the pause panel and must not stay over the resumed run.
    if (SettingsMenu* s = settings.Get()) s->Close();
    Show(panel_.Get(), false);
    ShowRunHud(true);
    // Offline keeps its own pause: the alert's checker restarts time when back.
    GameManager* gm = GameManager::Instance();
    engine::Time::SetTimeScale(gm && !gm->isConnected ? 0.0f : 1.0f);
}

void PauseMenu::Restart() {
    // The flag is cleared first, or the next Update would set the scale back to 0.
    paused_ = false;
    engine::Time::SetTimeScale(1.0f);
    if (GameManager* gm = GameManager::Instance()) gm->ReStart();
}

void InstallGameMenus() {
    GameManager* gm = GameManager::Instance();
    engine::GameObject* menu = gm ? gm->mainMenu.Get() : nullptr;
    // The safe area is found as the main menu's parent, so the menu must stay its direct child.
    engine::Transform* safeArea = menu ? menu->GetTransform().Parent() : nullptr;
    if (!safeArea) {
        engine::Log::Error(
            "InstallGameMenus: no main menu in the scene; no settings or pause menu");
        return;
    }
    engine::GameObject* settingsTemplate = engine::Resources::Load("SettingsMenu");
    engine::GameObject* pauseTemplate = engine::Resources::Load("PauseMenu");
    if (!settingsTemplate || !pauseTemplate) return;  // logged by the loader
    // Their panels' layers put them over the HUD, and the settings over the
    // pause panel, wherever they stand under the safe area.
    engine::GameObject* pause = engine::Instantiate(*pauseTemplate, safeArea);
    engine::GameObject* settings = engine::Instantiate(*settingsTemplate, safeArea);
    pause->SetActive(true);
    settings->SetActive(true);
    // The link is made after both menus are active. That is early enough, because the settings
    // button reads it at each press and not in Awake.
    if (auto* p = pause->GetComponent<PauseMenu>())
        p->settings = settings->GetComponent<SettingsMenu>();
}

}  // namespace game
