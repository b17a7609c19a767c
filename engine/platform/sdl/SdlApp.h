#pragma once
// The desktop backend: an SDL2 window with an OpenGL ES 3 context, pointer
// input from mouse and touch, window focus as the pause events, and frame
// pacing to the target frame rate. The game fills the whole window (or, when
// a recording plays, is fitted into it); a safe area given in the options
// stands in for a phone's notch and system bars.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/platform/Platform.h"

namespace engine {

struct SdlAppOptions {
    int windowWidth = 540;
    int windowHeight = 960;
    std::string title = "Chibi Stampede";
    std::string screenshotPath;  // with screenshotAt: save one PNG then quit
    float screenshotAt = -1;     // seconds of real time after start
    bool vsync = true;
    ScreenInsets safeInsets;  // window points kept clear at each edge
    // A recording plays: the game's screen is the one the runtime was given
    // (the recorded one), drawn as large as fits the window; the mouse,
    // touches, focus and the F9/F10 keys do not reach the game. Esc and
    // closing the window still stop the loop.
    bool playback = false;
    // A run that only wants its screenshots: the window shows one frame in
    // `drawEvery` (and every frame a screenshot is asked in), and with `paced`
    // off the loop runs as fast as the machine allows.
    int drawEvery = 1;
    bool paced = true;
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
    // Saves this frame at the end of it. With a size, the frame is drawn once
    // more off screen at that size (the window's aspect is expected), so a
    // small window still gives a phone-sized picture.
    void RequestScreenshot(std::string path, int width = 0, int height = 0) {
        pendingShot_ = std::move(path);
        shotWidth_ = width;
        shotHeight_ = height;
    }

    // Right before the runtime steps: given the clock's delta, returns the one
    // to step by (a recording notes it here).
    std::function<float(float measured)> frameDelta;

    // The loop's own stretches after the runtime's frame, for a profiler.
    enum class Step { SceneBuilt, OverlaysBuilt, Submitted, Swapped };
    std::function<void(Step)> onStep;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Runtime& runtime_;
    bool quit_ = false;
    std::string pendingShot_;
    int shotWidth_ = 0, shotHeight_ = 0;
    int framesSinceDrawn_ = 0;
};

}  // namespace engine
