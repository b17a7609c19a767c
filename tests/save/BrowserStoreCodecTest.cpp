// The browser save: the text of one localStorage entry, and the store's rules
// over a page storage (a map here; localStorage in the browser test).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/save/BrowserStore.h"
#include "engine/save/BrowserStoreCodec.h"
#include "tests/save/SaveTestDir.h"

using namespace engine;
using namespace engine::browser_store;

namespace {

// One value to send through EncodeValue and DecodeValue; the label names it in a failure message.
struct RoundTripCase {
    const char* label;
    SaveValue value;
};

// The values sit at the edges where a text form tends to lose something: both ends of the int
// range, floats that need many digits, the sign of zero, subnormals and the infinities.
const RoundTripCase kRoundTrips[] = {
    {"int", std::int32_t{42}},
    {"int zero", std::int32_t{0}},
    {"int negative", std::int32_t{-7}},
    {"int min", std::numeric_limits<std::int32_t>::min()},
    {"int max", std::numeric_limits<std::int32_t>::max()},
    {"float half", 0.5f},
    {"float tenth", 0.1f},
    {"float next after one", std::nextafter(1.0f, 2.0f)},  // needs all nine digits
    {"float negative zero", -0.0f},
    {"float smallest subnormal", std::numeric_limits<float>::denorm_min()},
    {"float max", std::numeric_limits<float>::max()},
    {"float lowest", std::numeric_limits<float>::lowest()},
    {"float infinity", std::numeric_limits<float>::infinity()},
    {"float minus infinity", -std::numeric_limits<float>::infinity()},
    {"bool true", true},
    {"bool false", false},
};

TEST(BrowserStoreCodec, EveryValueComesBackAsItselfAndItsKind) {
    for (const auto& c : kRoundTrips) {
        SCOPED_TRACE(c.label);
        std::string text = EncodeValue(c.value);
        std::string error;
        std::optional<SaveValue> back = DecodeValue(text, error);
        ASSERT_TRUE(back) << text << ": " << error;
        // This has to stop the test on a mismatch: std::get<float> below throws if the text came
        // back as another kind.
        ASSERT_EQ(KindOf(*back), KindOf(c.value)) << text;
        if (const auto* f = std::get_if<float>(&c.value)) {
            // Bit for bit, so -0 and subnormals count too.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<float>(*back)),
                      std::bit_cast<std::uint32_t>(*f))
                << text;
        } else {
            EXPECT_EQ(*back, c.value) << text;
        }
    }
}

// These exact texts are what players' browsers already hold, so a change of format would show here
// even if encoding and decoding still agreed with each other. 0.1f must come out as the shortest
// text that reads back to the same float, not as 0.100000001.
TEST(BrowserStoreCodec, TextsAreShortAndReadable) {
    EXPECT_EQ(EncodeValue(std::int32_t{42}), "i:42");
    EXPECT_EQ(EncodeValue(std::int32_t{-3}), "i:-3");
    EXPECT_EQ(EncodeValue(0.5f), "f:0.5");
    EXPECT_EQ(EncodeValue(0.1f), "f:0.1");
    EXPECT_EQ(EncodeValue(true), "b:1");
    EXPECT_EQ(EncodeValue(false), "b:0");
}

// Texts a hand edit, another program or a damaged profile could leave.
const char* const kUnreadable[] = {
    "",
    "i",
    "i:",
    "42",
    ":42",
    "x:1",
    "I:1",
    "i;1",
    "i:abc",
    "i: 1",
    "i:1 ",
    "i:+1",
    "i:1.5",
    "i:0x10",
    "i:2147483648",
    "i:-2147483649",
    "i:99999999999999999999",
    "f:",
    "f:nan",
    "f:-nan",
    "f:NaN",
    "f: 1",
    "f:1 ",
    "f:1,5",
    "f:0x1p3",
    "f:1e",
    "f:--1",
    "f:1e999",
    "f:-1e999",
    "f:infinity",
    "f:abc",
    "f:1.0.0",
    "b:",
    "b:2",
    "b:true",
    "b:01",
    "b:1 ",
    "b:-1",
};

