// The illustration viewer and the opening and closing of the character
// selector, with the camera's zoom towards the crowd.
#include "engine/core/Log.h"
#include "game/camera/CameraController.h"
#include "game/ui/UIManager.h"

namespace game {

void UIManager::ShowIllustration(std::shared_ptr<engine::Sprite> _sprite) {
    if (!_sprite) engine::Log::Error("UIManager: no picture was given; the viewer shows none");
    if (engine::Image* img = illustration.Get()) img->sprite = std::move(_sprite);
    if (engine::GameObject* panel = illustrationPanel.Get()) panel->SetActive(true);
}

void UIManager::ActivateChibiSelector() {
    if (engine::GameObject* menu = mainMenu.Get()) menu->SetActive(false);
    // The callback holds a copy of the Ref, not this: the zoom ends later, and a Ref to an object
    // destroyed meanwhile reads empty, so nothing is opened.
    engine::Ref<engine::GameObject> panel = chibiSelectPanel;
    CameraController::Instance()->ZoomIn([panel] {
        if (engine::GameObject* p = panel.Get()) p->SetActive(true);
    });
}

// Unlike opening, closing does not wait for the camera: the panel goes and the menu returns as the
// zoom out begins.
void UIManager::InActivateChibiSelector() {
    CameraController::Instance()->ZoomOut();
    if (engine::GameObject* menu = mainMenu.Get()) menu->SetActive(true);
    if (engine::GameObject* panel = chibiSelectPanel.Get()) panel->SetActive(false);
}

}  // namespace game
