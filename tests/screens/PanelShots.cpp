// Screenshots of panels reached through the pointer as a player would, then
// checked on the PNG itself:
//   book     the card book with an owned card's viewer open: the viewer's
//            close button in its own colour (a panel drawn under another fails);
//   notice   the selector's "Not enough coin" after a purchase it cannot pay;
//   selector the character selector with a locked slot picked,
//   cards    the card book's first page,
//   died     the died panel of a run whose last unit is lost at its start,
//   settings the settings opened by the menu's gear,
//   pause    the pause panel opened by the run's pause control:
//            every caption's ink at least as tall as "TEAM SIZE" on the menu
//            (shot first), and with a safe area the panel's backdrop over the
//            strips outside it.
// Usage: panel_shots KIND FILE.png [--window WxH] [--shot-size WxH] [--safe T,B,L,R]
// (the safe area in window points, as the game's --safe-area). Exit 0 when
// the shot passes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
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
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"
#include "game/shop/ChibiSelector.h"
#include "game/shop/ChibiSlot.h"
#include "game/shop/Collection.h"
#include "game/shop/Slot.h"
#include "game/shop/Slot_CardData.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/SettingsMenu.h"
#include "game/ui/StartTutorial.h"
#include "game/ui/UIManager.h"
#include "tests/screens/Pixels.h"

namespace {

// One step of a script: done when it returns true; called once per frame.
using Step = std::function<bool(engine::Runtime&)>;

engine::GameObject* Named(engine::Runtime& rt, const char* name) {
    engine::Scene* scene = rt.Scenes().ActiveScene();
    return scene ? scene->Find(name, true) : nullptr;
}

bool Shown(engine::GameObject* go) {
    return go && go->ActiveInHierarchy();
}

game::UIManager* Ui(engine::Runtime& rt) {
    return rt.FindObjectOfType<game::UIManager>();
}

// Whether a press at the centre of `go` would land on it (nothing, such as
// the loading overlay, drawn over it).
bool OnTop(engine::GameObject* go, engine::Vector2* at = nullptr) {
    if (!Shown(go)) return false;
    auto* rect = go->GetComponent<engine::RectTransform>();
    engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    if (!canvas) return false;
    const engine::Vector2 centre = canvas->CanvasToScreen(rect->ScaledCanvasRect().Center());
    engine::EventSystem* events = engine::EventSystem::Current();
    engine::Graphic* hit = events ? events->Raycast(centre) : nullptr;
    if (at) *at = centre;
    return hit && hit->GetTransform().IsChildOf(go->GetTransform());
}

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
        engine::Vector2 at;
        if (!OnTop(go, &at)) return false;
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

Step ClickNamed(const char* name) {
    return ClickOn([name](engine::Runtime& rt) { return Named(rt, name); });
}

Step UntilShown(const char* name) {
    return [name](engine::Runtime& rt) { return Shown(Named(rt, name)); };
}

// A screen rectangle as fractions of the screen, rows from the top.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Box ScreenBox(engine::RectTransform& rect, engine::Runtime& rt, float minHeightUnits,
              int alignRow) {
    engine::Canvas* canvas = rect.GetCanvas();
    engine::Rect r = rect.ScaledCanvasRect();
    // The glyphs may stand taller than a short box: middle labels centre on
    // it, top and bottom ones hang from its edge.
    const float extra = std::max(0.0f, minHeightUnits - r.Size().y);
    if (alignRow == 0)
        r.min.y -= extra;
    else if (alignRow == 2)
        r.max.y += extra;
    else
        r.min.y -= extra * 0.5f, r.max.y += extra * 0.5f;
    const engine::Vector2 a = canvas->CanvasToScreen(r.min), b = canvas->CanvasToScreen(r.max);
    const float w = static_cast<float>(rt.ScreenWidth()), h = static_cast<float>(rt.ScreenHeight());
    return {a.x / w, 1 - b.y / h, b.x / w, 1 - a.y / h};
}

struct Caption {
    std::string text;
    Box box;
    int colour[3] = {0, 0, 0};
};

