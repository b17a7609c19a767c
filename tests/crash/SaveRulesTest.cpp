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

// Loads the real tables from the source tree on every call. A load error fails the calling test
// but does not stop it, so more failures may follow from half-filled rules.
crash::SaveRules Rules() {
    std::string error;
    crash::SaveRules r = crash::SaveRules::FromAssets(STAMPEDE_SOURCE_DIR "/assets", error);
    EXPECT_EQ(error, "");
    return r;
}

// A save as the game leaves it after some play.
Snapshot Played() {
    // The values have to agree with each other: the review flag for stage 3 needs a saved stage of
    // at least 3, and the price 1200 is the first price 1000 plus one step of 200. The keys are
    // written out as text, so a changed key constant would show up here as an unknown key.
    return {{"stage", SaveValue(4)},          {"coin", SaveValue(120)},
            {"tesmSize", SaveValue(7)},       {"incomeUpgrade", SaveValue(6)},
            {"selectedChibi", SaveValue(1)},  {"chibiOpen", SaveValue(1200)},
            {"fillAmount", SaveValue(0.3f)},  {"startTutorialDone", SaveValue(true)},
            {"3isReview", SaveValue(true)},   {"isReview", SaveValue(true)},
            {"Pudding", SaveValue(true)},     {"PuddingisClear", SaveValue(true)},
            {"card_01_low", SaveValue(true)}, {"card_02_middle", SaveValue(true)}};
}

// Joins the faults into one string, so a failed comparison prints them all; an empty string means
// a sound save.
std::string FaultsOf(const Snapshot& s) {
    std::string all;
    for (const std::string& f : Rules().Check(s)) all += f + "\n";
    return all;
}

TEST(SaveRules, TablesGiveTheRanges) {
    crash::SaveRules r = Rules();
    // Both price tables hold 27 entries: size starts at 1 and reaches 27 + 1, while income starts
    // at 0 and reaches 27.
    EXPECT_EQ(r.maxTeamSize, 28);
    EXPECT_EQ(r.maxIncome, 27);
    // Later tests use character 1, so two names are the least they can work with.
    EXPECT_GE(r.chibiNames.size(), 2u);
    EXPECT_TRUE(r.cardKeys.count("card_01_premium"));
}

TEST(SaveRules, AnEmptyAndAPlayedSaveAreSound) {
    EXPECT_EQ(FaultsOf({}), "");
    EXPECT_EQ(FaultsOf(Played()), "");
}

TEST(SaveRules, EachImpossibleValueIsCaught) {
    // The count is also the first index past the end, which makes it the smallest selection that
    // is too high.
    const int chibis = static_cast<int>(Rules().chibiNames.size());
    // Each pair breaks one rule in an otherwise sound save. Many sit right at a limit: size 29
    // against 28, income 28 against 27, and a price one step above the highest. Price 1100 lies in
    // range but between two steps, and a fillAmount of int 1 has a fair value but the wrong kind.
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
        // A fresh copy for each pair, so that no earlier bad value can cause the fault.
        Snapshot s = Played();
        s[key] = value;
        EXPECT_NE(FaultsOf(s), "") << key << " = " << crash::Describe(value);
    }
}

TEST(SaveRules, GrowthAllowsOneStagePerAttemptAndNewKeys) {
    Snapshot before = Played(), after = Played();
    // From 4 to 6 is a rise of two, which the two calls below judge against 2 attempts and then 1.
    after["stage"] = SaveValue(6);
    after["coin"] = SaveValue(3);  // coins are spent
    after["fillAmount"] = SaveValue(0.0f);
    // CheckGrowth does not look at keys that are only in the later save, so a new one must pass.
    after["Tofu"] = SaveValue(true);
    EXPECT_TRUE(Rules().CheckGrowth(before, after, 2).empty());
    EXPECT_FALSE(Rules().CheckGrowth(before, after, 1).empty());
}

TEST(SaveRules, WhatOnlyGrowsNeverShrinks) {
    // Allows 5 attempts, so the limit on stage rises cannot be what causes a fault in the cases
    // below.
    auto faultsAfter = [](auto change) {
        Snapshot after = Played();
        change(after);
        return Rules().CheckGrowth(Played(), after, 5);
    };
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s["stage"] = SaveValue(3); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s.erase("stage"); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s.erase("card_02_middle"); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s.erase("Pudding"); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s.erase("PuddingisClear"); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s["tesmSize"] = SaveValue(6); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s["incomeUpgrade"] = SaveValue(5); }).empty());
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s["chibiOpen"] = SaveValue(1000); }).empty());
    // The amount is still 120; only the change from int to float is at fault.
    EXPECT_FALSE(faultsAfter([](Snapshot& s) { s["coin"] = SaveValue(120.0f); }).empty());
    // From nothing, the first run may save anything sound.
    EXPECT_TRUE(Rules().CheckGrowth({}, Played(), 3).empty());
}

// Gives these tests their own suite name while taking the scratch directory and PathOf from the
// base.
class ReadSaveTest : public SaveTestDir {};

