#include "engine/platform/sdl/SdlApp.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/render/DrawList.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {

struct SdlApp::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GlRenderer renderer;
    FrameBuilder builder;
    DrawList list;
    DrawList shotList;  // an off-screen shot's own lists, so the window's keep their capacity
    SdlAppOptions options;
    // The game viewport: the whole drawable (GL origin bottom left).
    int vx = 0, vy = 0, vw = 0, vh = 0;
    int drawableW = 0, drawableH = 0;
    int windowW = 0, windowH = 0;
    float pixelScale = 1;  // drawable pixels per window point (high-DPI)
    SDL_FingerID finger = 0;
    bool fingerDown = false;

    ScreenInsets InsetsAt(float pixelsPerPoint) const {
        const ScreenInsets& i = options.safeInsets;
        return {i.top * pixelsPerPoint, i.bottom * pixelsPerPoint, i.left * pixelsPerPoint,
                i.right * pixelsPerPoint};
    }

    void Layout(Runtime& rt) {
        SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
        SDL_GetWindowSize(window, &windowW, &windowH);
        pixelScale = windowW > 0 ? static_cast<float>(drawableW) / windowW : 1.0f;
        vx = vy = 0;
        vw = drawableW;
        vh = drawableH;
        rt.SetScreen(vw, vh, SafeAreaFromInsets(vw, vh, InsetsAt(pixelScale)));
    }

    // Window point (y down) to game pixels (y up, inside the viewport).
    Vector2 ToGame(float px, float py) const {
        float dx = px * pixelScale, dy = py * pixelScale;
        float gx = dx - vx;
        float gy = (drawableH - dy) - vy;
        return {gx, gy};
    }
};

SdlApp::SdlApp(Runtime& runtime) : impl_(std::make_unique<Impl>()), runtime_(runtime) {}

SdlApp::~SdlApp() {
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    SDL_Quit();
}

bool SdlApp::Open(const SdlAppOptions& options) {
    impl_->options = options;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    impl_->window = SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.windowWidth,
        options.windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl_->window) {
        Log::Error(std::string("Cannot open a window: ") + SDL_GetError());
        return false;
    }
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) {
        Log::Error(std::string("Cannot get an OpenGL ES 3 context: ") + SDL_GetError());
        return false;
    }
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    if (!impl_->renderer.Init()) return false;
    impl_->Layout(runtime_);
    return true;
}

int SdlApp::Run(std::function<void()> beforeFrame) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto last = start;
    bool shotTaken = false;
    while (!quit_) {
        PointerState& p = runtime_.Pointer();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    quit_ = true;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) impl_->Layout(runtime_);
                    if (e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                        e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                        Platform::SendPause(runtime_, true);
                    if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                        e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                        Platform::SendPause(runtime_, false);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT) {
                        p.down = p.held = true;
                        p.position = impl_->ToGame(static_cast<float>(e.button.x),
                                                   static_cast<float>(e.button.y));
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && p.held) {
                        p.held = false;
                        p.up = true;
                        p.position = impl_->ToGame(static_cast<float>(e.button.x),
                                                   static_cast<float>(e.button.y));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (!impl_->fingerDown)
                        p.position = impl_->ToGame(static_cast<float>(e.motion.x),
                                                   static_cast<float>(e.motion.y));
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    int ww, wh;
                    SDL_GetWindowSize(impl_->window, &ww, &wh);
                    Vector2 pos = impl_->ToGame(e.tfinger.x * ww, e.tfinger.y * wh);
                    if (e.type == SDL_FINGERDOWN && !impl_->fingerDown) {
                        impl_->fingerDown = true;
                        impl_->finger = e.tfinger.fingerId;
                        p.down = p.held = true;
                        p.position = pos;
                    } else if (impl_->fingerDown && e.tfinger.fingerId == impl_->finger) {
                        p.position = pos;
                        if (e.type == SDL_FINGERUP) {
                            impl_->fingerDown = false;
                            p.held = false;
                            p.up = true;
                        }
                    }
                    break;
                }
                case SDL_KEYDOWN:
                    if (e.key.repeat) break;
                    switch (e.key.keysym.sym) {
                        case SDLK_ESCAPE:
                            quit_ = true;
                            break;
                        case SDLK_F9:
                            Platform::SetForcedOffline(!Platform::ForcedOffline());
                            break;
                        case SDLK_F10:
                            Platform::SendPause(runtime_, !Platform::Paused());
                            break;
                        case SDLK_F12:
                            pendingShot_ = "screenshot.png";
                            break;
                        default:
                            break;
                    }
                    break;
                default:
                    break;
            }
        }
        if (quit_) break;

        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        if (dt > 0.25f) dt = 0.25f;  // a stall (window drag) must not jump the game
        if (beforeFrame) beforeFrame();
        if (frameDelta) dt = frameDelta(dt);
        runtime_.Frame(dt);

        impl_->builder.BuildScene(impl_->vw, impl_->vh, impl_->list);
        if (onStep) onStep(Step::SceneBuilt);
        impl_->builder.BuildOverlays(impl_->list);
        if (onStep) onStep(Step::OverlaysBuilt);
        impl_->renderer.Draw(impl_->list, impl_->vx, impl_->vy, impl_->vw, impl_->vh);
        if (onStep) onStep(Step::Submitted);

        float elapsed = std::chrono::duration<float>(Clock::now() - start).count();
        if (!shotTaken && impl_->options.screenshotAt >= 0 &&
            elapsed >= impl_->options.screenshotAt && !impl_->options.screenshotPath.empty()) {
            impl_->renderer.SaveScreenshot(impl_->options.screenshotPath, impl_->vx, impl_->vy,
                                           impl_->vw, impl_->vh);
            Log::Info("Screenshot saved to " + impl_->options.screenshotPath);
            shotTaken = true;
            quit_ = true;
        }
        if (!pendingShot_.empty()) {
            if (shotWidth_ > 0 && shotHeight_ > 0) {
                // The same frame laid out for the bigger screen, with the safe area
                // scaled alike, then the window's own layout back.
                float perPoint =
                    impl_->windowW > 0 ? static_cast<float>(shotWidth_) / impl_->windowW : 1;
                runtime_.SetScreen(
                    shotWidth_, shotHeight_,
                    SafeAreaFromInsets(shotWidth_, shotHeight_, impl_->InsetsAt(perPoint)));
                impl_->builder.Build(shotWidth_, shotHeight_, impl_->shotList);
                impl_->renderer.SaveOffscreen(impl_->shotList, shotWidth_, shotHeight_,
                                              pendingShot_);
                impl_->Layout(runtime_);
            } else {
                impl_->renderer.SaveScreenshot(pendingShot_, impl_->vx, impl_->vy, impl_->vw,
                                               impl_->vh);
            }
            Log::Info("Screenshot saved to " + pendingShot_);
            pendingShot_.clear();
        }
        SDL_GL_SwapWindow(impl_->window);
        if (onStep) onStep(Step::Swapped);

        // Pace to the target rate when vsync is off or faster than asked.
        int fps = runtime_.TimeData().targetFrameRate;
        if (fps > 0) {
            auto budget = std::chrono::duration<double>(1.0 / fps);
            auto spent = Clock::now() - now;
            if (spent < budget)
                std::this_thread::sleep_for(budget - spent - std::chrono::microseconds(300));
        }
    }
    return 0;
}

}  // namespace engine
