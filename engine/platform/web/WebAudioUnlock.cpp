/*
 * Replaces the page's AudioContext constructor with one that lists each context it makes, so
 * window listeners can resume the suspended ones on a gesture. The first gesture also calls back
 * into C++, which sets a flag and runs the one stored callback.
 */
#include "engine/platform/web/WebAudioUnlock.h"

#include <emscripten.h>

#include <utility>

namespace {

bool g_gestured = false;
std::function<void()> g_onGesture;

// clang-format off
EM_JS(void, stampede_audio_unlock, (), {
    var Base = window.AudioContext || window.webkitAudioContext;
    if (!Base || Module['stampedeAudioContexts']) return;
    var made = [];
    Module['stampedeAudioContexts'] = made;
    var Kept = function(options) {
        // Returning an object from a constructor makes `new` yield it, so callers get a real
        // context.
        var ctx = options === undefined ? new Base() : new Base(options);
        made.push(ctx);
        return ctx;
    };
    Kept.prototype = Base.prototype;
    window.AudioContext = Kept;
    if (window.webkitAudioContext) window.webkitAudioContext = Kept;
    var resume = function() {
        if (!Module['stampedeGestured']) {
            Module['stampedeGestured'] = true;
            _stampede_web_first_gesture();
        }
        for (var i = 0; i < made.length; ++i)
            if (made[i].state === 'suspended') made[i].resume();
    };
    ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'click', 'keydown'].forEach(function(name) {
        // Capturing on the window hears the gesture even if an element's handler stops its
        // propagation.
        window.addEventListener(name, resume, true);
    });
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void stampede_web_first_gesture() {
    g_gestured = true;
    if (std::function<void()> callback = std::exchange(g_onGesture, nullptr)) callback();
}

namespace engine {

void InstallWebAudioUnlock() {
    stampede_audio_unlock();
}

void OnFirstWebGesture(std::function<void()> callback) {
    if (g_gestured)
        callback();
    else
        g_onGesture = std::move(callback);
}

}  // namespace engine
