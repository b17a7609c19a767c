#pragma once
// The pointer (mouse or first touch) and the screen, as filled in by the
// platform before each frame. Positions in pixels, origin at the bottom left.
#include "engine/core/Math.h"

namespace engine {

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct PointerState {
    bool down = false;  // pressed this frame
    bool held = false;  // pressed now
    bool up = false;    // released this frame
    Vector2 position{0, 0};
};

class Input {
public:
    static bool PointerDown();
    static bool PointerHeld();
    static bool PointerUp();
    static Vector2 PointerPosition();
};

class Screen {
public:
    static int Width();
    static int Height();
    static ScreenRect SafeArea();
};

}  // namespace engine
