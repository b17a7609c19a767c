#pragma once
// The `stampede save ...` subcommands, for looking at and fixing a save by hand.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/save/KeyValueStore.h"

namespace engine {

// What the game reads under a key: its kind, and the range it accepts.
struct SaveKeyRule {
    ValueKind kind = ValueKind::Int;
    std::optional<double> min, max;
};
// The rule of a key the game knows, or nothing for any other key.
using SaveKeyRules = std::function<std::optional<SaveKeyRule>(std::string_view key)>;

// args are what follows "save": `list`, `get KEY`, `set KEY int|float|bool VALUE
// [--force]`. `set` refuses an empty key, and for a key `rules` knows, another
// kind or a value out of its range (--force stores those anyway). list and get
// never change a file. savePath empty means the default save. Returns the exit
// code: 0 done, 1 failed (no such key, file damaged or unusable), 2 bad
// arguments, 3 save in use by another copy.
int RunSaveCommand(const std::vector<std::string>& args, const std::string& savePath,
                   std::ostream& out, std::ostream& err, const SaveKeyRules& rules = {});

}  // namespace engine
