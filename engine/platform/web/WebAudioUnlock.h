#pragma once
// Browsers keep a page's sound off until the player touches it. Call before
// the sound device opens: every AudioContext the page makes from then on is
// kept on `Module.stampedeAudioContexts` and resumed at each tap, click or key
// until it runs.
namespace engine {

void InstallWebAudioUnlock();
// Makes the page's sound context ahead of the sound device, in a task of its
// own (making one takes a while); the device's request then gets it. Needs
// the unlock installed.
void PrepareWebAudioContext();

}  // namespace engine
