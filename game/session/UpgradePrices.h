#pragma once
// The two upgrade price tables as the game ships them, and the one rule for
// reading a price: an index outside the table means the upgrade is maxed.
#include <optional>
#include <vector>

namespace game {

class UpgradePrices {
public:
    // Price of team size level i + 1, bought at team size i + 1 (index TeamSize - 1).
    static std::vector<int> TeamSize();
    // Price of income level i + 1, bought at income level i (index IncomeUpgradeCount).
    static std::vector<int> Income();

    // Nothing when `index` lies outside the table (the shop shows "MAX").
    static std::optional<int> PriceAt(const std::vector<int>& table, int index);
};

}  // namespace game
