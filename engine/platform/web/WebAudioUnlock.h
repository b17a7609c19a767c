#pragma once
// Browsers keep a page's sound off until the player touches it. Call before
// the sound device opens: every AudioContext the page makes from then on is
// kept on `Module.stampedeAudioContexts` and resumed at each tap, click or key
// until it runs.
namespace engine {

void InstallWebAudioUnlock();

}  // namespace engine
