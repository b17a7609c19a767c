// The rules the kill test applies must catch each kind of damage.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>

#include "engine/save/SqliteStore.h"
#include "tests/crash/SaveRules.h"
#include "tests/save/SaveTestDir.h"

namespace {

using crash::Snapshot;
using engine::SaveValue;

crash::SaveRules Rules() {
    // FromAssets reports trouble through `error`. The check here doesn't stop the test, so a
    // broken table shows up first as this message and then as odd ranges in the callers.
    std::string error;
    crash::SaveRules r = crash::SaveRules::FromAssets(STAMPEDE_SOURCE_DIR "/assets", error);
    EXPECT_EQ(error, "");
    return r;
}

// A save as the game leaves it after some play.
Snapshot Played() {
    // Each value sits inside its range, so one change is enough to break a rule. 3isReview stays
    // below stage 4, and chibiOpen is 1000 + 200 * 1. The growth tests also use this as their
    // starting point.
    return {{"stage", SaveValue(4)},          {"coin", SaveValue(120)},
            {"tesmSize", SaveValue(7)},       {"incomeUpgrade", SaveValue(6)},
            {"selectedChibi", SaveValue(1)},  {"chibiOpen", SaveValue(1200)},
            {"fillAmount", SaveValue(0.3f)},  {"startTutorialDone", SaveValue(true)},
            {"3isReview", SaveValue(true)},   {"isReview", SaveValue(true)},
            {"Pudding", SaveValue(true)},     {"PuddingisClear", SaveValue(true)},
            {"card_01_low", SaveValue(true)}, {"card_02_middle", SaveValue(true)}};
}

std::string FaultsOf(const Snapshot& s) {
    std::string all;
    // Joining the faults into one string makes a failed comparison with "" print every broken
    // rule.
    for (const std::string& f : Rules().Check(s)) all += f + "\n";
    return all;
}

TEST(SaveRules, TablesGiveTheRanges) {
    crash::SaveRules r = Rules();
    // These limits follow the shipped tables. If the tables change, the first values past the
    // limits in the list of bad entries, 29 for tesmSize and 28 for incomeUpgrade, must change
    // too.
    EXPECT_EQ(r.maxTeamSize, 28);
    EXPECT_EQ(r.maxIncome, 27);
    EXPECT_GE(r.chibiNames.size(), 2u);
    EXPECT_TRUE(r.cardKeys.count("card_01_premium"));
}

TEST(SaveRules, AnEmptyAndAPlayedSaveAreSound) {
    // A save with no keys passes, so Check must not demand that any key exists.
    EXPECT_EQ(FaultsOf({}), "");
    EXPECT_EQ(FaultsOf(Played()), "");
}

TEST(SaveRules, EachImpossibleValueIsCaught) {
    // Indexes start at 0, so the count itself is the first selectedChibi out of range. Likewise
    // 1000 + 200 * chibis is one step past the last chibiOpen.
    const int chibis = static_cast<int>(Rules().chibiNames.size());
    // Some entries hold a plausible number in the wrong kind: 2.0f for stage, the integer 1 for
    // fillAmount and for isReview. Others, such as Puddingisclear and card_01_lo, are near misses
    // of real keys, so unknown keys must count as faults.
    const std::pair<std::string, SaveValue> bad[] = {
        {"stage", SaveValue(0)},
        {"stage", SaveValue(2.0f)},
        {"coin", SaveValue(-1)},
        {"tesmSize", SaveValue(0)},
        {"tesmSize", SaveValue(29)},
        {"incomeUpgrade", SaveValue(-1)},
        {"incomeUpgrade", SaveValue(28)},
        {"selectedChibi", SaveValue(chibis)},
        {"selectedChibi", SaveValue(-1)},
        {"chibiOpen", SaveValue(1100)},
        {"chibiOpen", SaveValue(800)},
        {"chibiOpen", SaveValue(1000 + 200 * chibis)},
        {"fillAmount", SaveValue(1.01f)},
        {"fillAmount", SaveValue(-0.01f)},
        {"fillAmount", SaveValue(std::nanf(""))},
        {"fillAmount", SaveValue(1)},
        {"Pudding", SaveValue(3)},
        {"Pudding", SaveValue(false)},
        {"card_01_low", SaveValue(1.0f)},
        {"5isReview", SaveValue(true)},  // beyond the saved stage 4
        {"0isReview", SaveValue(true)},
        {"xisReview", SaveValue(true)},
        {"isReview", SaveValue(1)},
        {"Puddingisclear", SaveValue(true)},
        {"card_01_lo", SaveValue(true)},
        {"", SaveValue(true)},
    };
    for (const auto& [key, value] : bad) {
        // A fresh copy each time leaves the one replaced or added entry as the only possible cause
        // of a fault, since Played() alone is sound.
        Snapshot s = Played();
        s[key] = value;
        EXPECT_NE(FaultsOf(s), "") << key << " = " << crash::Describe(value);
    }
}

TEST(SaveRules, GrowthAllowsOneStagePerAttemptAndNewKeys) {
    Snapshot before = Played(), after = Played();
    // Stage 4 to 6 is a rise of two: within the limit for two attempts, over it for one.
    after["stage"] = SaveValue(6);
    after["coin"] = SaveValue(3);  // coins are spent
    after["fillAmount"] = SaveValue(0.0f);
    after["Tofu"] = SaveValue(true);
    EXPECT_TRUE(Rules().CheckGrowth(before, after, 2).empty());
    EXPECT_FALSE(Rules().CheckGrowth(before, after, 1).empty());
}

TEST(SaveRules, WhatOnlyGrowsNeverShrinks) {
    // Takes a change to apply to a copy of Played() and compares the result with the untouched
    // save.
    auto faultsAfter = [](auto change) {
        Snapshot after = Played();
        change(after);
        return Rules().CheckGrowth(Played(), after, 5);
    };
    // The lowered values here and below would still pass Check on their own. Only the comparison
    // with the earlier save exposes them.
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s["stage"] = SaveValue(3); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s.erase("stage"); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s.erase("card_02_middle"); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s.erase("Pudding"); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s.erase("PuddingisClear"); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s["tesmSize"] = SaveValue(6); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s["incomeUpgrade"] = SaveValue(5); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s["chibiOpen"] = SaveValue(1000); }).empty());
    // The amount is still 120 and coins may fall, so the change of kind from integer to float is
    // all there is to catch.
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s["coin"] = SaveValue(120.0f); }).empty());
    // From nothing, the first run may save anything sound.
    EXPECT_TRUE(Rules().CheckGrowth({}, Played(), 3).empty());
}

