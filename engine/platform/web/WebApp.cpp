#include "engine/platform/web/WebApp.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/DrawList.h"
#include "engine/render/gl/GlRenderer.h"

namespace {

// The canvas's offset in the page's viewport, for events heard on the window.
// clang-format off
EM_JS(void, stampede_canvas_origin, (const char* selector, double* left, double* top), {
    var el = document.querySelector(UTF8ToString(selector));
    var r = el ? el.getBoundingClientRect() : { left: 0, top: 0 };
    HEAPF64[left >> 3] = r.left;
    HEAPF64[top >> 3] = r.top;
});
// clang-format on

// The page's safe-area insets in CSS pixels: index.html pads an empty element
// by env(safe-area-inset-*), and its computed padding reads back in pixels.
// clang-format off
EM_JS(void, stampede_safe_insets, (double* out), {
    var el = document.getElementById('safe-area');
    var style = el ? getComputedStyle(el) : null;
    var names = ['paddingTop', 'paddingBottom', 'paddingLeft', 'paddingRight'];
    for (var i = 0; i < 4; i++) {
        var v = style ? parseFloat(style[names[i]]) : 0;
        HEAPF64[(out >> 3) + i] = isFinite(v) && v > 0 ? v : 0;
    }
});
// clang-format on

// clang-format off
EM_JS(void, stampede_page_event, (const char* name, const char* detail), {
    window.dispatchEvent(new CustomEvent(UTF8ToString(name), { detail: UTF8ToString(detail) }));
});
// clang-format on

// navigator.onLine now and at every online/offline event; "cellular" where the
// browser tells the connection type.
// clang-format off
EM_JS(void, stampede_listen_reachability, (), {
    var report = function() {
        var c = navigator.connection;
        // The levels must match the values of NetworkReachability, since C++ casts the number
        // directly. A browser without navigator.connection reports 2 whenever it is online.
        var level = !navigator.onLine ? 0 : (c && c.type === 'cellular' ? 1 : 2);
        _stampede_web_reachability(level);
    };
    window.addEventListener('online', report);
    window.addEventListener('offline', report);
    report();
});
// clang-format on

// clang-format off
EM_JS(void, stampede_install_state_hook, (), {
    Module['stampedeState'] = function() { return JSON.parse(UTF8ToString(_stampede_web_debug_state())); };
});
// clang-format on

std::function<std::string()> g_debugState;

}  // namespace

extern "C" {
// Called by name from the script above, so it needs C linkage and must be kept by the linker. The
// cast does not check its input: level has to be 0, 1 or 2.
EMSCRIPTEN_KEEPALIVE void stampede_web_reachability(int level) {
    engine::Platform::SetInternetReachability(static_cast<engine::NetworkReachability>(level));
}
EMSCRIPTEN_KEEPALIVE const char* stampede_web_debug_state() {
    // Static so that the returned pointer outlives the call; the next call overwrites the text, so
    // the script has to copy it at once, as UTF8ToString does.
    static std::string text;
    // With no callback set, an empty object still parses as JSON in the hook.
    text = g_debugState ? g_debugState() : "{}";
    return text.c_str();
}
}

namespace engine {

struct WebApp::Impl {
    explicit Impl(Runtime& rt) : runtime(rt) {}

    Runtime& runtime;
    WebAppOptions options;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    GlRenderer renderer;
    FrameBuilder builder;
    DrawList list;
    std::function<void()> beforeFrame;
    std::function<void(Step)> onStep;
    std::vector<std::pair<std::string, std::function<void()>>> keys;
    double lastMs = 0;
    bool firstFrameShown = false;
    bool parallelCompile = false;
    // The game viewport: the whole canvas (GL origin bottom left).
    int vx = 0, vy = 0, vw = 0, vh = 0;
    int canvasW = 0, canvasH = 0;
    double cssW = 1, cssH = 1;
    double originLeft = 0, originTop = 0;  // canvas in the page, CSS px
    float pixelScale = 1;                  // canvas pixels per CSS pixel
    long touchId = -1;
    double insets[4] = {0, 0, 0, 0};  // safe-area insets, CSS px: top, bottom, left, right

    const char* Target() const { return options.canvas.c_str(); }

    void Layout() {
        emscripten_get_element_css_size(Target(), &cssW, &cssH);
        if (cssW < 1) cssW = 1;
        if (cssH < 1) cssH = 1;
        double dpr = emscripten_get_device_pixel_ratio();
        int w = static_cast<int>(std::lround(cssW * dpr));
        int h = static_cast<int>(std::lround(cssH * dpr));
        bool resized = w != canvasW || h != canvasH;
        if (resized) {
            emscripten_set_canvas_element_size(Target(), w, h);
            canvasW = w;
            canvasH = h;
            // Insets change with rotation and resizes only; reading styles every frame costs.
            stampede_safe_insets(insets);
        }
        pixelScale = static_cast<float>(canvasW / cssW);
        stampede_canvas_origin(Target(), &originLeft, &originTop);
        vx = vy = 0;
        vw = canvasW;
        vh = canvasH;
        ScreenInsets in{
            static_cast<float>(insets[0]) * pixelScale, static_cast<float>(insets[1]) * pixelScale,
            static_cast<float>(insets[2]) * pixelScale, static_cast<float>(insets[3]) * pixelScale};
        runtime.SetScreen(vw, vh, SafeAreaFromInsets(vw, vh, in));
    }

