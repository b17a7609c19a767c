#pragma once
// The loading overlay: a full-screen layer with a progress bar that fades in,
// loads a scene in the background, holds the loaded scene back until the
// app-open ad is ready (or 5 s have passed), lets it start and fades out. The
// overlay object outlives scene loads and is reused. All timing is real time,
// so a paused game (time scale 0) does not stop it.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace game {

class LoadingSceneController : public engine::Component {
public:
    STAMPEDE_COMPONENT(LoadingSceneController)

    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::Image> progressBar;
    std::string loadSceneName;

    // The live overlay; found in the loaded scenes or made from "LoadingUI_Prefab".
    static LoadingSceneController* Instance();
    // Whether an app-open ad is ready; the ads manager unless a tool or test sets it.
    static inline std::function<bool()> appOpenAdReady;

    void Awake() override;
    void OnDestroy() override;
    void Fields(engine::FieldVisitor& visitor) override;

    void LoadScene(const std::string& sceneName);

    static constexpr float kMaxTimer = 5.0f;
    static constexpr const char* kPrefabName = "LoadingUI_Prefab";

private:
    static LoadingSceneController* Create();
    engine::Routine LoadSceneProcess();
    engine::Routine Fade(bool isFadeIn);
    // One fade step; true while the fade goes on.
    bool FadeStep(bool isFadeIn, float& timer);
    void OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode);
    void Unsubscribe();

    static inline engine::Ref<LoadingSceneController> instance_;
    int loadedSubscription_ = 0;
};

}  // namespace game