// The list covers missing or unknown kinds, stray spaces and signs, and numbers out of range:
// 2147483648 is one more than an int32 holds, and 1e999 is refused rather than turned into
// infinity. Infinity itself does round-trip above, so its stored spelling must differ from the
// refused "f:infinity".
TEST(BrowserStoreCodec, UnreadableTextsGiveNothingAndAReason) {
    for (const char* text : kUnreadable) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(DecodeValue(text, error));
        EXPECT_FALSE(error.empty());
    }
    // A value with a NUL inside is not its prefix.
    std::string error;
    // The length 5 is given because a plain C string would end at the NUL and read as a valid
    // "i:1". The literal is in two pieces because "\02" would be a single octal escape.
    EXPECT_FALSE(DecodeValue(std::string_view("i:1\0"
                                              "2",
                                              5),
                             error));
}

// The prefix is matched by case and only at the start, and is taken off once, so "stampede:a:b"
// gives the key "a:b". The bare prefix is a valid entry with an empty key, which differs from no
// match.
TEST(BrowserStoreCodec, KeysCarryThePrefixAndOnlyOursAreTaken) {
    EXPECT_EQ(StorageKey("Coin"), "stampede:Coin");
    EXPECT_EQ(SaveKey("stampede:Coin"), std::optional<std::string_view>("Coin"));
    EXPECT_EQ(SaveKey("stampede:a:b"), std::optional<std::string_view>("a:b"));
    EXPECT_EQ(SaveKey("stampede:"), std::optional<std::string_view>(""));
    EXPECT_FALSE(SaveKey("stampede"));
    EXPECT_FALSE(SaveKey("Stampede:Coin"));
    EXPECT_FALSE(SaveKey("other:stampede:Coin"));
}

// A page storage in memory; `refuse` makes every set fail, as a full one does.
class MapStorage final : public StringStorage {
public:
    // The map belongs to the test and must outlive the storage. It plays the page: a second store
    // built over the same map sees what the first one left, as after a reload.
    explicit MapStorage(std::map<std::string, std::string>& items) : items_(items) {}
    std::vector<std::pair<std::string, std::string>> Items(std::string_view prefix) const override {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [k, v] : items_)
            if (k.substr(0, prefix.size()) == prefix) out.emplace_back(k, v);
        return out;
    }
    bool SetItem(const std::string& key, const std::string& value, std::string& error) override {
        // This lasting refusal is checked before the countdown, so sets refused here do not use up
        // `refuseAfter`.
        if (refuse) {
            error = "QuotaExceededError";
            return false;
        }
        // With `refuseAfter` at 3, three sets succeed while it falls to 0, and the fourth lands
        // here. Going back to -1 makes the refusal a single one, unless `stayFull` turns it into a
        // lasting one.
        if (refuseAfter == 0) {
            refuseAfter = -1;
            refuse = stayFull;
            error = "QuotaExceededError";
            return false;
        }
        // Only a positive count goes down; -1 must stay as it is, since it means no refusal is
        // planned.
        if (refuseAfter > 0) --refuseAfter;
        items_[key] = value;
        return true;
    }
    // Removal works even while sets are refused, so a store can still drop entries when the page
    // is full.
    void RemoveItem(const std::string& key) override { items_.erase(key); }
    bool refuse = false;
    int refuseAfter = -1;   // sets that succeed before one is refused; -1: no refusal
    bool stayFull = false;  // after that refusal, refuse every later set too

private:
    std::map<std::string, std::string>& items_;
};

