#include "engine/platform/web/WebHaptics.h"

#include <emscripten.h>

namespace engine {

namespace {

// Counted on the page so the browser test can see the game asked.
// clang-format off
EM_JS(void, stampede_vibrate, (int ms), {
    Module['stampedeVibrations'] = (Module['stampedeVibrations'] || 0) + 1;
    if (typeof navigator !== 'undefined' && navigator.vibrate) {
        try { navigator.vibrate(ms); } catch (e) {}
    }
});
// clang-format on

}  // namespace

void WebHaptics::Pulse(HapticPulse pulse) {
    stampede_vibrate(HapticMilliseconds(pulse));
}

}  // namespace engine
