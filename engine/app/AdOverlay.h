#pragma once
// Shows a simulated full-screen advertisement the way a device would: it
// covers the game, counts down, offers a close control, takes every press
// while it is up, and sends the pause events as it comes and goes.
#include "engine/core/Runtime.h"

namespace engine {

class AdOverlay {
public:
    static void Install(Runtime& runtime);

    // The close control in screen pixels (bottom-left origin) for a screen of w x h.
    static void CloseRect(int w, int h, float& x0, float& y0, float& x1, float& y1);
};

}  // namespace engine