// The first store is destroyed at the end of its block, so the second can know the values only
// from the page. Five sets leave four entries because "Coin" is set twice.
TEST(BrowserStore, AReloadKeepsEverySetValue) {
    std::map<std::string, std::string> page;
    {
        BrowserStore store(std::make_unique<MapStorage>(page));
        EXPECT_TRUE(store.SetInt("Coin", 1250));
        EXPECT_TRUE(store.SetInt("Stage", 3));
        EXPECT_TRUE(store.SetFloat("FillAmount", 0.25f));
        EXPECT_TRUE(store.SetBool("Tutorial", true));
        EXPECT_TRUE(store.SetInt("Coin", 1100));  // the last set wins
    }
    EXPECT_EQ(page.at("stampede:Coin"), "i:1100");
    BrowserStore reloaded(std::make_unique<MapStorage>(page));
    EXPECT_EQ(reloaded.GetInt("Coin"), 1100);
    EXPECT_EQ(reloaded.GetInt("Stage"), 3);
    EXPECT_EQ(reloaded.GetFloat("FillAmount"), 0.25f);
    EXPECT_TRUE(reloaded.GetBool("Tutorial"));
    EXPECT_EQ(reloaded.Entries().size(), 4u);
}

TEST(BrowserStore, ADamagedEntryReadsAsAbsentWithOneErrorAndStaysUntilSet) {
    std::map<std::string, std::string> page{
        {"stampede:Coin", "i:lots"}, {"stampede:Stage", "i:4"}, {"other-app:Coin", "7"}};
    // The capture has to exist before the store, because the damaged entry is reported while the
    // store loads.
    LogCapture log;
    log.Clear();
    BrowserStore store(std::make_unique<MapStorage>(page));
    // Exactly one error: "other-app:Coin" lacks the prefix, so it is passed over and not counted
    // as damaged.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("\"Coin\""), std::string::npos) << log.Errors()[0];

    // The caller's default comes back, as for a key that was never set.
    EXPECT_EQ(store.GetInt("Coin", 10), 10);
    EXPECT_EQ(store.GetInt("Stage"), 4);
    ASSERT_EQ(store.Entries().size(), 1u);
    EXPECT_EQ(store.Entries()[0].key, "Stage");
    EXPECT_FALSE(store.HasKey("other-app:Coin"));
    // Nothing is rewritten on its own: the damaged text and the page's other
    // entries are still there for a person to look at.
    EXPECT_EQ(page.at("stampede:Coin"), "i:lots");
    EXPECT_EQ(page.at("other-app:Coin"), "7");

    EXPECT_TRUE(store.SetInt("Coin", 5));
    EXPECT_EQ(store.GetInt("Coin"), 5);
    EXPECT_EQ(page.at("stampede:Coin"), "i:5");
}

TEST(BrowserStore, ARefusedSetIsLoggedAndKeepsTheOldValue) {
    std::map<std::string, std::string> page{{"stampede:Coin", "i:300"}};
    auto storage = std::make_unique<MapStorage>(page);
    // The store takes over the storage, so this pointer is the way to switch refusals on later; it
    // must not be used once the store is gone.
    MapStorage* raw = storage.get();
    BrowserStore store(std::move(storage));
    raw->refuse = true;
    LogCapture log;
    log.Clear();
    EXPECT_FALSE(store.SetInt("Coin", 0));
    EXPECT_FALSE(store.SetBool("New", true));
    // Both refused sets are logged, the one for an existing key and the one for a new key.
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(store.GetInt("Coin"), 300);
    EXPECT_FALSE(store.HasKey("New"));
    EXPECT_EQ(page.at("stampede:Coin"), "i:300");
}

