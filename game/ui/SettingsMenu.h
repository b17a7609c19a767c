#pragma once
// The settings screen: a gear on the main menu opens a panel of three
// switches (sound, music, vibration, saved and applied at once) and, where the
// consent service says consent rules apply, "Privacy options", which shows the
// consent form again. Built from the "SettingsMenu" template under the safe area.
#include "engine/core/Component.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace game {

class SettingsMenu : public engine::Component {
public:
    STAMPEDE_COMPONENT(SettingsMenu)

    void Awake() override;
    void Update() override;

    void Open();
    void Close();
    bool IsOpen() const;

    // The label a switch shows: "SOUND: ON", "MUSIC: OFF"...
    static std::string SwitchText(const char* name, bool on);

    engine::Ref<engine::Button> gearButton, soundButton, musicButton, vibrationButton,
        privacyButton, closeButton;

private:
    void Refresh();

    engine::Ref<engine::GameObject> panel_;
};

}  // namespace game
