/*
 * Finds the settings panel and its buttons by path below its own transform, then connects them in
 * Awake. The switches keep no values of their own: a press flips the setting in SoundDirector, and
 * Refresh reads it back into the label. Update decides when the gear is visible, while Open and
 * Close only switch the panel. The paths are a contract with the template, so renaming an object
 * there breaks the lookup.
 */
#include "game/ui/SettingsMenu.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/sdk/SdkServices.h"
#include "game/audio/SoundDirector.h"
#include "game/services/GDPR.h"
#include "game/session/GameManager.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::SettingsMenu)

namespace {

// Gives null both for a path that leads nowhere and for an object without a button, so Awake can
// test the results together.
engine::Button* ButtonAt(engine::Transform& root, std::string_view path) {
    engine::Transform* t = root.Find(path);
    return t ? t->GetGameObject().GetComponent<engine::Button>() : nullptr;
}

void SetLabel(engine::Button* button, const std::string& text) {
    if (!button) return;
    if (auto* label = button->GetGameObject().GetComponentInChildren<engine::Text>(true))
        label->text = text;
}

}  // namespace

std::string SettingsMenu::SwitchText(const char* name, bool on) {
    return std::string(name) + (on ? ": ON" : ": OFF");
}

void SettingsMenu::Awake() {
    engine::Transform& root = GetTransform();
    if (engine::Transform* p = root.Find("Panel")) panel_ = &p->GetGameObject();
    gearButton = ButtonAt(root, "GearButton");
    soundButton = ButtonAt(root, "Panel/SoundButton");
    musicButton = ButtonAt(root, "Panel/MusicButton");
    vibrationButton = ButtonAt(root, "Panel/VibrationButton");
    privacyButton = ButtonAt(root, "Panel/PrivacyButton");
    closeButton = ButtonAt(root, "Panel/CloseButton");
    // The privacy button is left out of this test because it is optional: each use of it checks
    // for null.
    if (!panel_ || !gearButton || !soundButton || !musicButton || !vibrationButton ||
        !closeButton) {
        engine::Log::Error(
            "SettingsMenu: the template lacks its panel or buttons; no settings screen");
        return;
    }
    gearButton->onClick.AddListener([this] { Open(); });
    closeButton->onClick.AddListener([this] { Close(); });
    // The label is redrawn from what the director holds after the change, not from the value asked
    // for, so it cannot drift from the real setting.
    soundButton->onClick.AddListener([this] {
        SoundDirector::SetSoundOn(!SoundDirector::SoundOn());
        Refresh();
    });
    musicButton->onClick.AddListener([this] {
        SoundDirector::SetMusicOn(!SoundDirector::MusicOn());
        Refresh();
    });
    vibrationButton->onClick.AddListener([this] {
        SoundDirector::SetVibrationOn(!SoundDirector::VibrationOn());
        Refresh();
    });
    if (engine::Button* privacy = privacyButton.Get()) {
        privacy->onClick.AddListener([] { GDPR::ShowPrivacyOptionsForm(); });
    }
    panel_->SetActive(false);
    Refresh();
}

void SettingsMenu::Update() {
    // The gear belongs to the main menu, and hides while the panel covers it.
    GameManager* gm = GameManager::Instance();
    engine::GameObject* menu = gm ? gm->mainMenu.Get() : nullptr;
    // This component sits on the gear's parent, so hiding the gear does not stop the check that
    // brings it back.
    const bool show = menu && menu->ActiveInHierarchy() && !IsOpen();
    if (engine::Button* gear = gearButton.Get())
        if (gear->GetGameObject().ActiveSelf() != show) gear->GetGameObject().SetActive(show);
}

void SettingsMenu::Open() {
    engine::GameObject* panel = panel_.Get();
    if (!panel) return;
    // Read again before showing, since a setting or the consent answer may have changed while the
    // panel was shut.
    Refresh();
    panel->SetActive(true);
}

void SettingsMenu::Close() {
    if (engine::GameObject* panel = panel_.Get()) panel->SetActive(false);
}

bool SettingsMenu::IsOpen() const {
    const engine::GameObject* panel = panel_.Get();
    return panel && panel->ActiveSelf();
}

void SettingsMenu::Refresh() {
    SetLabel(soundButton.Get(), SwitchText("SOUND", SoundDirector::SoundOn()));
    SetLabel(musicButton.Get(), SwitchText("MUSIC", SoundDirector::MusicOn()));
    SetLabel(vibrationButton.Get(), SwitchText("VIBRATION", SoundDirector::VibrationOn()));
    // Only where consent rules apply, as the consent service tells after its refresh.
    if (engine::Button* privacy = privacyButton.Get()) {
        auto consent = engine::SdkServices::Current().consent;
        // With no consent service the button is hidden, just as when the rules do not apply.
        const bool applies = consent && consent->PrivacyOptionsRequired();
        if (privacy->GetGameObject().ActiveSelf() != applies)
            privacy->GetGameObject().SetActive(applies);
    }
}

}  // namespace game
