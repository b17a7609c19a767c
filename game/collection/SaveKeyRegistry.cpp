/*
 * Keeps tables from sharing a save key with each other or with the game's fixed keys. Claim checks
 * a table's keys against the reserved ones, against themselves and against the tables already
 * registered, then returns a token that Release later takes to free them. A refused claim
 * registers nothing. One mutex guards the list of claims and the token counter.
 */
#include "game/collection/SaveKeyRegistry.h"

#include <map>
#include <mutex>

#include "game/core/KeyStore.h"

namespace game {

namespace {

// One successful claim; the map's values describe each key's use for clash messages.
struct Claimed {
    std::uint64_t token;
    std::string owner;
    std::map<std::string, std::string, std::less<>> keys;  // key -> what
};

struct State {
    std::mutex mutex;
    std::vector<Claimed> tables;
    // Starts at 1 because 0 is the answer for a refused claim.
    std::uint64_t next = 1;
};

// The state is allocated once and never destroyed, so a table torn down late at program exit can
// still release its keys.
State& Registry() {
    static State* s = new State();
    return *s;
}

std::string Quote(std::string_view s) {
    return "'" + std::string(s) + "'";
}

}  // namespace

bool SaveKeyRegistry::IsReserved(std::string_view key) {
    static const std::string_view fixed[] = {KeyStore::TeamSizeKey,
                                             KeyStore::IncomeUpgradeKey,
                                             KeyStore::SelectedChibiKey,
                                             KeyStore::CoinKey,
                                             KeyStore::StageKey,
                                             KeyStore::FillAmountKey,
                                             KeyStore::ChibiOpenKey,
                                             KeyStore::IsReviewKey,
                                             KeyStore::StartTutorialDoneKey,
                                             KeyStore::DragTutorialDoneKey,
                                             KeyStore::SoundOnKey,
                                             KeyStore::MusicOnKey,
                                             KeyStore::VibrationOnKey};
    for (std::string_view f : fixed)
        if (key == f) return true;
    // The review flag of a stage: the stage number in decimal, then "isReview".
    constexpr std::string_view suffix = KeyStore::IsReviewKey;
    // Requiring at least one character before the suffix keeps the front() call below valid.
    if (key.size() <= suffix.size() || key.substr(key.size() - suffix.size()) != suffix)
        return false;
    std::string_view digits = key.substr(0, key.size() - suffix.size());
    // One leading minus is accepted: "12isReview" and "-3isReview" are reserved, while "-isReview"
    // and "x2isReview" are not.
    if (digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty()) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

std::uint64_t SaveKeyRegistry::Claim(const std::string& owner, const std::vector<Key>& keys,
                                     std::string& error) {
    Claimed mine;
    for (const Key& k : keys) {
        if (IsReserved(k.key)) {
            error = k.what + " " + Quote(k.key) + " is a fixed save key";
            return 0;
        }
        // emplace keeps the first entry on a duplicate, so the message can name both uses of the
        // key.
        auto [it, added] = mine.keys.emplace(k.key, k.what);
        if (!added) {
            error = it->second + " and " + k.what + " are both " + Quote(k.key) +
                    ": they would share one save key";
            return 0;
        }
    }
    State& s = Registry();
    std::lock_guard lock(s.mutex);
    for (const Claimed& other : s.tables) {
        // Claims under the same owner name are skipped, so a second copy of a table can load while
        // the first is still alive. Each copy gets its own token, and releasing one leaves the
        // other's keys claimed.
        if (other.owner == owner) continue;
        for (const auto& [key, what] : mine.keys) {
            if (auto it = other.keys.find(key); it != other.keys.end()) {
                error = what + " " + Quote(key) + " is also " + it->second + " in " + other.owner +
                        ": they would share one save key";
                return 0;
            }
        }
    }
    mine.token = s.next++;
    mine.owner = owner;
    s.tables.push_back(std::move(mine));
    // Read from the stored entry while the lock is still held, since mine has been moved from.
    return s.tables.back().token;
}

void SaveKeyRegistry::Release(std::uint64_t token) {
    if (token == 0) return;
    State& s = Registry();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.tables, [token](const Claimed& c) { return c.token == token; });
}

}  // namespace game
