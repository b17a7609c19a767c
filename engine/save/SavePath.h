#pragma once
#include <string>

namespace engine {

// $XDG_DATA_HOME/chibi-stampede/save.db, else ~/.local/share/chibi-stampede/save.db.
// Empty when neither the variable nor a home folder is known.
std::string DefaultSavePath();

}  // namespace engine
