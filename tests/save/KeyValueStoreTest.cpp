// Rules every backend shares: kinds, defaults, wrong-kind reads, keys as plain data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "engine/core/Log.h"
#include "engine/save/MemoryStore.h"
#include "engine/save/SqliteStore.h"
#include "game/core/KeyStore.h"
#include "tests/save/SaveTestDir.h"

using namespace engine;

namespace {

using Factory = std::function<std::unique_ptr<KeyValueStore>(const std::string& dir)>;

struct Backend {
    // Becomes part of the test's name through the generator at the suite's instantiation, so it
    // has to be made of letters and digits.
    const char* name;
    Factory make;
};

const Backend kBackends[] = {
    {"Memory", [](const std::string&) { return std::make_unique<MemoryStore>(); }},
    {"Sqlite",
     [](const std::string& dir) -> std::unique_ptr<KeyValueStore> {
         // The status is dropped here; a null store is caught by the assertion in SetUp.
         return std::move(SqliteStore::Open(dir + "/save.db").store);
     }},
};

class StoreRules : public SaveTestDir, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        // The base call comes first because it makes dir_, which the factory needs.
        SaveTestDir::SetUp();
        store_ = GetParam().make(dir_.string());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use store_ without
        // checking it again.
        ASSERT_NE(store_, nullptr);
    }
    std::unique_ptr<KeyValueStore> store_;
};

struct KindCase {
    const char* label;
    SaveValue stored;
};

const KindCase kKindCases[] = {
    {"int", std::int32_t{42}},
    {"int min", std::numeric_limits<std::int32_t>::min()},
    {"int max", std::numeric_limits<std::int32_t>::max()},
    // Integers that look like bools must not read as bools, nor bools as integers.
    {"int one", std::int32_t{1}},
    {"int zero", std::int32_t{0}},
    {"float", 0.1f},
    {"float large", -3.4e38f},
    {"float zero", 0.0f},
    {"bool true", true},
    {"bool false", false},
};

// Picks the setter from the kind the variant holds, so a case table can mix kinds. The last branch
// takes whatever is neither int nor float: a fourth kind in SaveValue would need its own branch
// before it. A failed assertion returns from this helper, not from the calling test.
void Store(KeyValueStore& store, std::string_view key, const SaveValue& value) {
    bool ok = std::visit(
        [&](auto v) {
            using T = decltype(v);
            if constexpr (std::is_same_v<T, std::int32_t>) {
                return store.SetInt(key, v);
            } else if constexpr (std::is_same_v<T, float>) {
                return store.SetFloat(key, v);
            } else {
                return store.SetBool(key, v);
            }
        },
        value);
    ASSERT_TRUE(ok);
}

}  // namespace

TEST_P(StoreRules, EachKindReadsBackOnlyAsItself) {
    // Neither default occurs among the stored cases, so a default can't pass for a value that was
    // really read.
    constexpr std::int32_t kIntDefault = -7;
    constexpr float kFloatDefault = -7.5f;
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.label);
        std::string key = std::string("key ") + c.label;
        Store(*store_, key, c.stored);
        EXPECT_TRUE(store_->HasKey(key));
        // Comparing variants compares the kind too: a stored int 1 that came back as true would
        // fail here.
        EXPECT_EQ(store_->Get(key), c.stored);

        const auto* i = std::get_if<std::int32_t>(&c.stored);
        const auto* f = std::get_if<float>(&c.stored);
        const auto* b = std::get_if<bool>(&c.stored);
        EXPECT_EQ(store_->GetInt(key, kIntDefault), i ? *i : kIntDefault);
        EXPECT_EQ(store_->GetFloat(key, kFloatDefault), f ? *f : kFloatDefault);
        // A bool has no third value to serve as an unmistakable default, so both are tried. For
        // the stored int 1 the answers must be true and then false, which shows that they come
        // from the default and not from the row.
        EXPECT_EQ(store_->GetBool(key, true), b ? *b : true);
        EXPECT_EQ(store_->GetBool(key, false), b ? *b : false);
    }
}

TEST_P(StoreRules, AbsentKeysGiveDefaults) {
    EXPECT_FALSE(store_->HasKey(KeyStore::StageKey));
    EXPECT_EQ(store_->GetInt(KeyStore::StageKey, 1), 1);
    EXPECT_EQ(store_->GetInt(KeyStore::ChibiOpenKey, 1000), 1000);
    EXPECT_EQ(store_->GetFloat(KeyStore::FillAmountKey, 0.0f), 0.0f);
    EXPECT_FALSE(store_->GetBool(KeyStore::IsReviewKey, false));
    EXPECT_FALSE(store_->Get("coin").has_value());
    EXPECT_TRUE(store_->Entries().empty());
}

TEST_P(StoreRules, SettingAnotherKindReplacesTheKind) {
    ASSERT_TRUE(store_->SetInt("coin", 5));
    ASSERT_TRUE(store_->SetFloat("coin", 2.5f));
    EXPECT_EQ(store_->GetInt("coin", -1), -1);
    EXPECT_EQ(store_->GetFloat("coin", -1.0f), 2.5f);
    // One entry proves that the float took the int's place instead of standing beside it under the
    // same key.
    ASSERT_EQ(store_->Entries().size(), 1u);
}

