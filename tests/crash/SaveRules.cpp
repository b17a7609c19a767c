/*
 * Judges whether a save read back from SQLite is one the game could have written, and whether the
 * change between two saves is one its actions allow. ReadSave turns the database into a Snapshot,
 * and FromAssets loads the limits and names from the JSON tables and price lists; the checks then
 * work on those in memory. Check looks at one save, CheckGrowth at two saves some stage attempts
 * apart, CheckStep at two saves one commit apart. CheckStep reads a value of the wrong kind as its
 * default, so it relies on the other two to report kinds. An empty fault list means no rule was
 * broken.
 */
#include "tests/crash/SaveRules.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/save/SqliteStore.h"
#include "game/core/KeyStore.h"
#include "game/session/UpgradePrices.h"
#include "game/shop/ChibiSelector.h"

namespace crash {

namespace {

using engine::SaveValue;
using engine::ValueKind;

const char* StatusName(engine::OpenStatus s) {
    switch (s) {
        case engine::OpenStatus::Ok:
            return "Ok";
        case engine::OpenStatus::Recovered:
            return "Recovered";
        case engine::OpenStatus::Locked:
            return "Locked";
        case engine::OpenStatus::Failed:
            return "Failed";
        case engine::OpenStatus::Damaged:
            return "Damaged";
    }
    // Reached only by a value outside the named statuses; with no default label, a compiler can
    // still warn when a new status has no case.
    return "?";
}

// Rows in the file, readable or not: the store hides the ones it cannot read.
long long RawRowCount(const std::string& path, std::string& error) {
    // Opened read-only, so a path that does not exist fails here instead of creating an empty
    // database.
    sqlite3* db = nullptr;
    // Stays -1 on every failure path, which keeps a failed count apart from a table with 0 rows.
    long long rows = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            rows = sqlite3_column_int64(stmt, 0);
        }
        // Finalizing a null statement does nothing, so a failed prepare needs no branch of its
        // own.
        sqlite3_finalize(stmt);
    }
    // The message belongs to the connection, so it has to be copied before the close. SQLite
    // leaves the handle null only when it could not allocate one.
    if (rows < 0) error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return rows;
}

bool ReadJson(const std::string& file, nlohmann::json& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    // The last argument turns parse exceptions off: bad JSON comes back as a discarded value,
    // tested next.
    out = nlohmann::json::parse(in, nullptr, false);
    if (out.is_discarded()) {
        error = file + " is not JSON";
        return false;
    }
    return true;
}

// Accepts plain ASCII digits only, so a sign, a space or an empty string fails. CheckKey relies on
// this before it calls std::stoi, which would throw on text without a number.
bool IsDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// Gives the kind before the value, so that an int 1 and a float 1 look different in a fault. The
// last branch expects a bool; std::get would throw for any other alternative.
std::string Describe(const SaveValue& value) {
    std::ostringstream o;
    o << engine::KindName(engine::KindOf(value)) << ' ';
    if (const auto* i = std::get_if<std::int32_t>(&value))
        o << *i;
    else if (const auto* f = std::get_if<float>(&value))
        o << *f;
    else
        o << (std::get<bool>(value) ? "true" : "false");
    return o.str();
}

// Reads the save twice, first through the store and then as raw rows, and compares the counts. On
// false, out may still hold the entries that could be read, so callers must go by the result and
// not by the contents of out.
bool ReadSave(const std::string& path, Snapshot& out, std::vector<std::string>& faults) {
    out.clear();
    size_t readable = 0;
    {
        engine::OpenResult opened = engine::SqliteStore::Open(path);
        // Recovered counts as a failure even though it may come with a usable store, because the
        // old contents are gone by then.
        if (opened.status != engine::OpenStatus::Ok || !opened.store) {
            faults.push_back(std::string("the save opened as ") + StatusName(opened.status) + ": " +
                             opened.message);
            return false;
        }
        for (engine::SaveEntry& e : opened.store->Entries()) out.emplace(e.key, e.value);
        readable = out.size();
    }  // closed: the lock is free for the next run
    std::string error;
    long long rows = RawRowCount(path, error);
    if (rows < 0) {
        faults.push_back("the save's rows cannot be counted: " + error);
        return false;
    }
    // With one row whose int value is the text 'lots', the raw count is 1 and the readable count
    // 0, so the row is reported instead of silently passing as an absent key.
    if (static_cast<size_t>(rows) != readable) {
        faults.push_back("the save holds " + std::to_string(rows) + " rows but only " +
                         std::to_string(readable) + " readable values");
        return false;
    }
    return true;
}

