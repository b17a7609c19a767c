#pragma once
#include "apps/CommandLine.h"
#include "engine/save/SaveCommand.h"

namespace app {

// Opens the save, loads "Game" and runs it headless or in a window. Returns
// the exit code: 0 done, 1 failed to start, 3 the save is in use.
int RunGame(const Options& options);

// What `stampede save set` checks a value against: the game's keys, with the
// character table's size when the assets can be read.
engine::SaveKeyRules SaveCommandRules();

}  // namespace app