TEST_P(StoreRules, KeysAreDataNotCode) {
    // Character and card names become keys; none may act on the store.
    const std::string keys[] = {
        "x'); DROP TABLE prefs; --", "", "?1", "a key", "n\xc3\xafme", "\"quoted\"", "%_"};
    int n = 0;
    // Each key stores its own position, 0 for the first and 6 for the last, so two keys treated as
    // one would show as a wrong number below and as a short count at the end. The empty key is a
    // valid one for a store.
    for (const std::string& key : keys) ASSERT_TRUE(store_->SetInt(key, n++));
    n = 0;
    for (const std::string& key : keys) EXPECT_EQ(store_->GetInt(key, -1), n++) << key;
    EXPECT_EQ(store_->Entries().size(), std::size(keys));
}

TEST_P(StoreRules, EntriesAreSortedByKeyBytes) {
    for (const char* key : {"b", "a", "B", "a1"}) ASSERT_TRUE(store_->SetBool(key, true));
    std::vector<std::string> keys;
    for (const SaveEntry& e : store_->Entries()) keys.push_back(e.key);
    // Order by byte value: "B" is 0x42 and comes before "a" at 0x61, and "a" precedes "a1" as its
    // prefix. A locale-aware or case-blind order would fail.
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "a1", "b"}));
}

TEST_P(StoreRules, NanIsRefusedAndTheOldValueKept) {
    LogCapture log;
    ASSERT_TRUE(store_->SetFloat(KeyStore::FillAmountKey, 0.5f));
    EXPECT_FALSE(store_->SetFloat(KeyStore::FillAmountKey, std::nanf("")));
    EXPECT_EQ(store_->GetFloat(KeyStore::FillAmountKey, -1.0f), 0.5f);
    EXPECT_TRUE(AnyErrorHas(log, "NaN"));
}

TEST_P(StoreRules, AWrongKindReadsAsTheDefaultWithOneLineNamingBothKinds) {
    ASSERT_TRUE(store_->SetFloat("coin", 632.0f));
    ASSERT_TRUE(store_->SetInt("tesmSize", 3));
    // The capture starts after the two sets, so the error counts below belong to the reads alone.
    LogCapture log;
    EXPECT_EQ(store_->GetInt("coin", 7), 7);
    ASSERT_EQ(log.Errors().size(), 1u);
    const std::string line = log.Errors()[0];
    // 632 is the value in the row and 7 the default handed back; the line has to give both.
    for (const char* part : {"\"coin\" holds a float", "read as int", "632", "7"})
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    EXPECT_TRUE(store_->GetBool("tesmSize", true));
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_NE(log.Errors()[1].find("\"tesmSize\" holds an int"), std::string::npos)
        << log.Errors()[1];
    // The row itself is left for a person to look at.
    EXPECT_EQ(store_->Get("coin"), SaveValue(632.0f));
}

TEST_P(StoreRules, ABatchStoresEveryValueOrNone) {
    ASSERT_TRUE(store_->SetInt("coin", 10));
    SaveBatch batch;
    batch.SetInt("stage", 2);
    batch.SetInt("coin", 50);
    batch.SetFloat("fillAmount", 0.25f);
    batch.SetInt("coin", 60);  // a later set of the same key wins
    ASSERT_EQ(batch.Size(), 3u);
    ASSERT_TRUE(store_->Commit(batch));
    EXPECT_EQ(store_->GetInt("stage", 0), 2);
    EXPECT_EQ(store_->GetInt("coin", 0), 60);
    EXPECT_EQ(store_->GetFloat("fillAmount", 0), 0.25f);

    LogCapture log;
    SaveBatch poisoned;
    // The good value goes in before the NaN, so a store that wrote values as it met them would be
    // left with stage 3 instead of 2.
    poisoned.SetInt("stage", 3);
    poisoned.SetFloat("fillAmount", std::nanf(""));
    EXPECT_FALSE(store_->Commit(poisoned));
    EXPECT_EQ(store_->GetInt("stage", 0), 2);
    EXPECT_EQ(store_->GetFloat("fillAmount", 0), 0.25f);
    EXPECT_TRUE(AnyErrorHas(log, "nothing of its batch is stored"));
    EXPECT_TRUE(store_->Commit(SaveBatch()));  // an empty batch is trivially whole
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreRules, ::testing::ValuesIn(kBackends),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(KeyStoreTexts, MatchWhatSavesHold) {
    // Existing saves hold these texts; the misspelt team size key included.
    EXPECT_STREQ(KeyStore::TeamSizeKey, "tesmSize");
    EXPECT_STREQ(KeyStore::IncomeUpgradeKey, "incomeUpgrade");
    EXPECT_STREQ(KeyStore::SelectedChibiKey, "selectedChibi");
    EXPECT_STREQ(KeyStore::CoinKey, "coin");
    EXPECT_STREQ(KeyStore::StageKey, "stage");
    EXPECT_STREQ(KeyStore::FillAmountKey, "fillAmount");
    EXPECT_STREQ(KeyStore::ChibiOpenKey, "chibiOpen");
    EXPECT_STREQ(KeyStore::IsReviewKey, "isReview");
    // The stage number stands in front with no separator or padding: 3 gives "3isReview" and 12
    // gives "12isReview".
    EXPECT_EQ(KeyStore::StageReviewKey(3), "3isReview");
    EXPECT_EQ(KeyStore::StageReviewKey(12), "12isReview");
    EXPECT_EQ(KeyStore::ChibiClearKey("Momo"), "MomoisClear");
}
