#pragma once
// Browsers keep a page's sound off until the player touches it. Call before
// the sound device opens: every AudioContext the page makes from then on is
// kept on `Module.stampedeAudioContexts` and resumed at each tap, click or key
// until it runs.
#include <functional>

namespace engine {

void InstallWebAudioUnlock();
// Runs `callback` once, inside the player's first tap, click or key (at once
// when that has been already), before the page's sound is resumed: a sound
// context made there may start. Needs the unlock installed.
void OnFirstWebGesture(std::function<void()> callback);

}  // namespace engine