    // CSS pixels from the canvas's top left (y down) to game pixels (y up).
    Vector2 ToGame(double x, double y) const {
        // On an 800x600 canvas at scale 2, the CSS point (200, 100) is canvas pixel (400, 200) and
        // game pixel (169, 400).
        float px = static_cast<float>(x) * pixelScale, py = static_cast<float>(y) * pixelScale;
        return {px - vx, (canvasH - py) - vy};
    }

    void Press(Vector2 at) {
        PointerState& p = runtime.Pointer();
        p.down = p.held = true;
        p.position = at;
    }
    void Release(Vector2 at) {
        PointerState& p = runtime.Pointer();
        // Mouse releases are heard on the whole window, so one may belong to a press made
        // elsewhere on the page; it must not raise up.
        if (!p.held) return;
        p.held = false;
        p.up = true;
        p.position = at;
    }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* data) {
        auto* self = static_cast<Impl*>(data);
        if (self->touchId >= 0) return EM_FALSE;  // a touch is steering
        // Down is heard on the canvas, move and up on the window so a drag
        // that leaves the canvas still ends.
        Vector2 at =
            type == EMSCRIPTEN_EVENT_MOUSEDOWN
                ? self->ToGame(e->targetX, e->targetY)
                : self->ToGame(e->clientX - self->originLeft, e->clientY - self->originTop);
        switch (type) {
            case EMSCRIPTEN_EVENT_MOUSEDOWN:
                if (e->button != 0) return EM_FALSE;
                self->Press(at);
                // EM_TRUE stops the browser's default action for the press. Moves and releases
                // return EM_FALSE, because they are heard on the window and the rest of the page
                // needs them too.
                return EM_TRUE;
            case EMSCRIPTEN_EVENT_MOUSEUP:
                if (e->button != 0) return EM_FALSE;
                self->Release(at);
                return EM_FALSE;
            case EMSCRIPTEN_EVENT_MOUSEMOVE:
                // Runs with or without a button held, so the position also follows a hovering
                // mouse.
                self->runtime.Pointer().position = at;
                return EM_FALSE;
            default:
                return EM_FALSE;
        }
    }

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* data) {
        auto* self = static_cast<Impl*>(data);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            // The event also lists fingers that did not change, and these must not act again.
            if (!t.isChanged) continue;
            // Touch events stay with the element where the touch began, so target coordinates
            // remain right when the finger slides off the canvas.
            Vector2 at = self->ToGame(t.targetX, t.targetY);
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                if (self->touchId >= 0) continue;  // the first finger steers
                self->touchId = t.identifier;
                self->Press(at);
            } else if (t.identifier == self->touchId) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    self->runtime.Pointer().position = at;
                } else {
                    // End and cancel both arrive here, so a touch that the browser takes away
                    // still releases the pointer and frees the mouse.
                    self->touchId = -1;
                    self->Release(at);
                }
            }
        }
        return EM_TRUE;  // no scrolling or zooming, no copied mouse events
    }

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
        auto* self = static_cast<Impl*>(data);
        Platform::SendPause(self->runtime, e->hidden != 0);
        return EM_FALSE;
    }

    static EM_BOOL OnContextLost(int, const void*, void*) {
        Log::Error("The WebGL context was lost; reload the page");
        return EM_FALSE;
    }

    // Emscripten takes a plain function pointer, so the Impl travels through `data`.
    static void Tick(void* data) { static_cast<Impl*>(data)->Frame(); }

    void Tell(Step step) {
        if (onStep) onStep(step);
    }

    static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* data) {
        auto* self = static_cast<Impl*>(data);
        if (e->repeat) return EM_FALSE;
        for (auto& [key, handler] : self->keys)
            if (key == e->key) {
                handler();
                return EM_TRUE;
            }
        return EM_FALSE;
    }

    void Frame() {
        double now = emscripten_get_now();
        double elapsed = (now - lastMs) / 1000.0;
        // A display faster than the target rate: skip animation frames rather
        // than run the game faster than it asks.
        int fps = runtime.TimeData().targetFrameRate;
        if (fps > 0 && elapsed < 0.75 / fps) return;
        lastMs = now;
        float dt = static_cast<float>(elapsed);
        if (dt > 0.25f) dt = 0.25f;  // a hidden tab must not jump the game
        Layout();
        if (beforeFrame) beforeFrame();
        runtime.Frame(dt);
        builder.BuildScene(vw, vh, list);
        Tell(Step::SceneBuilt);
        builder.BuildOverlays(list);
        Tell(Step::OverlaysBuilt);
        renderer.Draw(list, vx, vy, vw, vh);
        Tell(Step::Submitted);
        // The browser shows the frame when this returns: nothing to wait on.
        Tell(Step::Swapped);
        if (!firstFrameShown) {
            firstFrameShown = true;
            stampede_page_event("stampede-first-frame", "");
        }
    }
};

