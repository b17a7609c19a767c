// Screenshots of panels that open over other panels, reached through the
// pointer as a player would: the card book with an owned card's viewer open,
// and the selector's "Not enough coin" after a purchase it cannot pay. Then
// the PNG itself must show the upper panel's control in its own colour, so a
// panel drawn under another fails here as it would on the player's screen.
// Usage: panel_shots book|notice FILE.png. Exit 0 when the shot passes.
#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "apps/GameSystems.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/Resources.h"
#include "engine/platform/Platform.h"
#include "engine/platform/sdl/SdlApp.h"
#include "engine/save/MemoryStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/shop/ChibiSelector.h"
#include "game/shop/ChibiSlot.h"
#include "game/shop/Collection.h"
#include "game/shop/Slot.h"
#include "game/shop/Slot_CardData.h"
#include "game/ui/StartTutorial.h"
#include "game/ui/UIManager.h"

namespace {

// One step of a script: done when it returns true; called once per frame.
using Step = std::function<bool(engine::Runtime&)>;

engine::GameObject* Named(engine::Runtime& rt, const char* name) {
    engine::Scene* scene = rt.Scenes().ActiveScene();
    return scene ? scene->Find(name, true) : nullptr;
}

bool Shown(engine::GameObject* go) { return go && go->ActiveInHierarchy(); }

// A press this frame at the centre of `go`, released the next.
struct Clicker {
    int phase = 0;
    bool Click(engine::Runtime& rt, engine::GameObject* go) {
        engine::PointerState& p = rt.Pointer();
        if (phase == 1) {
            p.held = false;
            p.down = false;
            p.up = true;
            phase = 0;
            return true;
        }
        if (!Shown(go)) return false;
        auto* rect = go->GetComponent<engine::RectTransform>();
        engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
        if (!canvas) return false;
        const engine::Vector2 at = canvas->CanvasToScreen(rect->ScaledCanvasRect().Center());
        // Only once the control would take the press (the loading overlay gone).
        engine::EventSystem* events = engine::EventSystem::Current();
        engine::Graphic* hit = events ? events->Raycast(at) : nullptr;
        if (!hit || !hit->GetTransform().IsChildOf(go->GetTransform())) return false;
        p.position = at;
        p.down = p.held = true;
        p.up = false;
        phase = 1;
        return false;
    }
};

Step Wait(int frames) {
    auto left = std::make_shared<int>(frames);
    return [left](engine::Runtime&) { return --*left <= 0; };
}

Step ClickOn(std::function<engine::GameObject*(engine::Runtime&)> find) {
    auto clicker = std::make_shared<Clicker>();
    return [clicker, find](engine::Runtime& rt) { return clicker->Click(rt, find(rt)); };
}

Step UntilShown(const char* name) {
    return [name](engine::Runtime& rt) { return Shown(Named(rt, name)); };
}

game::UIManager* Ui(engine::Runtime& rt) { return rt.FindObjectOfType<game::UIManager>(); }

// Where the control on top stands on screen and the colour it is drawn in.
struct Expected {
    engine::Rect pixels;  // bottom-left origin
    engine::Color color;
    float share = 0;  // of the rectangle that must be in that colour
    std::string what;
};

bool Measure(engine::Runtime& rt, const std::string& shot, Expected& out) {
    game::UIManager* ui = Ui(rt);
    if (!ui) return false;
    engine::Graphic* g = nullptr;
    if (shot == "book" && ui->illustrationClose) {
        g = ui->illustrationClose->GetGameObject().GetComponent<engine::Image>();
        out.share = 0.5f;  // a plain button, its label aside
        out.what = "the viewer's close button";
    } else if (shot == "notice" && ui->notifyMessage) {
        g = ui->notifyMessage.Get();
        out.share = 0.02f;  // the strokes of a line of text
        out.what = "\"Not enough coin\"";
    }
    if (!g) return false;
    auto* rect = g->GetGameObject().GetComponent<engine::RectTransform>();
    engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    if (!canvas) return false;
    const engine::Rect r = rect->ScaledCanvasRect();
    out.pixels = {canvas->CanvasToScreen(r.min), canvas->CanvasToScreen(r.max)};
    out.color = g->color;
    return true;
}

// The share of the expected rectangle drawn in the expected colour.
float ShareInColour(const std::string& path, const Expected& e, int screenHeight) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!px) return -1;
    // The window may hold the game scaled; the shot is of the whole window.
    const float sy = static_cast<float>(h) / static_cast<float>(screenHeight);
    const int x0 = static_cast<int>(e.pixels.min.x * sy), x1 = static_cast<int>(e.pixels.max.x * sy);
    const int y0 = static_cast<int>(h - e.pixels.max.y * sy), y1 = static_cast<int>(h - e.pixels.min.y * sy);
    const float want[3] = {e.color.r * 255, e.color.g * 255, e.color.b * 255};
    int inside = 0, matching = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
            const unsigned char* p = px + 3 * (static_cast<size_t>(y) * w + x);
            ++inside;
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::fabs(p[c] - want[c]) <= 24;
            matching += near ? 1 : 0;
        }
    stbi_image_free(px);
    return inside ? static_cast<float>(matching) / static_cast<float>(inside) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "book") != 0 && std::strcmp(argv[1], "notice") != 0)) {
        std::fprintf(stderr, "usage: panel_shots book|notice FILE.png\n");
        return 2;
    }
    const std::string shot = argv[1], path = argv[2];
