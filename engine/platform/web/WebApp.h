#pragma once
// The browser backend (Emscripten only): a WebGL2 context on the page's
// canvas, pointer input from mouse and touch, page visibility as the pause
// events, navigator.onLine and the online/offline events as reachability, and
// the frame loop on the browser's animation frame. The game fills the canvas;
// the page's env(safe-area-inset-*) becomes the screen's safe area.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"

namespace engine {

struct WebAppOptions {
    std::string canvas = "#canvas";  // CSS selector of the page's canvas
};

class WebApp {
public:
    explicit WebApp(Runtime& runtime);
    ~WebApp();
    WebApp(const WebApp&) = delete;
    WebApp& operator=(const WebApp&) = delete;

    // Makes the context and the renderer and listens to the page; false with
    // a logged reason (also shown on the page).
    bool Open(const WebAppOptions& options);
    // Open in two halves, with other work between them while the browser
    // compiles the shaders: the context (and the shaders handed over), then
    // the renderer checked and the page listened to.
    bool OpenContext(const WebAppOptions& options);
    bool FinishOpen();
    // Whether FinishOpen would find the shaders done, without waiting; true
    // where the browser cannot tell.
    bool ShadersReady() const;
    // Checks one more shader ahead of FinishOpen; false when none is left.
    // Without the browser's background compile each check waits on one
    // shader's compile, so one a task keeps each task short.
    bool FinishShader();
    // Starts the frame loop and returns at once: the browser calls back each
    // animation frame, so this object must live for the rest of the page.
    // `beforeFrame` runs each frame before the runtime steps.
    void Run(std::function<void()> beforeFrame = {});

    // Each frame's stretches after the runtime's own, for a profiler.
    enum class Step { SceneBuilt, OverlaysBuilt, Submitted, Swapped };
    void OnStep(std::function<void(Step)> handler);
    // `handler` runs when the page hears that key go down (a KeyboardEvent
    // key name, such as "P" or "F8").
    void OnKey(const std::string& key, std::function<void()> handler);

    // A JSON text for the page's `Module.stampedeState()` (tests read it).
    void SetDebugState(std::function<std::string()> state);
    // Game pixels per CSS pixel and the viewport's CSS offset in the canvas,
    // so a debug hook can turn game positions into page positions.
    struct PageMapping {
        float left = 0, top = 0,
              scale = 1;  // CSS px of the viewport's top left; game px per CSS px
        int gameWidth = 0, gameHeight = 0;
    };
    PageMapping Mapping() const;

    // Puts one line on the page's loading text (start-up failures).
    static void ShowPageMessage(const std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