WebApp::WebApp(Runtime& runtime) : impl_(std::make_unique<Impl>(runtime)) {}

// The main loop and the listeners hold a raw pointer to the Impl, so they must be gone before
// impl_ is destroyed.
WebApp::~WebApp() {
    emscripten_cancel_main_loop();
    emscripten_html5_remove_all_event_listeners();
    if (impl_->context > 0) emscripten_webgl_destroy_context(impl_->context);
}

void WebApp::ShowPageMessage(const std::string& text) {
    stampede_page_event("stampede-message", text.c_str());
}

bool WebApp::Open(const WebAppOptions& options) {
    return OpenContext(options) && FinishOpen();
}

bool WebApp::OpenContext(const WebAppOptions& options) {
    impl_->options = options;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    // The renderer is plain WebGL2; turning every extension on costs tens of
    // milliseconds of start-up on a slow device.
    attrs.enableExtensionsByDefault = EM_FALSE;
    impl_->context = emscripten_webgl_create_context(impl_->Target(), &attrs);
    if (impl_->context <= 0) {
        std::string why = "This browser cannot give the game a WebGL2 context";
        Log::Error(why);
        ShowPageMessage(why);
        return false;
    }
    emscripten_webgl_make_context_current(impl_->context);
    // Lets the page ask whether the shaders are done instead of waiting on them.
    impl_->parallelCompile =
        emscripten_webgl_enable_extension(impl_->context, "KHR_parallel_shader_compile");
    impl_->renderer.StartInit();
    return true;
}

bool WebApp::ShadersReady() const {
    return !impl_->parallelCompile || impl_->renderer.InitDone();
}

bool WebApp::FinishShader() {
    return impl_->context > 0 && impl_->renderer.FinishNextProgram();
}

bool WebApp::FinishOpen() {
    if (impl_->context <= 0) return false;
    if (!impl_->renderer.FinishInit()) {
        ShowPageMessage("The game's shaders could not be made (see the console)");
        return false;
    }
    const char* canvas = impl_->Target();
    Impl* self = impl_.get();
    emscripten_set_mousedown_callback(canvas, self, EM_TRUE, &Impl::OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, &Impl::OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                      &Impl::OnMouse);
    emscripten_set_touchstart_callback(canvas, self, EM_TRUE, &Impl::OnTouch);
    emscripten_set_touchmove_callback(canvas, self, EM_TRUE, &Impl::OnTouch);
    emscripten_set_touchend_callback(canvas, self, EM_TRUE, &Impl::OnTouch);
    emscripten_set_touchcancel_callback(canvas, self, EM_TRUE, &Impl::OnTouch);
    emscripten_set_visibilitychange_callback(self, EM_TRUE, &Impl::OnVisibility);
    emscripten_set_webglcontextlost_callback(canvas, self, EM_TRUE, &Impl::OnContextLost);
    stampede_listen_reachability();
    stampede_install_state_hook();
    impl_->Layout();
    return true;
}

// Returns at once while Tick keeps using the Impl, so this object must outlive the call, and the
// caller's main as well.
void WebApp::Run(std::function<void()> beforeFrame) {
    impl_->beforeFrame = std::move(beforeFrame);
    // Restarts the clock, so time spent between construction and Run is not counted in the first
    // delta.
    impl_->lastMs = emscripten_get_now();
    // fps 0: the browser's animation frame; no simulated infinite loop, so the
    // caller's main returns and the page keeps running.
    emscripten_set_main_loop_arg(&Impl::Tick, impl_.get(), 0, EM_FALSE);
}

void WebApp::OnStep(std::function<void(Step)> handler) {
    impl_->onStep = std::move(handler);
}

void WebApp::OnKey(const std::string& key, std::function<void()> handler) {
    if (impl_->keys.empty())
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, impl_.get(), EM_TRUE,
                                        &Impl::OnKey);
    impl_->keys.emplace_back(key, std::move(handler));
}

// One callback serves the whole process. It runs each time the page asks, and its text must be
// valid JSON because the hook parses it.
void WebApp::SetDebugState(std::function<std::string()> state) {
    g_debugState = std::move(state);
}

WebApp::PageMapping WebApp::Mapping() const {
    PageMapping m;
    float s = impl_->pixelScale > 0 ? impl_->pixelScale : 1.0f;
    m.scale = s;
    m.left = static_cast<float>(impl_->vx) / s;
    // vy is measured from the bottom, so the top bar is what remains above the viewport. A 400x900
    // canvas at scale 1 has vh = 711 and vy = 94, which gives a top of 95. The offsets are in CSS
    // pixels, but gameWidth and gameHeight stay in game pixels.
    m.top = static_cast<float>(impl_->canvasH - impl_->vy - impl_->vh) / s;
    m.gameWidth = impl_->vw;
    m.gameHeight = impl_->vh;
    return m;
}

}  // namespace engine
