#pragma once
// The device's folders as the engine needs them. Each is empty when the
// device cannot tell; callers fall back or report it.
#include <string>

namespace engine {

// Where a program keeps its user's data: on the desktop $XDG_DATA_HOME, else
// ~/.local/share; on a phone, the app's own files folder.
std::string UserDataFolder();

// The full path of the running program, for finding files shipped beside it.
std::string ExecutablePath();

}  // namespace engine
