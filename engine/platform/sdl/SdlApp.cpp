/*
 * A window with an OpenGL ES context drives the runtime from SDL's events and clock. Open() must
 * succeed before Run(), which loops until quit: drain events into the pointer and platform state,
 * advance the game, build the draw lists, draw, take screenshots, swap and pace. Layout ties the
 * window's size to the game's screen, except in playback, where the recording sets the screen and
 * the picture is fitted to the window. Pointer positions pass through the same viewport, so input
 * and picture agree.
 */
#include "engine/platform/sdl/SdlApp.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/render/DrawList.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {

// Holds the SDL and renderer objects, plus the geometry that Layout and FitGameScreen set and that
// drawing, input and screenshots read.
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

    // Insets are given in window points, so the caller passes the scale of the target surface: the
    // window's own, or that of a larger screenshot.
    ScreenInsets InsetsAt(float pixelsPerPoint) const {
        const ScreenInsets& i = options.safeInsets;
        return {i.top * pixelsPerPoint, i.bottom * pixelsPerPoint, i.left * pixelsPerPoint,
                i.right * pixelsPerPoint};
    }

    void Layout(Runtime& rt) {
        SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
        SDL_GetWindowSize(window, &windowW, &windowH);
        // On a high-DPI display an 800 point window may have a 1600 pixel drawable, giving 2. A
        // width of zero falls back to 1 to avoid dividing by it.
        pixelScale = windowW > 0 ? static_cast<float>(drawableW) / windowW : 1.0f;
        vx = vy = 0;
        vw = drawableW;
        vh = drawableH;
        if (options.playback) return;  // the recording owns the game's screen
        rt.SetScreen(vw, vh, SafeAreaFromInsets(vw, vh, InsetsAt(pixelScale)));
    }

    // Playing back: the runtime's screen, which a recording may change on any
    // frame, scaled to fit the drawable and centred (bars of the clear colour).
    void FitGameScreen(const Runtime& rt) {
        const int gw = rt.ScreenWidth(), gh = rt.ScreenHeight();
        // With nothing to fit, the viewport keeps the values it already had.
        if (gw <= 0 || gh <= 0 || drawableW <= 0 || drawableH <= 0) return;
        const double scale =
            std::min(static_cast<double>(drawableW) / gw, static_cast<double>(drawableH) / gh);
        // A 1080 x 1920 game in a 1600 x 900 drawable gets scale 0.46875, so 506 x 900 pixels with
        // `vx` 547 and `vy` 0. The max keeps a very thin picture at least one pixel wide.
        vw = std::max(1, static_cast<int>(gw * scale + 0.5));
        vh = std::max(1, static_cast<int>(gh * scale + 0.5));
        vx = (drawableW - vw) / 2;
        vy = (drawableH - vh) / 2;
    }

    // Window point (y down) to game pixels (y up, inside the viewport).
    Vector2 ToGame(float px, float py) const {
        // With scale 2, a 1200 pixel high drawable and no bars, window point (100, 50) becomes
        // (200, 1100). Points over the bars give values outside the game's screen.
        float dx = px * pixelScale, dy = py * pixelScale;
        float gx = dx - vx;
        float gy = (drawableH - dy) - vy;
        return {gx, gy};
    }
};

namespace {

// What a player's hands send the game; a playback ignores it. Esc stays.
bool IsGameInput(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return true;
        case SDL_KEYDOWN:
            // Both keys change state the game can see, offline and pause. Other keys, such as the
            // screenshot key, still work in playback.
            return e.key.keysym.sym == SDLK_F9 || e.key.keysym.sym == SDLK_F10;
        default:
            return false;
    }
}

}  // namespace

SdlApp::SdlApp(Runtime& runtime) : impl_(std::make_unique<Impl>()), runtime_(runtime) {}

SdlApp::~SdlApp() {
    // The context goes before the window it was made for. The null checks cover an Open() that
    // failed partway or was never called.
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    SDL_Quit();
}

bool SdlApp::Open(const SdlAppOptions& options) {
    // Stored first, because Layout below reads the playback flag and insets from here.
    impl_->options = options;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    // These attributes must be set before the window is created, since SDL uses them to choose its
    // pixel format and then the context.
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
    // Acts on the current context, which SDL_GL_CreateContext has just made current. The
    // renderer's Init comes after it for the same reason.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    if (!impl_->renderer.Init()) return false;
    impl_->Layout(runtime_);
    return true;
}