class ReadSaveTest : public SaveTestDir {};

TEST_F(ReadSaveTest, ReadsWhatTheStoreWrote) {
    const std::string path = PathOf("s.db");
    {
        // The inner scope destroys the store before ReadSave opens the same path, so the test
        // reads what reached the file.
        engine::OpenResult o = engine::SqliteStore::Open(path);
        ASSERT_TRUE(o.store);
        o.store->SetInt("stage", 3);
        o.store->SetFloat("fillAmount", 0.5f);
        o.store->SetBool("Pudding", true);
    }
    Snapshot s;
    std::vector<std::string> faults;
    ASSERT_TRUE(crash::ReadSave(path, s, faults));
    EXPECT_TRUE(faults.empty());
    EXPECT_EQ(s.size(), 3u);
    // std::get throws if the value came back as another kind, so this checks the kind as well as
    // the number.
    EXPECT_EQ(std::get<std::int32_t>(s.at("stage")), 3);
}

TEST_F(ReadSaveTest, ADamagedFileIsAFault) {
    const std::string path = PathOf("s.db");
    // The temporary stream closes at the end of this statement, so the text is on file before
    // ReadSave runs.
    std::ofstream(path) << "not a database at all, only some text that fills a page or so";
    Snapshot s;
    std::vector<std::string> faults;
    EXPECT_FALSE(crash::ReadSave(path, s, faults));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("Recovered"), std::string::npos) << faults[0];
}

TEST_F(ReadSaveTest, ARowTheStoreCannotReadIsAFault) {
    const std::string path = PathOf("s.db");
    { ASSERT_TRUE(engine::SqliteStore::Open(path).store); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The insert relies on the prefs table that opening the store just created. The row claims to
    // be an int but holds a word, so the database itself opens well and only this entry is
    // unreadable.
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO prefs VALUES ('coin', 'int', 'lots')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Snapshot s;
    std::vector<std::string> faults;
    EXPECT_FALSE(crash::ReadSave(path, s, faults));
    EXPECT_EQ(faults.size(), 1u);
}

}  // namespace
