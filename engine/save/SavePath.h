#pragma once
#include <string>

namespace engine {

// chibi-stampede/save.db in the device's user data folder (on the desktop
// $XDG_DATA_HOME, else ~/.local/share). Empty when the device names no such folder.
std::string DefaultSavePath();

}  // namespace engine