bool CaptionOf(engine::Text& t, engine::Runtime& rt, Caption& out) {
    auto* rect = t.GetGameObject().GetComponent<engine::RectTransform>();
    if (!rect || !rect->GetCanvas() || t.color.a < 0.9f) return false;
    out.text = t.text;
    const int lines = 1 + static_cast<int>(std::count(t.text.begin(), t.text.end(), '\n'));
    out.box =
        ScreenBox(*rect, rt, t.DrawnFontSize() * 1.3f * lines, static_cast<int>(t.alignment) / 3);
    out.colour[0] = static_cast<int>(t.color.r * 255 + 0.5f);
    out.colour[1] = static_cast<int>(t.color.g * 255 + 0.5f);
    out.colour[2] = static_cast<int>(t.color.b * 255 + 0.5f);
    return true;
}

int InkOf(const shots::Picture& img, const Caption& c) {
    return shots::InkHeight(img, static_cast<int>(c.box.x0 * img.w),
                            static_cast<int>(c.box.y0 * img.h),
                            static_cast<int>(std::ceil(c.box.x1 * img.w)),
                            static_cast<int>(std::ceil(c.box.y1 * img.h)), c.colour);
}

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
    shots::Picture img;
    if (!img.Load(path)) return -1;
    // The window may hold the game scaled; the shot is of the whole window.
    const float sy = static_cast<float>(img.h) / static_cast<float>(screenHeight);
    const int x0 = static_cast<int>(e.pixels.min.x * sy),
              x1 = static_cast<int>(e.pixels.max.x * sy);
    const int y0 = static_cast<int>(img.h - e.pixels.max.y * sy),
              y1 = static_cast<int>(img.h - e.pixels.min.y * sy);
    const float want[3] = {e.color.r * 255, e.color.g * 255, e.color.b * 255};
    int inside = 0, matching = 0;
    for (int y = std::max(0, y0); y < std::min(img.h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.w, x1); ++x) {
            const unsigned char* p = img.At(x, y);
            ++inside;
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::fabs(p[c] - want[c]) <= 24;
            matching += near ? 1 : 0;
        }
    return inside ? static_cast<float>(matching) / static_cast<float>(inside) : -1;
}

// What a caption shot records from the scene, to read off the two pictures.
struct CaptionShot {
    Caption reference;  // "TEAM SIZE" on the menu
    std::vector<Caption> menuCaptions, captions;
    bool haveBackdrop = false;
    float backdrop[3] = {0, 0, 0};
    float backdropAlpha = 0;
};

// The "Panel" child of a menu built from a template (both menus have one).
template <class Menu>
engine::GameObject* MenuPanel(engine::Runtime& rt) {
    Menu* menu = rt.FindObjectOfType<Menu>();
    engine::Transform* t = menu ? menu->GetTransform().Find("Panel") : nullptr;
    return t ? &t->GetGameObject() : nullptr;
}

engine::GameObject* PanelOf(engine::Runtime& rt, const std::string& kind) {
    game::UIManager* ui = Ui(rt);
    if (!ui) return nullptr;
    if (kind == "selector") return ui->chibiSelectPanel.Get();
    if (kind == "cards") return Named(rt, "CollectionBook");
    if (kind == "died") return ui->diedPanel.Get();
    if (kind == "settings") return MenuPanel<game::SettingsMenu>(rt);
    if (kind == "pause") return MenuPanel<game::PauseMenu>(rt);
    return nullptr;
}

void RecordCaptions(engine::Runtime& rt, engine::GameObject& root, std::vector<Caption>& out) {
    for (engine::Text* t : root.GetComponentsInChildren<engine::Text>()) {
        Caption c;
        if (engine::EventSystem::Shows(t->GetGameObject()) && CaptionOf(*t, rt, c))
            out.push_back(c);
    }
}

void RecordPanel(engine::Runtime& rt, engine::GameObject& panel, CaptionShot& out) {
    RecordCaptions(rt, panel, out.captions);
    // The backdrop: the first shown picture of the panel over the whole canvas.
    for (engine::Image* img : panel.GetComponentsInChildren<engine::Image>()) {
        auto* rect = img->GetGameObject().GetComponent<engine::RectTransform>();
        engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
        if (!canvas || !engine::EventSystem::Shows(img->GetGameObject())) continue;
        const engine::Rect r = rect->ScaledCanvasRect(), all = canvas->CanvasRectangle();
        if (r.min.x > all.min.x + 0.5f || r.min.y > all.min.y + 0.5f ||
            r.max.x < all.max.x - 0.5f || r.max.y < all.max.y - 0.5f)
            continue;
        out.haveBackdrop = true;
        out.backdrop[0] = img->color.r * 255, out.backdrop[1] = img->color.g * 255,
        out.backdrop[2] = img->color.b * 255;
        out.backdropAlpha = img->color.a;
        break;
    }
}

