#pragma once
#include "apps/CommandLine.h"

namespace app {

// Opens the save, loads "Game" and runs it headless or in a window. Returns
// the exit code: 0 done, 1 failed to start, 3 the save is in use.
int RunGame(const Options& options);

}  // namespace app
