/*
 * Builds one JSON snapshot of the running game each time it is asked, looking every object up
 * afresh and keeping nothing between calls. Positions in game pixels go through the app's page
 * mapping, so a test can click where the result says. Parts whose object is not there are left out
 * or null, so a reader must check for a key before using it.
 */
#include "apps/web/WebDebugState.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSystem.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/crowd/ChibiManager.h"
#include "game/loading/LoadingSceneController.h"
#include "game/services/AdsBridge.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

namespace app_web {

namespace {

template <class T>
T* First(engine::Runtime& runtime) {
    // Null when there is none, which happens while scenes change; with several, the first found is
    // taken.
    auto found = runtime.FindObjectsOfType<T>(false);
    return found.empty() ? nullptr : found.front();
}

// Game pixels (origin bottom left of the viewport) to page CSS pixels.
nlohmann::json PagePoint(const engine::WebApp::PageMapping& m, engine::Vector2 game) {
    // Page y grows downwards, so the height is flipped before scaling. With scale 2, gameHeight
    // 1920, left 10 and top 0, the game point (540, 480) becomes x = 10 + 270 = 280 and y = 1440 /
    // 2 = 720.
    return {{"x", m.left + game.x / m.scale}, {"y", m.top + (m.gameHeight - game.y) / m.scale}};
}

// A clickable button's centre and size on the page; null when hidden or disabled.
nlohmann::json ButtonOnPage(const engine::WebApp::PageMapping& m, const engine::Button* button) {
    // The nullptr turns into a JSON null, so the button's key stays while it cannot be clicked.
    if (!button || !button->IsActiveAndEnabled() || !button->IsInteractable()) return nullptr;
    auto* rect = button->GetComponent<engine::RectTransform>();
    engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    if (!canvas) return nullptr;
    engine::Rect r = rect->ScaledCanvasRect();
    // A size is only scaled; the page's left and top offsets belong to the centre alone.
    engine::Vector2 size = canvas->CanvasToScreen(r.Size()) / m.scale;
    nlohmann::json out = PagePoint(m, canvas->CanvasToScreen(r.Center()));
    out["w"] = size.x;
    out["h"] = size.y;
    return out;
}

}  // namespace

std::string DebugState(engine::Runtime& runtime, const engine::WebApp& app) {
    const engine::WebApp::PageMapping m = app.Mapping();
    nlohmann::json out;
    out["frame"] = runtime.TimeData().frameCount;
    out["paused"] = engine::Platform::Paused();
    if (engine::AudioSystem* audio = engine::AudioSystem::Of(runtime)) {
        out["audio"] = {{"output", engine::AudioOutputName(audio->Output())},
                        {"music", audio->Music() != engine::kNoSound},
                        {"started", audio->Stats().started}};
    }
    auto* loading = First<game::LoadingSceneController>(runtime);
    // False too when there is no controller or no canvas group, not only when the overlay has
    // faded to 0.
    out["loading"] = loading && loading->canvasGroup && loading->canvasGroup->alpha > 0.0f;
    // A start of the game shows its app-open ad over the loading screen.
    out["appOpenAd"] = game::ads::IsAppOpenAdShowing();

    // Without a GameManager these keys are missing altogether, rather than 0 or false.
    if (auto* gm = First<game::GameManager>(runtime)) {
        out["coins"] = gm->Coin;
        out["stage"] = gm->Stage;
        out["income"] = gm->IncomeUpgradeCount;
        out["running"] = gm->State;
        out["finish"] = gm->Finish;
        out["online"] = gm->isConnected;
        out["menu"] = gm->mainMenu && gm->mainMenu->ActiveInHierarchy();
    }
    auto* crowd = First<game::ChibiManager>(runtime);
    if (crowd) out["teamSize"] = crowd->TeamSize;
    engine::Camera* camera = engine::Camera::Main();
    if (crowd && camera) {
        // The crowd steers its own object sideways.
        engine::Vector3 world = crowd->GetTransform().Position();
        engine::Vector3 screen = camera->WorldToScreenPoint(world);
        out["crowd"] = PagePoint(m, {screen.x, screen.y});
        // Added after the line above, which replaces the whole "crowd" object. This is the world
        // x, not scaled to the page.
        out["crowd"]["worldX"] = world.x;
    }

    // Made an object up front, so that with no buttons found it is written as {} and not null.
    nlohmann::json buttons = nlohmann::json::object();
    for (engine::Button* b : runtime.FindObjectsOfType<engine::Button>(false))
        if (b->GetGameObject().Name() == "StartButton") buttons["start"] = ButtonOnPage(m, b);
    if (auto* ui = First<game::UIManager>(runtime)) {
        buttons["teamSizeUpgrade"] = ButtonOnPage(m, ui->teamSizeUpgradeButton.Get());
        buttons["incomeUpgrade"] = ButtonOnPage(m, ui->incomeUpgradeButton.Get());
    }
    out["buttons"] = std::move(buttons);
    return out.dump();
}

}  // namespace app_web
