/*
 * Supplies upgrade prices as vectors built anew on each call, and looks one up without reading
 * past the end.
 */
#include "game/session/UpgradePrices.h"

namespace game {

std::vector<int> UpgradePrices::TeamSize() {
    return {3,    10,   40,   100,  210,  350,  490,  640,  790,   940,   1130,  1350,  1620, 1950,
            2340, 2800, 3360, 4030, 4840, 5800, 6960, 8350, 10020, 12030, 14430, 17320, 20780};
}

std::vector<int> UpgradePrices::Income() {
    return {2,    6,    10,   40,   80,   210,  390,  640,  790,   940,   1130,  1350,  1620, 1950,
            2340, 2800, 3360, 4030, 4840, 5800, 6960, 8350, 10020, 12030, 14430, 17320, 20780};
}

std::optional<int> UpgradePrices::PriceAt(const std::vector<int>& table, int index) {
    // Each table has 27 prices: index 0 gives the first, 26 gives 20780, and 27 or -1 gives
    // nothing.
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return std::nullopt;
    return table[static_cast<size_t>(index)];
}

}  // namespace game
