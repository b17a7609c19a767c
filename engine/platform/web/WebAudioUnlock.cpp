#include "engine/platform/web/WebAudioUnlock.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, stampede_audio_unlock, (), {
    var Base = window.AudioContext || window.webkitAudioContext;
    if (!Base || Module['stampedeAudioContexts']) return;
    var made = [];
    Module['stampedeAudioContexts'] = made;
    var Kept = function(options) {
        var ctx = options === undefined ? new Base() : new Base(options);
        made.push(ctx);
        return ctx;
    };
    Kept.prototype = Base.prototype;
    window.AudioContext = Kept;
    if (window.webkitAudioContext) window.webkitAudioContext = Kept;
    var resume = function() {
        for (var i = 0; i < made.length; ++i)
            if (made[i].state === 'suspended') made[i].resume();
    };
    ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'click', 'keydown'].forEach(function(name) {
        window.addEventListener(name, resume, true);
    });
});
// clang-format on

}  // namespace

namespace engine {

void InstallWebAudioUnlock() {
    stampede_audio_unlock();
}

}  // namespace engine
