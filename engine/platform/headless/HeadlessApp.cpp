/*
 * Scripted gestures write into the runtime's pointer state, and each Step then runs one frame that
 * can read it. Gestures step between press and release, so the two fall in separate frames.
 */
#include "engine/platform/headless/HeadlessApp.h"

namespace engine {

HeadlessApp::HeadlessApp(Runtime& runtime, int width, int height, float frameDelta)
    : runtime_(runtime), delta_(frameDelta) {
    runtime_.SetScreen(width, height);
}

void HeadlessApp::Step(float delta) {
    runtime_.Frame(delta);
}

void HeadlessApp::PointerDown(Vector2 position) {
    PointerState& p = runtime_.Pointer();
    p.down = true;
    p.held = true;
    p.position = position;
}

void HeadlessApp::PointerMove(Vector2 position) {
    runtime_.Pointer().position = position;
}

void HeadlessApp::PointerUp() {
    PointerState& p = runtime_.Pointer();
    // A release without a press held is ignored, so no stray `up` is reported.
    if (!p.held) return;
    p.held = false;
    p.up = true;
}

void HeadlessApp::PointerUp(Vector2 position) {
    PointerMove(position);
    PointerUp();
}

void HeadlessApp::Drag(Vector2 from, Vector2 to, int frames) {
    PointerDown(from);
    Step();
    // With `frames` 4 the pointer visits 25, 50, 75 and 100 percent of the way. The press and
    // release add a frame each, six in all.
    for (int i = 1; i <= frames; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(frames);
        PointerMove(from + (to - from) * t);
        Step();
    }
    PointerUp(to);
    Step();
}

void HeadlessApp::Click(Vector2 position) {
    PointerDown(position);
    Step();
    PointerUp(position);
    Step();
}

}  // namespace engine