// Each pass runs one game frame. `beforeFrame` is called after the input is in and before the
// runtime advances.
int SdlApp::Run(std::function<void()> beforeFrame) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto last = start;
    bool shotTaken = false;
    while (!quit_) {
        PointerState& p = runtime_.Pointer();
        SDL_Event e;
        const bool playback = impl_->options.playback;
        // The queue is emptied before the frame, so the frame works with the newest input.
        while (SDL_PollEvent(&e)) {
            if (playback && IsGameInput(e)) continue;
            switch (e.type) {
                case SDL_QUIT:
                    quit_ = true;
                    break;
                case SDL_WINDOWEVENT:
                    // Done in playback too: the drawable's size must be fresh for FitGameScreen,
                    // and Layout itself leaves the recorded screen alone.
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) impl_->Layout(runtime_);
                    if (playback) break;  // the recorded pauses play instead
                    // Minimizing often brings a focus loss as well. SendPause ignores a repeated
                    // state, so the pair counts as one pause, and likewise for the return.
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
                    // Without the held test, a release whose press was not taken as input would
                    // reach the game as an `up`.
                    if (e.button.button == SDL_BUTTON_LEFT && p.held) {
                        p.held = false;
                        p.up = true;
                        p.position = impl_->ToGame(static_cast<float>(e.button.x),
                                                   static_cast<float>(e.button.y));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    // While a finger is down it alone moves the pointer.
                    if (!impl_->fingerDown)
                        p.position = impl_->ToGame(static_cast<float>(e.motion.x),
                                                   static_cast<float>(e.motion.y));
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    int ww, wh;
                    SDL_GetWindowSize(impl_->window, &ww, &wh);
                    // SDL gives touch positions as fractions of the window from 0 to 1, so they
                    // are turned into window points first.
                    Vector2 pos = impl_->ToGame(e.tfinger.x * ww, e.tfinger.y * wh);
                    // The first finger down owns the pointer until it lifts. Others are ignored
                    // meanwhile, so a second touch cannot make the pointer jump or end a drag.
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
                    // A key held down sends repeats, which would flip the offline and pause
                    // toggles back and forth.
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
                            // Only noted here; the picture is taken later in this pass, once the
                            // frame is drawn.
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
        // A quit request skips the rest of the pass, so no further frame runs.
        if (quit_) break;

        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // After a two second stall the game advances by 0.25 seconds and the remainder is
        // discarded.
        if (dt > 0.25f) dt = 0.25f;  // a stall (window drag) must not jump the game
        if (beforeFrame) beforeFrame();
        // Runs after the cap, so the value it returns goes to the runtime as it is.
        if (frameDelta) dt = frameDelta(dt);
        runtime_.Frame(dt);

        // Must follow Frame(), which may have changed the recorded screen's size, and precede
        // drawing, which uses the viewport.
        if (playback) impl_->FitGameScreen(runtime_);
        const int gameW = playback ? runtime_.ScreenWidth() : impl_->vw;
        const int gameH = playback ? runtime_.ScreenHeight() : impl_->vh;
        impl_->builder.BuildScene(gameW, gameH, impl_->list);
        if (onStep) onStep(Step::SceneBuilt);
        impl_->builder.BuildOverlays(impl_->list);
        if (onStep) onStep(Step::OverlaysBuilt);
        // With `drawEvery` 3, two frames are skipped after a drawn one and the third is drawn. A
        // pending shot or a set `screenshotAt` forces drawing, because the picture is read from
        // what was drawn. The counter is last in the chain, so it advances only when no earlier
        // test decided.
        const bool drawn = impl_->options.drawEvery <= 1 || !pendingShot_.empty() ||
                           impl_->options.screenshotAt >= 0 ||
                           ++framesSinceDrawn_ >= impl_->options.drawEvery;
        if (drawn) {
            framesSinceDrawn_ = 0;
            impl_->renderer.Draw(impl_->list, impl_->vx, impl_->vy, impl_->vw, impl_->vh);
        }
        if (onStep) onStep(Step::Submitted);

        float elapsed = std::chrono::duration<float>(Clock::now() - start).count();
        // The timed shot needs both a time and a path, and it ends the loop after this pass. Both
        // kinds of screenshot come before the swap, after which the back buffer's contents are
        // undefined.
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
                // Playing back, the recorded screen and its safe area are the
                // ones scaled, and put back after.
                const int fromW = playback ? gameW : impl_->windowW;
                // A shot 1080 wide from a window 540 points wide gives 2, so a top inset of 20
                // points takes 40 pixels of the shot.
                const float perPoint = fromW > 0 ? static_cast<float>(shotWidth_) / fromW : 1;
                // Read before SetScreen below replaces it, since playback has to put it back.
                const ScreenRect recordedSafe = runtime_.SafeArea();
                const ScreenRect shotSafe =
                    playback
                        ? ScreenRect{recordedSafe.x * perPoint, recordedSafe.y * perPoint,
                                     recordedSafe.width * perPoint, recordedSafe.height * perPoint}
                        : SafeAreaFromInsets(shotWidth_, shotHeight_, impl_->InsetsAt(perPoint));
                // The screen must change before Build, so the lists are laid out for the shot's
                // size and safe area.
                runtime_.SetScreen(shotWidth_, shotHeight_, shotSafe);
                impl_->builder.Build(shotWidth_, shotHeight_, impl_->shotList);
                impl_->renderer.SaveOffscreen(impl_->shotList, shotWidth_, shotHeight_,
                                              pendingShot_);
                // In playback Layout would not restore the runtime's screen, so the saved size and
                // safe area are set directly.
                if (playback)
                    runtime_.SetScreen(gameW, gameH, recordedSafe);
                else
                    impl_->Layout(runtime_);
            } else {
                impl_->renderer.SaveScreenshot(pendingShot_, impl_->vx, impl_->vy, impl_->vw,
                                               impl_->vh);
            }
            Log::Info("Screenshot saved to " + pendingShot_);
            // Emptied so the request is served once and no longer forces drawing.
            pendingShot_.clear();
        }
        // A skipped frame is not swapped either, as there is no new picture in the back buffer.
        if (drawn) SDL_GL_SwapWindow(impl_->window);
        if (onStep) onStep(Step::Swapped);

        // Pace to the target rate when vsync is off or faster than asked.
        int fps = runtime_.TimeData().targetFrameRate;
        if (fps > 0 && impl_->options.paced) {
            auto budget = std::chrono::duration<double>(1.0 / fps);
            // Counted from this frame's time stamp, so game work, drawing and any vsync wait
            // inside the swap are included.
            auto spent = Clock::now() - now;
            // At 60 fps the budget is about 16.7 ms, so after 6 ms of work the thread sleeps about
            // 10.4 ms. It asks for 0.3 ms less than the remainder because a sleep can overrun.
            // When less than that is left, the duration is negative and the call does not wait.
            if (spent < budget)
                std::this_thread::sleep_for(budget - spent - std::chrono::microseconds(300));
        }
    }
    return 0;
}

}  // namespace engine