// Success shows only in error staying empty, so the caller must pass an empty string and test it
// afterwards. On failure the rules returned are partly filled and not fit for checking.
SaveRules SaveRules::FromAssets(const std::string& assetsRoot, std::string& error) {
    SaveRules rules;
    nlohmann::json chibis, cards;
    // The first table that fails ends the loading, so error names that one.
    if (!ReadJson(assetsRoot + "/tables/ChibiTable.json", chibis, error) ||
        !ReadJson(assetsRoot + "/tables/CardTable.json", cards, error))
        return rules;
    try {
        // The order is kept because "selectedChibi" and the unlock checks use the position in this
        // list as the character's number.
        for (const auto& c : chibis.at("chibiDatas")) rules.chibiNames.push_back(c.at("Name"));
        for (const auto& stage : cards.at("cardList"))
            for (const auto& card : stage.at("Grades"))
                rules.cardKeys.insert(card.at("Sprite").at("asset").get<std::string>());
    } catch (const nlohmann::json::exception& e) {
        // A missing field and a field of the wrong type both throw a json::exception, so either
        // kind of layout change ends here.
        error = std::string("unexpected table layout: ") + e.what();
        return rules;
    }
    if (rules.chibiNames.empty() || rules.cardKeys.empty()) error = "empty tables";
    // Level n is bought at price index n-1 (team size) or n (income): a table of
    // k prices reaches team size k+1 and income level k.
    rules.maxTeamSize = static_cast<int>(game::UpgradePrices::TeamSize().size()) + 1;
    rules.maxIncome = static_cast<int>(game::UpgradePrices::Income().size());
    return rules;
}

