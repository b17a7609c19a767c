#pragma once
// The desktop backend: an SDL2 window with an OpenGL ES 3 context, pointer
// input from mouse and touch, window focus as the pause events, and frame
// pacing to the target frame rate. The game area keeps a 9:16 portrait shape,
// letter-boxed inside whatever size the window has.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"

namespace engine {

struct SdlAppOptions {
    int windowWidth = 540;
    int windowHeight = 960;
    std::string title = "Chibi Stampede";
    std::string screenshotPath;   // with screenshotAt: save one PNG then quit
    float screenshotAt = -1;      // seconds of real time after start
    bool vsync = true;
};

class SdlApp {
public:
    explicit SdlApp(Runtime& runtime);
    ~SdlApp();

    // Opens the window and the GL context; false with a logged reason.
    bool Open(const SdlAppOptions& options);
    // Runs frames until the window closes, Esc, or the screenshot is taken.
    // `beforeFrame` runs each frame before the runtime steps (bots, options).
    int Run(std::function<void()> beforeFrame = {});
    void RequestQuit() { quit_ = true; }
    // Saves the last drawn frame at the end of this frame.
    void RequestScreenshot(std::string path) { pendingShot_ = std::move(path); }

    // The loop's own stretches after the runtime's frame, for a profiler.
    enum class Step { SceneBuilt, OverlaysBuilt, Submitted, Swapped };
    std::function<void(Step)> onStep;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Runtime& runtime_;
    bool quit_ = false;
    std::string pendingShot_;
};

}  // namespace engine