#if defined(STAMPEDE_SOURCE_ASSETS)
    engine::Resources::SetRoot(STAMPEDE_SOURCE_ASSETS);
#endif
    engine::MemoryStore store;
    game::PlayerPrefs::SetStore(&store);
    store.SetBool(game::StartTutorial::kDoneKey, true);
    if (shot == "book") store.SetBool("card_01_low", true);
    if (shot == "notice") store.SetInt(KeyStore::CoinKey, 999);
    engine::Platform::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);

    engine::Runtime runtime;
    engine::SimSettings sim;
    sim.ads.fillRate = 0;  // no advertisement over the menu
    app::GameSystems systems(runtime, sim);
    if (!runtime.Scenes().LoadSceneNow("Entry")) return 1;

    std::vector<Step> script = {UntilShown("MainMenu")};
    if (shot == "book") {
        script.push_back(ClickOn([](engine::Runtime& rt) { return Named(rt, "CollectionButton"); }));
        script.push_back(Wait(30));
        script.push_back(ClickOn([](engine::Runtime& rt) -> engine::GameObject* {
            auto* book = Named(rt, "CollectionBook");
            auto* c = book ? book->GetComponent<game::Collection>() : nullptr;
            if (!c || c->slots.empty() || !c->slots[0] || c->slots[0]->slots.empty()) return nullptr;
            game::Slot* cell = c->slots[0]->slots[0].Get();
            return cell && cell->SlotButton ? &cell->SlotButton->GetGameObject() : nullptr;
        }));
    } else {
        script.push_back(ClickOn([](engine::Runtime& rt) -> engine::GameObject* {
            game::UIManager* ui = Ui(rt);
            return ui && ui->ChibiSelectorButton ? &ui->ChibiSelectorButton->GetGameObject() : nullptr;
        }));
        script.push_back(UntilShown("ChibiSelectPanel"));
        script.push_back(Wait(30));
        script.push_back(ClickOn([](engine::Runtime& rt) -> engine::GameObject* {
            game::UIManager* ui = Ui(rt);
            game::ChibiSelector* s = ui ? rt.FindObjectOfType<game::ChibiSelector>() : nullptr;
            if (!s || !s->content || s->content->ChildCount() < 2) return nullptr;
            return &s->content->GetChild(1)->GetGameObject();
        }));
        script.push_back(Wait(10));
        script.push_back(ClickOn([](engine::Runtime& rt) -> engine::GameObject* {
            game::UIManager* ui = Ui(rt);
            game::ChibiSelector* s = ui ? rt.FindObjectOfType<game::ChibiSelector>() : nullptr;
            return s && s->OpenButton ? &s->OpenButton->GetGameObject() : nullptr;
        }));
    }
    // Until the upper panel is fully there: frames are paced by the display, so
    // a count of frames is not a length of time.
    script.push_back([shot](engine::Runtime& rt) {
        game::UIManager* ui = Ui(rt);
        if (!ui) return false;
        if (shot == "book") return Shown(ui->illustrationPanel.Get());
        return ui->notifyMessage && ui->notifyMessage->GetTransform().LocalScale().x >= 0.999f;
    });
    script.push_back(Wait(3));

    engine::SdlApp window(runtime);
    if (!window.Open({})) return 1;
    size_t next = 0;
    int frames = 0;
    bool asked = false;
    Expected expected;
    bool measured = false;
    int code = window.Run([&] {
        if (++frames > 60 * 60) {
            std::fprintf(stderr, "panel_shots: %s: step %zu never finished\n", shot.c_str(), next);
            window.RequestQuit();
            return;
        }
        if (next < script.size()) {
            if (script[next](runtime)) ++next;
            return;
        }
        if (!asked) {
            measured = Measure(runtime, shot, expected);
            window.RequestScreenshot(path);
            window.RequestQuit();
            asked = true;
        }
    });
    game::PlayerPrefs::SetStore(nullptr);
    if (!asked || code != 0) return 1;
    if (!measured) {
        std::fprintf(stderr, "panel_shots: %s: the scene has no control to look for\n", shot.c_str());
        return 1;
    }
    const float share = ShareInColour(path, expected, runtime.ScreenHeight());
    const bool ok = share >= expected.share;
    std::printf("  %-5s %s on top: %.3f of its box in its colour (at least %.3f)\n", ok ? "ok" : "FAIL",
                expected.what.c_str(), share, expected.share);
    return ok ? 0 : 1;
}
