/*
 * Hides a scene change behind an overlay run by one shared controller. LoadScene subscribes to the
 * loaded event and starts LoadSceneProcess, which fades in, loads with activation held back, and
 * releases the scene once bar and ad allow it. The event then arrives in OnSceneLoaded, which
 * starts the fade-out and drops the subscription; after a failed load the process does both
 * itself.
 */
#include "game/loading/LoadingSceneController.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Resources.h"
#include "game/services/AdsBridge.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::LoadingSceneController)

void LoadingSceneController::Fields(engine::FieldVisitor& v) {
    v.Field("canvasGroup", canvasGroup);
    v.Field("progressBar", progressBar);
    v.Field("loadSceneName", loadSceneName);
}

LoadingSceneController* LoadingSceneController::Instance() {
    if (LoadingSceneController* live = instance_.Get()) return live;
    if (auto* found = engine::Runtime::Current().FindObjectOfType<LoadingSceneController>(true)) {
        instance_ = found;
        return found;
    }
    return Create();
}

// Two fallbacks keep the result usable: a bare object when the prefab yields none, and an added
// component when the prefab carries no controller.
LoadingSceneController* LoadingSceneController::Create() {
    std::string error;
    engine::GameObject* tmpl = engine::Resources::Load(kPrefabName, error);
    engine::GameObject* go = tmpl ? engine::Instantiate(*tmpl) : nullptr;
    if (!go) {
        // Without its resource the overlay still loads scenes, just with nothing to see.
        engine::Log::Error(std::string("LoadingSceneController: cannot make '") + kPrefabName +
                           "': " + error);
        go = engine::GameObject::Create("LoadingUI");
        go->AddComponent<LoadingSceneController>();
    }
    auto* controller = go->GetComponent<LoadingSceneController>();
    if (!controller) {
        engine::Log::Error(std::string(kPrefabName) + " has no LoadingSceneController");
        controller = go->AddComponent<LoadingSceneController>();
    }
    instance_ = controller;
    engine::DontDestroyOnLoad(go);
    return controller;
}

void LoadingSceneController::Awake() {
    // A second controller, such as one placed in a newly loaded scene, gets the first one from
    // Instance and removes its own object.
    if (Instance() != this) {
        engine::Destroy(&GetGameObject());
        return;
    }
    engine::DontDestroyOnLoad(&GetGameObject());
}

void LoadingSceneController::OnDestroy() {
    // The loaded handler captures a bare this, so it must be gone before the object is.
    Unsubscribe();
}

void LoadingSceneController::Unsubscribe() {
    if (loadedSubscription_ == 0) return;
    engine::Runtime::Current().Scenes().UnsubscribeSceneLoaded(loadedSubscription_);
    loadedSubscription_ = 0;
}

void LoadingSceneController::LoadScene(const std::string& sceneName) {
    // A finished fade-out leaves the object inactive, so a reused overlay has to be switched on
    // before its routine starts.
    GetGameObject().SetActive(true);
    // Dropping an earlier subscription first keeps a repeated call from leaving two handlers
    // registered.
    Unsubscribe();
    loadedSubscription_ = engine::Runtime::Current().Scenes().SubscribeSceneLoaded(
        [this](engine::Scene& scene, engine::LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
    loadSceneName = sceneName;
    StartRoutine(LoadSceneProcess());
}

// The timer runs at three times real time, so a fade takes about a third of a second. With 0.1 s
// frames it reads 0.3, 0.6, 0.9, 1.2; the clamp makes the last alpha exactly 1 (0 when fading out)
// before false ends the loop.
bool LoadingSceneController::FadeStep(bool isFadeIn, float& timer) {
    timer += engine::Time::UnscaledDeltaTime() * 3.0f;
    const float t = std::clamp(timer, 0.0f, 1.0f);
    if (engine::CanvasGroup* g = canvasGroup.Get()) g->alpha = isFadeIn ? t : 1.0f - t;
    return timer <= 1.0f;
}

engine::Routine LoadingSceneController::LoadSceneProcess() {
    if (engine::Image* bar = progressBar.Get()) bar->SetFillAmount(0);
    float fadeTimer = 0;
    co_await engine::NextFrame();
    while (FadeStep(true, fadeTimer)) co_await engine::NextFrame();

    auto op = engine::Runtime::Current().Scenes().LoadSceneAsync(loadSceneName);
    op->SetAllowSceneActivation(false);
    float timer = 0;
    const float MaxTimer = kMaxTimer;
    bool heldForAd = false;  // the first-start ad was shown over the held scene
    while (!op->IsDone()) {
        co_await engine::NextFrame();
        if (op->Failed()) {
            engine::Log::Error("LoadingSceneController: scene '" + loadSceneName +
                               "' could not be loaded");
            Unsubscribe();
            StartRoutine(Fade(false));
            co_return;
        }
        engine::Image* bar = progressBar.Get();
        if (op->Progress() < 0.9f) {
            if (bar) bar->SetFillAmount(op->Progress());
            continue;
        }
        // Loaded and held: the bar runs from 0.9 to 1 over one second of real time.
        timer += engine::Time::UnscaledDeltaTime();
        const float fill = 0.9f + 0.1f * std::clamp(timer, 0.0f, 1.0f);
        if (bar) bar->SetFillAmount(fill);
        // Without a bar the computed fill is used, so a missing image does not block the release.
        const float shown = bar ? bar->FillAmount() : fill;
        if (shown < 1.0f) continue;
        // Never under an app-open ad: the game would start behind it.
        if (ads::IsAppOpenAdShowing()) {
            heldForAd = true;
            continue;
        }
        // A loaded ad still awaited by the first-start step is about to show:
        // releasing now would start the game beneath it.
        const bool adReady =
            timer <= MaxTimer &&
            (appOpenAdReady ? appOpenAdReady()
                            : ads::IsAppOpenAdLoaded() && !ads::FirstStartAdPending());
        // The timer starts when loading ends and the bar takes its first second, so a ready ad
        // releases the scene after about 1 s, and no ad after just over 5 s. The check for a
        // showing ad comes earlier, so even the time limit waits for that ad to close; heldForAd
        // then releases without asking for readiness again.
        if (heldForAd || timer > MaxTimer || adReady) {
            op->SetAllowSceneActivation(true);
            co_return;
        }
    }
}

void LoadingSceneController::OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode) {
    // Another scene may finish loading in the meantime; only the requested name ends the overlay.
    if (scene.Name() != loadSceneName) return;
    StartRoutine(Fade(false));
    Unsubscribe();
}

engine::Routine LoadingSceneController::Fade(bool isFadeIn) {
    float timer = 0;
    co_await engine::NextFrame();
    while (FadeStep(isFadeIn, timer)) co_await engine::NextFrame();
    if (!isFadeIn) GetGameObject().SetActive(false);
}

}  // namespace game
