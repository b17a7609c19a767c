/*
 * Reads a player's saved numbers and pulls each into a usable range before a scene sees it. The
 * integer readers go through ClampedInt, which logs a correction but leaves the save as it was, so
 * the error returns until something writes the key. The arithmetic helpers store nothing; saving
 * is the caller's job. GameSaveKeyRules states the same limits a second time, so a range changed
 * in a reader has to change there too.
 */
#include "game/session/SavedProgress.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/session/UpgradePrices.h"

namespace game {

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();

int ClampedInt(const char* key, int absent, int lo, int hi) {
    const int saved = PlayerPrefs::GetInt(key, absent);
    // std::clamp is undefined when its upper bound is below its lower one, so hi is raised to lo
    // first: TeamSize with a top of 0 still gives 1.
    const int used = std::clamp(saved, lo, std::max(lo, hi));
    if (used != saved)
        engine::Log::Error("save: \"" + std::string(key) + "\" = " + std::to_string(saved) +
                           " is outside " + std::to_string(lo) + ".." + std::to_string(hi) +
                           "; using " + std::to_string(used));
    return used;
}

}  // namespace

int SavedProgress::Stage() {
    return ClampedInt(KeyStore::StageKey, 1, 1, kIntMax);
}

int SavedProgress::Coin() {
    return ClampedInt(KeyStore::CoinKey, 0, 0, kMaxCoin);
}

int SavedProgress::IncomeLevel(int top) {
    return ClampedInt(KeyStore::IncomeUpgradeKey, 0, 0, top);
}

int SavedProgress::TeamSize(int top, int absent) {
    return ClampedInt(KeyStore::TeamSizeKey, absent, 1, top);
}

int SavedProgress::CharacterPrice(int first) {
    return ClampedInt(KeyStore::ChibiOpenKey, first, first, kMaxCoin);
}

float SavedProgress::FillAmount() {
    const float saved = PlayerPrefs::GetFloat(KeyStore::FillAmountKey, 0.0f);
    // NaN never reaches a save from the game; a hand edit of infinity can.
    const float used = std::isfinite(saved) ? std::clamp(saved, 0.0f, 1.0f) : 0.0f;
    if (used != saved)
        engine::Log::Error(std::string("save: \"") + KeyStore::FillAmountKey +
                           "\" = " + std::to_string(saved) + " is outside 0..1; using " +
                           std::to_string(used));
    return used;
}

int SavedProgress::AddCoins(int coin, int amount) {
    // Added in 64 bits, since an int sum could overflow before the clamp sees it: 999,999,990 plus
    // 20 ends at 999,999,999, and a negative amount stops at 0.
    const long long sum = static_cast<long long>(coin) + amount;
    return static_cast<int>(std::clamp<long long>(sum, 0, kMaxCoin));
}

int SavedProgress::NextStage(int stage) {
    return stage < kIntMax ? stage + 1 : stage;
}

int SavedProgress::NextPrice(int price, int step) {
    return price <= kMaxCoin ? price + step : price;
}

engine::SaveKeyRules GameSaveKeyRules(std::optional<int> characterCount) {
    using engine::SaveKeyRule;
    using engine::ValueKind;
    // A team starts at one and each price buys one more, so 27 prices allow sizes up to 28, while
    // income starts at 0 and tops out at 27.
    const double teamTop = static_cast<double>(UpgradePrices::TeamSize().size()) + 1;
    const double incomeTop = static_cast<double>(UpgradePrices::Income().size());
    // Captured by value because the returned rules are used after this function's locals are gone.
    return [=](std::string_view key) -> std::optional<SaveKeyRule> {
        if (key == KeyStore::StageKey) return SaveKeyRule{ValueKind::Int, 1, kIntMax};
        if (key == KeyStore::CoinKey)
            return SaveKeyRule{ValueKind::Int, 0, SavedProgress::kMaxCoin};
        if (key == KeyStore::IncomeUpgradeKey) return SaveKeyRule{ValueKind::Int, 0, incomeTop};
        if (key == KeyStore::TeamSizeKey) return SaveKeyRule{ValueKind::Int, 1, teamTop};
        if (key == KeyStore::SelectedChibiKey) {
            std::optional<double> top;
            // Positions count from 0, so 5 characters allow 0 to 4; without a count only the lower
            // bound is given.
            if (characterCount) top = *characterCount - 1;
            return SaveKeyRule{ValueKind::Int, 0, top};
        }
        if (key == KeyStore::ChibiOpenKey)
            return SaveKeyRule{ValueKind::Int, SavedProgress::kFirstCharacterPrice,
                               SavedProgress::kMaxCoin};
        if (key == KeyStore::FillAmountKey) return SaveKeyRule{ValueKind::Float, 0, 1};
        if (key == KeyStore::IsReviewKey || key == KeyStore::StartTutorialDoneKey ||
            key == KeyStore::DragTutorialDoneKey || key == KeyStore::SoundOnKey ||
            key == KeyStore::MusicOnKey || key == KeyStore::VibrationOnKey)
            return SaveKeyRule{ValueKind::Bool, std::nullopt, std::nullopt};
        const std::string_view review = KeyStore::IsReviewKey;
        // Digits in front of the review key also make a flag. The strict length test demands at
        // least one of them, as all_of would accept an empty prefix.
        if (key.size() > review.size() && key.ends_with(review) &&
            std::all_of(key.begin(), key.end() - static_cast<long>(review.size()),
                        [](char c) { return c >= '0' && c <= '9'; }))
            return SaveKeyRule{ValueKind::Bool, std::nullopt, std::nullopt};
        return std::nullopt;
    };
}

}  // namespace game