bool ParseSize(const char* v, int& w, int& h) {
    return std::sscanf(v, "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* kinds[] = {"book", "notice", "selector", "cards", "died", "settings", "pause"};
    const bool known =
        argc >= 3 && std::any_of(std::begin(kinds), std::end(kinds),
                                 [&](const char* k) { return std::strcmp(argv[1], k) == 0; });
    engine::SdlAppOptions options;
    int shotW = 0, shotH = 0;
    bool ok = known;
    for (int i = 3; ok && i < argc; i += 2) {
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v)
            ok = false;
        else if (std::strcmp(argv[i], "--window") == 0)
            ok = ParseSize(v, options.windowWidth, options.windowHeight);
        else if (std::strcmp(argv[i], "--shot-size") == 0)
            ok = ParseSize(v, shotW, shotH);
        else if (std::strcmp(argv[i], "--safe") == 0)
            ok = std::sscanf(v, "%f,%f,%f,%f", &options.safeInsets.top, &options.safeInsets.bottom,
                             &options.safeInsets.left, &options.safeInsets.right) == 4;
        else
            ok = false;
    }
    if (!ok) {
        std::fprintf(stderr,
                     "usage: panel_shots book|notice|selector|cards|died|settings|pause FILE.png "
                     "[--window WxH] "
                     "[--shot-size WxH] [--safe T,B,L,R]\n");
        return 2;
    }
    const std::string shot = argv[1], path = argv[2];
    const bool captions = shot == "selector" || shot == "cards" || shot == "died" ||
                          shot == "settings" || shot == "pause";
    const std::string refPath = path + ".menu.png";
#if defined(STAMPEDE_SOURCE_ASSETS)
    engine::Resources::SetRoot(STAMPEDE_SOURCE_ASSETS);
#endif
    engine::MemoryStore store;
    game::PlayerPrefs::SetStore(&store);
    store.SetBool(game::StartTutorial::kDoneKey, true);
    store.SetBool(KeyStore::DragTutorialDoneKey, true);
    if (shot == "book") store.SetBool("card_01_low", true);
    if (shot == "notice") store.SetInt(KeyStore::CoinKey, 999);
    if (shot == "selector") store.SetInt(KeyStore::CoinKey, 1100);
    engine::Platform::SetInternetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);

    engine::Runtime runtime;
    engine::SimSettings sim;
    sim.ads.fillRate = 0;  // no advertisement over the menu
    app::GameSystems systems(runtime, sim);
    if (!runtime.Scenes().LoadSceneNow("Entry")) return 1;
    engine::SdlApp window(runtime);
    if (!window.Open(options)) return 1;

    CaptionShot record;
    std::vector<Step> script = {UntilShown("MainMenu")};
    if (captions) {
        // The menu first, once nothing covers it: "TEAM SIZE" is the measure.
        script.push_back([](engine::Runtime& rt) { return OnTop(Named(rt, "TeamSizeRow")); });
        script.push_back(Wait(10));
        script.push_back([&](engine::Runtime& rt) {
            engine::GameObject* row = Named(rt, "TeamSizeRow");
            engine::Transform* title = row ? row->GetTransform().Find("Title") : nullptr;
            auto* text = title ? title->GetGameObject().GetComponent<engine::Text>() : nullptr;
            if (!text || !CaptionOf(*text, rt, record.reference)) {
                std::fprintf(stderr, "panel_shots: the menu has no TEAM SIZE caption\n");
                window.RequestQuit();
                return false;
            }
            if (engine::GameObject* menu = Named(rt, "MainMenu"))
                RecordCaptions(rt, *menu, record.menuCaptions);
            window.RequestScreenshot(refPath, shotW, shotH);
            return true;
        });
        script.push_back(Wait(2));
    }
    if (shot == "book") {
        script.push_back(ClickNamed("CollectionButton"));
        script.push_back(Wait(30));
        script.push_back(ClickOn([](engine::Runtime& rt) -> engine::GameObject* {
            auto* book = Named(rt, "CollectionBook");
            auto* c = book ? book->GetComponent<game::Collection>() : nullptr;
            if (!c || c->slots.empty() || !c->slots[0] || c->slots[0]->slots.empty())
                return nullptr;
            game::Slot* cell = c->slots[0]->slots[0].Get();
            return cell && cell->SlotButton ? &cell->SlotButton->GetGameObject() : nullptr;
        }));
    } else if (shot == "cards") {
        script.push_back(ClickNamed("CollectionButton"));
        script.push_back(UntilShown("CollectionBook"));
    } else if (shot == "died") {
        script.push_back(ClickNamed("StartButton"));
        script.push_back([](engine::Runtime& rt) {
            auto* gm = rt.FindObjectOfType<game::GameManager>();
            auto* crowd = rt.FindObjectOfType<game::ChibiManager>();
            if (!gm || !crowd || !gm->State) return false;
            crowd->CreateChibi(0);  // as the last unit meets a hazard
            return true;
        });
        script.push_back(UntilShown("DiedPanel"));
    } else if (shot == "settings") {
        script.push_back(ClickOn([](engine::Runtime& rt) -> engine::GameObject* {
            auto* s = rt.FindObjectOfType<game::SettingsMenu>();
            return s && s->gearButton ? &s->gearButton->GetGameObject() : nullptr;
        }));
        script.push_back(
            [](engine::Runtime& rt) { return Shown(MenuPanel<game::SettingsMenu>(rt)); });
    } else if (shot == "pause") {
        script.push_back(ClickNamed("StartButton"));
        // The control shows from the run's first frame; a little road first,
        // but not so much that long frames on a busy machine end the run.
        script.push_back(Wait(10));
        script.push_back(ClickOn([](engine::Runtime& rt) -> engine::GameObject* {
            auto* p = rt.FindObjectOfType<game::PauseMenu>();
            return p && p->pauseButton ? &p->pauseButton->GetGameObject() : nullptr;
        }));
        script.push_back([](engine::Runtime& rt) { return Shown(MenuPanel<game::PauseMenu>(rt)); });
    } else {  // notice, selector
        script.push_back(ClickOn([](engine::Runtime& rt) -> engine::GameObject* {
            game::UIManager* ui = Ui(rt);
            return ui && ui->ChibiSelectorButton ? &ui->ChibiSelectorButton->GetGameObject()
                                                 : nullptr;
        }));
        script.push_back(UntilShown("ChibiSelectPanel"));
        script.push_back(Wait(30));
        const size_t slot = shot == "notice" ? 1 : 3;
        script.push_back(ClickOn([slot](engine::Runtime& rt) -> engine::GameObject* {
            game::ChibiSelector* s = rt.FindObjectOfType<game::ChibiSelector>();
            if (!s || !s->content || s->content->ChildCount() <= slot) return nullptr;
            return &s->content->GetChild(slot)->GetGameObject();
        }));
        script.push_back(Wait(10));
        if (shot == "notice")
            script.push_back(ClickOn([](engine::Runtime& rt) -> engine::GameObject* {
                game::ChibiSelector* s = rt.FindObjectOfType<game::ChibiSelector>();
                return s && s->OpenButton ? &s->OpenButton->GetGameObject() : nullptr;
            }));
    }
    // Until the upper panel is fully there: frames are paced by the display, so
    // a count of frames is not a length of time.
    script.push_back([shot](engine::Runtime& rt) {
        game::UIManager* ui = Ui(rt);
        if (!ui) return false;
        if (shot == "book") return Shown(ui->illustrationPanel.Get());
        if (shot == "notice")
            return ui->notifyMessage && ui->notifyMessage->GetTransform().LocalScale().x >= 0.999f;
        return true;
    });
    script.push_back(Wait(captions ? 30 : 3));  // panels and borders done growing

    size_t next = 0;
    // A limit in real time: until the game asks for 60 fps, a virtual display
    // may swap without waiting, and the loading overlay's hold is in seconds.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool asked = false;
    Expected expected;
    bool measured = false;
    int code = window.Run([&] {
        if (std::chrono::steady_clock::now() > giveUpAt) {
            std::fprintf(stderr, "panel_shots: %s: step %zu never finished\n", shot.c_str(), next);
            window.RequestQuit();
            return;
        }
        if (next < script.size()) {
            if (script[next](runtime)) ++next;
            return;
        }
        if (!asked) {
            if (captions) {
                engine::GameObject* panel = PanelOf(runtime, shot);
                measured = panel && Shown(panel);
                if (measured) RecordPanel(runtime, *panel, record);
            } else {
                measured = Measure(runtime, shot, expected);
            }
            window.RequestScreenshot(path, shotW, shotH);
            window.RequestQuit();
            asked = true;
        }
    });
    game::PlayerPrefs::SetStore(nullptr);
    if (!asked || code != 0) return 1;
    if (!measured) {
        std::fprintf(stderr, "panel_shots: %s: the scene has no panel or control to look for\n",
                     shot.c_str());
        return 1;
    }
    if (!captions) {
        const float share = ShareInColour(path, expected, runtime.ScreenHeight());
        const bool pass = share >= expected.share;
        std::printf("  %-5s %s on top: %.3f of its box in its colour (at least %.3f)\n",
                    pass ? "ok" : "FAIL", expected.what.c_str(), share, expected.share);
        return pass ? 0 : 1;
    }

    shots::Picture menu, img;
    if (!menu.Load(refPath) || !img.Load(path)) {
        std::fprintf(stderr, "panel_shots: %s: cannot read the pictures\n", shot.c_str());
        return 1;
    }
    std::remove(refPath.c_str());
    bool pass = true;
    auto report = [&](bool good, const std::string& what) {
        std::printf("  %-5s %s\n", good ? "ok" : "FAIL", what.c_str());
        pass = pass && good;
    };
    const int least = InkOf(menu, record.reference);
    report(least > 0, "\"TEAM SIZE\" on the menu: " + std::to_string(least) + " px");
    // Where a caption's edge falls between two pixel rows it may gain or lose one.
    const int allowed = least - 1;
    auto smallestOf = [&](const shots::Picture& pic, const std::vector<Caption>& list,
                          const char* where) {
        const Caption* smallest = nullptr;
        int smallestInk = 1 << 30;
        for (const Caption& c : list) {
            const int ink = InkOf(pic, c);
            if (ink < allowed) report(false, "\"" + c.text + "\": " + std::to_string(ink) + " px");
            if (ink < smallestInk) smallestInk = ink, smallest = &c;
        }
        report(smallest != nullptr && smallestInk >= allowed,
               std::to_string(list.size()) + " captions " + where + ", the smallest " +
                   (smallest ? "\"" + smallest->text + "\" " + std::to_string(smallestInk) + " px"
                             : "none"));
    };
    if (shot == "selector") smallestOf(menu, record.menuCaptions, "on the menu");
    smallestOf(img, record.captions, "on the panel");
    // The strips outside the safe area, in the picture's pixels.
    const float perPoint = static_cast<float>(img.w) / static_cast<float>(options.windowWidth);
    const int top = static_cast<int>(options.safeInsets.top * perPoint);
    const int bottom = static_cast<int>(options.safeInsets.bottom * perPoint);
    if (top > 0 || bottom > 0) {
        report(record.haveBackdrop, "a backdrop over the whole screen");
        if (record.haveBackdrop) {
            char line[96];
            if (top > 0) {
                const double share =
                    shots::BackdropShare(img, 0, top, record.backdrop, record.backdropAlpha);
                std::snprintf(line, sizeof line, "backdrop over the top strip: %.3f", share);
                report(share >= 0.99, line);
            }
            if (bottom > 0) {
                const double share = shots::BackdropShare(img, img.h - bottom, img.h,
                                                          record.backdrop, record.backdropAlpha);
                std::snprintf(line, sizeof line, "backdrop over the bottom strip: %.3f", share);
                report(share >= 0.99, line);
            }
        }
    }
    return pass ? 0 : 1;
}