// A commit first writes the whole batch under one key, then the single values, and removes the
// batch entry at the end. The test breaks this off twice: once where the old values can be put
// back, and once where they cannot.
TEST(BrowserStore, ABatchRefusedHalfWayLeavesEveryOldValue) {
    std::map<std::string, std::string> page{{"stampede:coin", "i:300"}, {"stampede:stage", "i:4"}};
    auto storage = std::make_unique<MapStorage>(page);
    MapStorage* raw = storage.get();
    BrowserStore store(std::move(storage));
    const auto before = page;
    SaveBatch stageEnd;
    stageEnd.SetInt("stage", 5);
    stageEnd.SetFloat("fillAmount", 0.5f);
    stageEnd.SetInt("coin", 420);
    // The batch entry, "stage" and "fillAmount" go in; "coin" is refused.
    raw->refuseAfter = 3;
    LogCapture log;
    EXPECT_FALSE(store.Commit(stageEnd));
    EXPECT_TRUE(AnyErrorHas(log, "none of them is stored"));
    // Going back means more than rewriting "stage" as "i:4": "fillAmount" did not exist before, so
    // it must be removed, and the batch entry with it, or the next load would apply the refused
    // batch.
    EXPECT_EQ(page, before);
    EXPECT_EQ(store.GetInt("stage"), 4);
    EXPECT_FALSE(store.HasKey("fillAmount"));
    // The refusal was a single one, so the same batch now goes through and nothing of the failed
    // try is in its way.
    ASSERT_TRUE(store.Commit(stageEnd));
    EXPECT_EQ(page.at("stampede:coin"), "i:420");
    EXPECT_FALSE(page.count(std::string(browser_store::kBatchKey)));

    // Full for good, so not even the old values go back: the batch entry still
    // holds all of it, and the next load stores the whole batch.
    SaveBatch next;
    next.SetInt("stage", 6);
    next.SetInt("coin", 500);
    // The batch entry and "stage" as 6 go in, then "coin" is refused. With `stayFull` set, writing
    // "stage" back to 5 is refused as well, which leaves the page half changed.
    raw->refuseAfter = 2;
    raw->stayFull = true;
    // False means the batch is not fully stored now; as the reload below shows, it may still take
    // effect later.
    EXPECT_FALSE(store.Commit(next));
    raw->refuse = false;
    BrowserStore reloaded(std::make_unique<MapStorage>(page));
    EXPECT_EQ(reloaded.GetInt("stage"), 6);
    EXPECT_EQ(reloaded.GetInt("coin"), 500);
}

TEST(BrowserStore, ABatchCutShortByAClosedPageIsFinishedAtTheNextLoad) {
    std::map<std::string, std::string> page{{"stampede:coin", "i:300"}, {"stampede:stage", "i:4"}};
    const std::vector<SaveEntry> entries = {
        {"stage", std::int32_t{5}}, {"coin", std::int32_t{420}}, {"Momo", true}};
    // The page closed after the batch entry and the first of its values.
    page[std::string(browser_store::kBatchKey)] = browser_store::EncodeBatch(entries);
    // The page is now half done: "stage" is new and "coin" still old. Loading may write "stage"
    // again, which does no harm because the batch holds final values, not differences.
    page["stampede:stage"] = "i:5";
    {
        BrowserStore store(std::make_unique<MapStorage>(page));
        EXPECT_EQ(store.GetInt("stage"), 5);
        EXPECT_EQ(store.GetInt("coin"), 420);
        EXPECT_TRUE(store.HasKey("Momo"));
    }
    EXPECT_EQ(page.at("stampede:coin"), "i:420");
    EXPECT_FALSE(page.count(std::string(browser_store::kBatchKey)));

    // A batch entry that cannot be read was never acted on: dropped, nothing changes.
    page[std::string(browser_store::kBatchKey)] = "2\n5 i:1\nstage";
    // The text put in above announces two entries but holds one, so the batch must be refused as a
    // whole; applying the part that can be read would set "stage" to 1.
    LogCapture log;
    BrowserStore again(std::make_unique<MapStorage>(page));
    EXPECT_TRUE(AnyErrorHas(log, "unfinished batch cannot be read"));
    EXPECT_EQ(again.GetInt("stage"), 5);
}

// Each key is stored with its length, so a key may hold a newline, text that looks like another
// entry, or nothing at all. For "stage" the length is 5: "sta" is too short for it, and "stagee"
// leaves a character over, which is refused too.
TEST(BrowserStoreCodec, BatchTextsComeBackAsThemselves) {
    const std::vector<SaveEntry> entries = {
        {"stage", std::int32_t{-3}}, {"a key\nwith 12 i:4 inside", 0.5f}, {"", false}};
    std::string error;
    auto back = browser_store::DecodeBatch(browser_store::EncodeBatch(entries), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, entries);
    for (const char* bad : {"", "x", "1\n", "1\n5 i:1\nsta", "1\n5 q:1\nstage", "1\n5 i:1\nstagee",
                            "99999999999\n"}) {
        EXPECT_FALSE(browser_store::DecodeBatch(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
