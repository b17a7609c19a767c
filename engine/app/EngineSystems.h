#pragma once
// Puts the engine's systems into a runtime: JSON scenes, trigger physics,
// tweens on the frame's tween phase, the UI event system and draw pass, and
// the engine's component classes in the registry. Every program and scenario
// test calls this once after making its Runtime.
#include "engine/core/Runtime.h"

namespace engine {

struct EngineSystemsOptions {
    bool threadedSceneLoads = true;  // false where there are no threads (a plain web page)
};

void InstallEngineSystems(Runtime& runtime, const EngineSystemsOptions& options = {});

}  // namespace engine
