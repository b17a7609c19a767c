#pragma once
// The `stampede save ...` subcommands, for looking at and fixing a save by hand.
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {

// args are what follows "save": `list`, `get KEY`, `set KEY int|float|bool VALUE`.
// savePath empty means the default save. Returns the exit code: 0 done, 1 failed
// (no such key, file unusable), 2 bad arguments, 3 save in use by another copy.
int RunSaveCommand(const std::vector<std::string>& args, const std::string& savePath,
                   std::ostream& out, std::ostream& err);

}  // namespace engine
