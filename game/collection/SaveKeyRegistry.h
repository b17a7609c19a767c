#pragma once
// Character names, "<name>isClear" and card sprite names are save keys in the
// same space as the fixed keys. Each loaded table claims its keys here; a clash
// with a fixed key, within a table or with another loaded table refuses the
// table, so two records never share one saved flag.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class SaveKeyRegistry {
public:
    struct Key {
        std::string key;
        std::string what;  // for messages: "character 3 name"
    };

    // The fixed keys, "isReview" and the per-stage "<digits>isReview" keys.
    static bool IsReserved(std::string_view key);

    // Checks `keys` and, when none clashes, records them for `owner` (a table's
    // kind and asset name; a later load of the same owner is no clash). Returns
    // a token for Release, or 0 with `error` naming the clash.
    static std::uint64_t Claim(const std::string& owner, const std::vector<Key>& keys,
                               std::string& error);
    static void Release(std::uint64_t token);
};

}  // namespace game