// Sends each key to the one rule that fits it and returns there; a key that gets to the end is
// unknown. The whole save is passed along because a review flag can only be judged against the
// saved stage.
void SaveRules::CheckKey(const std::string& key, const SaveValue& value, const Snapshot& save,
                         std::vector<std::string>& faults) const {
    auto fault = [&](const std::string& why) {
        faults.push_back("\"" + key + "\" = " + Describe(value) + ": " + why);
    };
    const ValueKind kind = engine::KindOf(value);
    auto intIn = [&](int lo, int hi) {
        // Leaving here on the wrong kind keeps the std::get below from throwing.
        if (kind != ValueKind::Int) return fault("should be an int");
        int v = std::get<std::int32_t>(value);
        if (v < lo || v > hi) fault("outside " + std::to_string(lo) + ".." + std::to_string(hi));
    };
    // Every flag the game sets is set to true.
    auto flag = [&] {
        if (kind != ValueKind::Bool) return fault("should be a bool");
        if (!std::get<bool>(value)) fault("the game only ever saves true here");
    };
    // Signed on purpose: with no names the highest index becomes -1 and every selection is
    // rejected, where an unsigned count would wrap around.
    const int chibiCount = static_cast<int>(chibiNames.size());

    if (key == KeyStore::StageKey) return intIn(1, INT32_MAX);
    if (key == KeyStore::CoinKey) return intIn(0, INT32_MAX);
    if (key == KeyStore::TeamSizeKey) return intIn(1, maxTeamSize);
    if (key == KeyStore::IncomeUpgradeKey) return intIn(0, maxIncome);
    if (key == KeyStore::SelectedChibiKey) return intIn(0, chibiCount - 1);
    if (key == KeyStore::ChibiOpenKey) {
        // One step per character bought; character 0 is never for sale.
        constexpr int first = game::ChibiSelector::kFirstCost,
                      step = game::ChibiSelector::kCostStep;
        // With a first price of 1000 and a step of 200, three characters allow 1000 to 1400: two
        // can be bought, and each raises the price once.
        intIn(first, first + step * (chibiCount - 1));
        // The return inside intIn leaves only that lambda, so the kind must be tested again before
        // std::get. A price of 1100 is within the range but fails here, since 100 is not a
        // multiple of 200.
        if (kind == ValueKind::Int && (std::get<std::int32_t>(value) - first) % step != 0)
            fault("not the first price plus whole steps");
        return;
    }
    if (key == KeyStore::FillAmountKey) {
        if (kind != ValueKind::Float) return fault("should be a float");
        float v = std::get<float>(value);
        // NaN compares false with both bounds, so without isfinite it would pass as a valid fill.
        if (!std::isfinite(v) || v < 0.0f || v > 1.0f) fault("outside 0..1");
        return;
    }
    if (key == KeyStore::IsReviewKey || key == KeyStore::StartTutorialDoneKey ||
        key == KeyStore::DragTutorialDoneKey)
        return flag();
    const std::string review = KeyStore::IsReviewKey;
    // The bare review key was handled above; here something must precede the suffix, as the 3 in
    // "3isReview".
    if (key.size() > review.size() && key.ends_with(review)) {
        const std::string digits = key.substr(0, key.size() - review.size());
        // Nine digits reach at most 999999999, which fits an int, so the std::stoi below cannot
        // overflow.
        if (!IsDigits(digits) || digits.size() > 9) return fault("unknown key");
        // Not returned, so a flag with both a wrong value and an impossible stage gives two
        // faults.
        flag();
        // Written while that stage is played, so the saved stage has reached it.
        int stage = 1;
        // An absent or non-int stage counts as 1 here; a stage of the wrong kind gets its own
        // fault when its key is checked.
        if (auto it = save.find(KeyStore::StageKey);
            it != save.end() && std::holds_alternative<std::int32_t>(it->second))
            stage = std::get<std::int32_t>(it->second);
        int of = std::stoi(digits);
        // With the saved stage at 4, "3isReview" passes while "0isReview" and "5isReview" are
        // faults.
        if (of < 1 || of > stage)
            fault("a review flag for stage " + digits + " with the saved stage at " +
                  std::to_string(stage));
        return;
    }
    // Each character may have two flags: its plain name when unlocked, and the clear key when
    // marked done.
    for (const std::string& name : chibiNames)
        if (key == name || key == KeyStore::ChibiClearKey(name)) return flag();
    if (cardKeys.count(key)) return flag();
    fault("unknown key");
}

std::vector<std::string> SaveRules::Check(const Snapshot& save) const {
    std::vector<std::string> faults;
    for (const auto& [key, value] : save) CheckKey(key, value, save, faults);
    return faults;
}

// Compares two saves that may lie several actions apart, so it tests only what holds over any
// number of them. Keys found only in after are left to Check.
std::vector<std::string> SaveRules::CheckGrowth(const Snapshot& before, const Snapshot& after,
                                                int attemptsAllowed) const {
    std::vector<std::string> faults;
    for (const auto& [key, old] : before) {
        auto it = after.find(key);
        if (it == after.end()) {
            faults.push_back("\"" + key + "\" (" + Describe(old) + ") vanished");
            // There is no new value to compare kinds with. A vanished stage can still be reported
            // again below, where it reads as 1 and so seems to have gone back.
            continue;
        }
        if (engine::KindOf(it->second) != engine::KindOf(old))
            faults.push_back("\"" + key + "\" changed kind: " + Describe(old) + " -> " +
                             Describe(it->second));
    }
    // The fallback stands for a save that has not stored the key yet. A value of the wrong kind
    // gets it too, which avoids a throw.
    auto intOf = [](const Snapshot& s, const char* key, int fallback) {
        auto it = s.find(key);
        return it != s.end() && std::holds_alternative<std::int32_t>(it->second)
                   ? std::get<std::int32_t>(it->second)
                   : fallback;
    };
    struct Rising {
        const char* key;
        int fallback;
    };
    // Coins and the unlock bar are left out because normal play lowers both.
    for (Rising r : {Rising{KeyStore::StageKey, 1}, Rising{KeyStore::TeamSizeKey, 1},
                     Rising{KeyStore::IncomeUpgradeKey, 0},
                     Rising{KeyStore::ChibiOpenKey, game::ChibiSelector::kFirstCost}}) {
        int was = intOf(before, r.key, r.fallback), now = intOf(after, r.key, r.fallback);
        if (now < was)
            faults.push_back(std::string("\"") + r.key + "\" went back from " +
                             std::to_string(was) + " to " + std::to_string(now));
    }
    const int was = intOf(before, KeyStore::StageKey, 1), now = intOf(after, KeyStore::StageKey, 1);
    // Widened before subtracting so that extreme values cannot overflow. From stage 4 to 6 is a
    // rise of 2: allowed for 2 attempts, a fault for 1.
    if (static_cast<long long>(now) - was > attemptsAllowed)
        faults.push_back("\"stage\" rose from " + std::to_string(was) + " to " +
                         std::to_string(now) + " in " + std::to_string(attemptsAllowed) +
                         " attempts");
    return faults;
}