TEST_F(ReadSaveTest, ReadsWhatTheStoreWrote) {
    const std::string path = PathOf("s.db");
    {
        // The inner block closes this store before ReadSave opens the same path, since an open
        // store holds the lock.
        engine::OpenResult o = engine::SqliteStore::Open(path);
        // Fatal, because the writes below go through this pointer.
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
    EXPECT_EQ(std::get<std::int32_t>(s.at("stage")), 3);
}

TEST_F(ReadSaveTest, ADamagedFileIsAFault) {
    const std::string path = PathOf("s.db");
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // ReadSave runs.
    std::ofstream(path) << "not a database at all, only some text that fills a page or so";
    Snapshot s;
    std::vector<std::string> faults;
    EXPECT_FALSE(crash::ReadSave(path, s, faults));
    // ReadSave gives up at the status, so the row count adds no second fault. The check is fatal
    // because faults[0] is read next.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("Recovered"), std::string::npos) << faults[0];
}

TEST_F(ReadSaveTest, ARowTheStoreCannotReadIsAFault) {
    const std::string path = PathOf("s.db");
    { ASSERT_TRUE(engine::SqliteStore::Open(path).store); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Goes around the store to plant a row it would not write itself: marked as an int but holding
    // text. The table is there because the store was opened once above. The raw count then gives 1
    // against 0 readable values.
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

namespace {

// One commit of each action, whole, and cut where the old write orders cut it.
TEST(SaveRules, AStepIsOneWholeActionOrAFault) {
    // Runs single commits through CheckStep: complete actions must pass, and the same actions cut
    // short must give exactly one fault with the expected text.
    const crash::SaveRules r = Rules();
    // Position 1 matches the selectedChibi value of 1 in the cases below; at() throws if the table
    // has no such entry.
    const std::string pudding = r.chibiNames.at(1);
    // Only stage 1 has a known amount. The 65 coins of the base plus 244 make the 309 of the whole
    // stage end.
    auto banked = [](int stage) -> std::optional<int> {
        if (stage == 1) return 244;
        return std::nullopt;
    };
    // Takes the save by value, so base stays as it is and each case differs only in the keys it
    // sets.
    auto with = [](Snapshot s, std::initializer_list<std::pair<const std::string, SaveValue>> set) {
        for (const auto& [k, v] : set) s[k] = v;
        return s;
    };
    // Has no character keys, selection or price, so each unlock below counts as new and the price
    // reads as 1000. The bar is full, so setting it to 0 counts as a reset.
    const Snapshot base = {{"stage", SaveValue(1)},
                           {"coin", SaveValue(65)},
                           {"tesmSize", SaveValue(3)},
                           {"fillAmount", SaveValue(1.0f)}};
    struct Case {
        const char* label;
        Snapshot after;
        const char* fault;  // part of the one fault; "" for a whole action
    };
    // Going from size 3 to 4 costs 65 - 25 = 40 coins. The same level with no coins spent passes
    // too, since only a fall in coins needs a purchase. A refusal resets the bar and marks the
    // character done without unlocking it, which is a whole action as well.
    const Case cases[] = {
        {"stage end whole", with(base, {{"stage", SaveValue(2)}, {"coin", SaveValue(309)}}), ""},
        {"stage saved before its coins", with(base, {{"stage", SaveValue(2)}}), "0 coins banked"},
        {"team size bought whole",
         with(base, {{"tesmSize", SaveValue(4)}, {"coin", SaveValue(25)}}), ""},
        {"team size by ad", with(base, {{"tesmSize", SaveValue(4)}}), ""},
        {"coins charged before the level", with(base, {{"coin", SaveValue(25)}}), "no purchase"},
        {"claim whole",
         with(base, {{"fillAmount", SaveValue(0.0f)},
                     {pudding, SaveValue(true)},
                     {pudding + "isClear", SaveValue(true)},
                     {"selectedChibi", SaveValue(1)}}),
         ""},
        {"claim cut after the selection", with(base, {{"selectedChibi", SaveValue(1)}}),
         "who is locked"},
        {"claim cut after the bar", with(base, {{"fillAmount", SaveValue(0.0f)}}),
         "no character marked done"},
        {"refusal whole",
         with(base, {{"fillAmount", SaveValue(0.0f)}, {pudding + "isClear", SaveValue(true)}}), ""},
    };
    for (const Case& c : cases) {
        // Adds the label to any failure inside the loop, which otherwise would not tell which case
        // broke.
        SCOPED_TRACE(c.label);
        std::vector<std::string> faults = r.CheckStep(base, c.after, banked);
        if (*c.fault == 0) {
            EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        } else {
            // Exactly one fault, so a cut action must not set off other rules too. As a fatal
            // check it also ends the test, and later cases do not run.
            ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
            EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
        }
    }
    // A character bought with coins: the payment only with the unlock and the next price.
    const Snapshot rich = with(base, {{"coin", SaveValue(1500)}});
    // The 1000 coins paid match the first price, one character appears and the price moves to
    // 1200, so all three parts of a purchase are there.
    EXPECT_TRUE(r.CheckStep(rich,
                            with(rich, {{"coin", SaveValue(500)},
                                        {pudding, SaveValue(true)},
                                        {"chibiOpen", SaveValue(1200)},
                                        {"selectedChibi", SaveValue(1)}}),
                            banked)
                    .empty());
    // The same payment alone matches no team size, income or character purchase, and nothing else
    // changed that could add a second fault.
    EXPECT_EQ(r.CheckStep(rich, with(rich, {{"coin", SaveValue(500)}}), banked).size(), 1u)
        << "charged before the unlock";
}

}  // namespace
