#pragma once
// Steps the runtime frame by frame with a chosen delta and scripted pointer
// input, so a test (or the bot) can play exactly N frames without a window.
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"

namespace engine {

class HeadlessApp {
public:
    explicit HeadlessApp(Runtime& runtime, int width = 1080, int height = 1920,
                         float frameDelta = 1.0f / 60.0f);

    void Step() { Step(delta_); }
    void Step(float delta);
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) Step();
    }
    // Runs until pred() holds or maxFrames pass; true when it held.
    template <class Pred>
    bool RunUntil(Pred pred, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }

    // Pointer input for the next frame, positions in pixels from the bottom left.
    void PointerDown(Vector2 position);
    void PointerMove(Vector2 position);
    void PointerUp();
    void PointerUp(Vector2 position);
    // Press, move in steps over `frames` frames, release.
    void Drag(Vector2 from, Vector2 to, int frames);
    // Press and release at one point over two frames.
    void Click(Vector2 position);

    Runtime& GetRuntime() { return runtime_; }
    float FrameDelta() const { return delta_; }

private:
    Runtime& runtime_;
    float delta_;
};

}  // namespace engine