namespace {

int IntOf(const Snapshot& s, const std::string& key, int fallback) {
    auto it = s.find(key);
    return it != s.end() && std::holds_alternative<std::int32_t>(it->second)
               ? std::get<std::int32_t>(it->second)
               : fallback;
}

float FloatOf(const Snapshot& s, const std::string& key, float fallback) {
    auto it = s.find(key);
    return it != s.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second)
                                                                      : fallback;
}

// Goes by the presence of the key, not its value, so a flag that was already there never counts as
// new.
bool Appeared(const Snapshot& before, const Snapshot& after, const std::string& key) {
    return !before.count(key) && after.count(key);
}

}  // namespace

// Expects two saves exactly one commit apart; with two actions between them, sound changes could
// look like faults. Each rule asks whether the parts of an action were saved together. Counts are
// added to counted without a reset, so one object can total many steps.
std::vector<std::string> SaveRules::CheckStep(const Snapshot& before, const Snapshot& after,
                                              const BankedFor& banked, StepChecks* counted) const {
    std::vector<std::string> faults;
    StepChecks local;
    // Without a counter from the caller the counts go to a local one, so the rules below need no
    // null checks.
    StepChecks& n = counted ? *counted : local;
    const std::vector<int> teamPrices = game::UpgradePrices::TeamSize();
    const std::vector<int> incomePrices = game::UpgradePrices::Income();
    constexpr int first = game::ChibiSelector::kFirstCost, step = game::ChibiSelector::kCostStep;

    const int coinBefore = IntOf(before, KeyStore::CoinKey, 0),
              coinAfter = IntOf(after, KeyStore::CoinKey, 0);
    const int teamBefore = IntOf(before, KeyStore::TeamSizeKey, 1),
              teamAfter = IntOf(after, KeyStore::TeamSizeKey, 1);
    const int incomeBefore = IntOf(before, KeyStore::IncomeUpgradeKey, 0),
              incomeAfter = IntOf(after, KeyStore::IncomeUpgradeKey, 0);
    // An absent price means nothing has been bought yet, so the first price applies.
    const int priceBefore = IntOf(before, KeyStore::ChibiOpenKey, first),
              priceAfter = IntOf(after, KeyStore::ChibiOpenKey, first);
    std::vector<int> unlocked;  // characters whose key appeared in this step
    for (size_t i = 1; i < chibiNames.size(); ++i)
        if (Appeared(before, after, chibiNames[i])) unlocked.push_back(static_cast<int>(i));
    std::vector<int> cleared;  // characters marked done in this step
    for (size_t i = 0; i < chibiNames.size(); ++i)
        if (Appeared(before, after, KeyStore::ChibiClearKey(chibiNames[i])))
            cleared.push_back(static_cast<int>(i));

    // Coins fall only by the price of something saved in the same step.
    const long long spent = static_cast<long long>(coinBefore) - coinAfter;
    bool bought = false;
    if (spent > 0) {
        ++n.coins;
        // Size n is raised at price index n-1, so going from 3 to 4 must cost exactly
        // teamPrices[2]. The range tests come first in the chain to keep the index valid.
        const bool team = teamAfter == teamBefore + 1 && teamBefore >= 1 &&
                          teamBefore - 1 < static_cast<int>(teamPrices.size()) &&
                          spent == teamPrices[static_cast<size_t>(teamBefore - 1)];
        // Income starts at 0, so the current level is itself the index: the first upgrade costs
        // incomePrices[0].
        const bool income = incomeAfter == incomeBefore + 1 && incomeBefore >= 0 &&
                            incomeBefore < static_cast<int>(incomePrices.size()) &&
                            spent == incomePrices[static_cast<size_t>(incomeBefore)];
        // All three parts must show up together: one new character, the old price paid, and the
        // price raised by one step, as in 1000 coins paid and the price going from 1000 to 1200.
        const bool character =
            unlocked.size() == 1 && spent == priceBefore && priceAfter == priceBefore + step;
        bought = team || income || character;
        if (!bought)
            faults.push_back("coins fell from " + std::to_string(coinBefore) + " to " +
                             std::to_string(coinAfter) + " with no purchase saved with them");
    }

    // The stage rises only together with what its end banked.
    const int stageBefore = IntOf(before, KeyStore::StageKey, 1),
              stageAfter = IntOf(after, KeyStore::StageKey, 1);
    // A falling stage enters here too and is reported as not being one step up.
    if (stageAfter != stageBefore) {
        ++n.stage;
        // An empty callback or an unknown stage gives no amount, and then only the size of the
        // rise is checked.
        std::optional<int> earned = banked ? banked(stageBefore) : std::nullopt;
        if (stageAfter != stageBefore + 1) {
            faults.push_back("\"stage\" went from " + std::to_string(stageBefore) + " to " +
                             std::to_string(stageAfter) + " in one step");
        } else if (earned && coinAfter - coinBefore != *earned) {
            faults.push_back("stage " + std::to_string(stageBefore) + " was cleared with " +
                             std::to_string(coinAfter - coinBefore) +
                             " coins banked where its end banked " + std::to_string(*earned));
        }
    }

    // The unlock bar goes back to 0 only with its character marked done.
    const float fillBefore = FloatOf(before, KeyStore::FillAmountKey, 0),
                fillAfter = FloatOf(after, KeyStore::FillAmountKey, 0);
    // Only a full reset counts; a bar that drops to 0.1 is not examined. A bar key that is gone
    // reads as 0 and so counts as a reset.
    if (fillBefore > 0 && fillAfter == 0) {
        ++n.bar;
        if (cleared.empty())
            faults.push_back("the unlock bar went from " + std::to_string(fillBefore) +
                             " to 0 with no character marked done");
    }

    // A character is unlocked by a purchase, a claim (bar reset, marked done) or its ad.
    for (int i : unlocked) {
        ++n.unlock;
        // The same character must be both unlocked and marked done; a mark on another one does not
        // explain this unlock.
        const bool claim =
            fillAfter == 0 && std::find(cleared.begin(), cleared.end(), i) != cleared.end();
        const bool viaAd = IntOf(after, KeyStore::SelectedChibiKey, -1) == i;
        // bought is also true for a team size or income upgrade, so the amount is compared with
        // the character price again.
        if (!(bought && spent == priceBefore) && !claim && !viaAd)
            faults.push_back(chibiNames[static_cast<size_t>(i)] +
                             " was unlocked with no purchase, claim or selection saved with it");
    }

    // "selectedChibi" always names an owned character.
    if (after.count(KeyStore::SelectedChibiKey)) {
        // Runs on every step with a saved selection, even when the selection itself did not
        // change.
        ++n.selection;
        const int index = IntOf(after, KeyStore::SelectedChibiKey, -1);
        // Character 0 needs no unlock key. An index outside the table, or the -1 read for a wrong
        // kind, is left to Check.
        if (index > 0 && index < static_cast<int>(chibiNames.size()) &&
            !after.count(chibiNames[static_cast<size_t>(index)]))
            faults.push_back("\"selectedChibi\" = " + std::to_string(index) + " names " +
                             chibiNames[static_cast<size_t>(index)] + ", who is locked");
    }
    return faults;
}

}  // namespace crash
