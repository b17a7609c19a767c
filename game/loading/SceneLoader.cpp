/*
 * Asks the shared loading overlay for the first scene when its object starts.
 */
#include "game/loading/SceneLoader.h"

#include "game/loading/LoadingSceneController.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::SceneLoader)

void SceneLoader::Start() {
    LoadingSceneController::Instance()->LoadScene(kFirstScene);
}

}  // namespace game
