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
        var spare = Module['stampedeAudioSpare'];
        if (options === undefined && spare) {
            Module['stampedeAudioSpare'] = null;
            return spare;
        }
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

// clang-format off
EM_JS(void, stampede_audio_prepare, (), {
    if (!Module['stampedeAudioContexts'] || Module['stampedeAudioSpare']) return;
    try {
        Module['stampedeAudioSpare'] = new window.AudioContext();
    } catch (e) {
        // The sound device opens later and says what went wrong there.
    }
});
// clang-format on

}  // namespace

namespace engine {

void InstallWebAudioUnlock() {
    stampede_audio_unlock();
}

void PrepareWebAudioContext() {
    stampede_audio_prepare();
}

}  // namespace engine
