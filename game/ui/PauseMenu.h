#pragma once
// The run's pause: a control on the HUD stops the game (time scale 0, as the
// offline pause does) under a panel with resume, restart stage (the died
// stage's path, GameManager::ReStart) and the settings. Going to the
// background while running opens it, so the player comes back to a paused
// game. Built from the "PauseMenu" template under the safe area.
#include "engine/core/Component.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Button.h"

namespace game {

class SettingsMenu;

class PauseMenu : public engine::Component {
public:
    STAMPEDE_COMPONENT(PauseMenu)
    // After every other Update: the connection check writes the time scale
    // each frame, and a held pause must have the last word.
    static constexpr int kExecutionOrder = 10000;

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    void Pause();
    void Resume();
    void Restart();
    bool IsPaused() const { return paused_; }
    // A run is on the road: the control shows, and the pause can be taken.
    static bool Running();

    engine::Ref<engine::Button> pauseButton, resumeButton, restartButton, settingsButton;
    engine::Ref<SettingsMenu> settings;

private:
    engine::Ref<engine::GameObject> panel_;
    bool paused_ = false;
};

// Puts the settings screen and the pause menu under the game scene's safe
// area. One call as the game scene starts.
void InstallGameMenus();

}  // namespace game
