// The game's side of the save: values a store refuses are kept, read back and
// written again as whole batches; loaded values are brought into range; the
// save tool's rules for the game's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/save/MemoryStore.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/session/SavedProgress.h"

using game::PlayerPrefs;
using game::SavedProgress;

namespace {

// Puts a MemoryStore that can refuse commits and a hand-moved clock behind the static PlayerPrefs,
// then follows refused writes through retries, giving up and recovery without real waiting. Writes
// go through PlayerPrefs and results are read from the store itself, which tells pending values
// from saved ones. The later tests plant values in the store and read them through SavedProgress,
// then check its arithmetic and the key rules on their own, without the fixture.
class Prefs : public ::testing::Test {
protected:
    Prefs() {
        PlayerPrefs::SetStore(&store);
        PlayerPrefs::SetClock([this] { return now; });
    }
    // PlayerPrefs is static and would otherwise keep a pointer to a dead store and a clock that
    // reads a dead member.
    ~Prefs() override {
        PlayerPrefs::SetStore(nullptr);
        PlayerPrefs::SetClock(nullptr);
    }
    // Moves the clock on in frame-sized steps, as the frame loop's retries see it.
    void Run(double seconds) {
        // RetryDue runs before each step of the clock, so a retry due exactly at the end is left
        // for the next Run.
        for (double end = now + seconds; now < end; now += 1.0 / 60) PlayerPrefs::RetryDue();
    }
    engine::MemoryStore store;
    engine::LogCapture log;
    double now = 100;
};

}  // namespace

TEST_F(Prefs, ARefusedWriteIsKeptReadBackAndWrittenAgain) {
    store.SetRefusing(true);
    PlayerPrefs::InOneBatch([] {
        PlayerPrefs::SetInt(KeyStore::StageKey, 4);
        PlayerPrefs::SetInt(KeyStore::CoinKey, 250);
    });
    // One refused commit makes the values unsaved but does not yet count as giving up; the quick
    // retries come first.
    EXPECT_TRUE(PlayerPrefs::Unsaved());
    EXPECT_FALSE(PlayerPrefs::GaveUp());
    // The game goes on from what it set; the store has nothing of it.
    EXPECT_EQ(PlayerPrefs::GetInt(KeyStore::StageKey, 1), 4);
    EXPECT_TRUE(PlayerPrefs::HasKey(KeyStore::CoinKey));
    EXPECT_FALSE(store.HasKey(KeyStore::StageKey));

    // The quick retries at 0.05, 0.1, 0.2, 0.4 and 0.8 s are spent within 1.6 s.
    Run(1.5);
    // The delays add up: 0.05 + 0.1 + 0.2 + 0.4 + 0.8 = 1.55 s. At 1.5 s the fifth retry is still
    // to come, and the next 0.1 s takes it in.
    EXPECT_FALSE(PlayerPrefs::GaveUp());
    Run(0.1);
    EXPECT_TRUE(PlayerPrefs::GaveUp());
    const std::vector<std::string> errors = log.Errors();
    // Six attempts are the first commit and its five quick retries. The batch of two keys gives
    // one error line, not one for each key.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& l) {
                                return l.find("could not be saved after 6 attempts") !=
                                       std::string::npos;
                            }),
              1);

    store.SetRefusing(false);
    // The last quick retry failed at about 1.55 s, so the slow one is due at about 3.55 s. This
    // run ends at 3.5 s and the next at 3.7 s.
    Run(1.9);
    EXPECT_TRUE(PlayerPrefs::GaveUp()) << "the slow retry comes every 2 s";
    Run(0.2);
    EXPECT_FALSE(PlayerPrefs::Unsaved());
    EXPECT_FALSE(PlayerPrefs::GaveUp());
    EXPECT_EQ(store.GetInt(KeyStore::StageKey, 1), 4);
    EXPECT_EQ(store.GetInt(KeyStore::CoinKey, 0), 250);
    // Refused commits are not counted, and both keys arrive in the single one that succeeds.
    EXPECT_EQ(store.Commits(), 1);
}

TEST_F(Prefs, WhatWaitsGoesInWithTheNextActionAsOneBatch) {
    store.SetRefusing(true);
    PlayerPrefs::InOneBatch([] {
        PlayerPrefs::SetInt(KeyStore::StageKey, 2);
        PlayerPrefs::SetInt(KeyStore::CoinKey, 300);
    });
    // The clock is not moved from here on, so no retry can write the waiting values; only the next
    // batch can carry them.
    store.SetRefusing(false);
    // The next action reads the unsaved balance and adds to it; both reach the
    // store in one commit, so no state in between is ever on the file.
    PlayerPrefs::InOneBatch([] {
        PlayerPrefs::SetInt(KeyStore::TeamSizeKey, 2);
        PlayerPrefs::SetInt(KeyStore::CoinKey, PlayerPrefs::GetInt(KeyStore::CoinKey) - 3);
    });
    EXPECT_FALSE(PlayerPrefs::Unsaved());
    EXPECT_EQ(store.Commits(), 1);
    EXPECT_EQ(store.GetInt(KeyStore::StageKey, 1), 2);
    // 300 was never in the store when the second batch read it, so 297 shows that reads see
    // pending values first.
    EXPECT_EQ(store.GetInt(KeyStore::CoinKey, 0), 297);
    EXPECT_EQ(store.GetInt(KeyStore::TeamSizeKey, 1), 2);
}

TEST_F(Prefs, NestedBatchesCommitOnceAtTheOutermostEnd) {
    PlayerPrefs::InOneBatch([&] {
        PlayerPrefs::SetInt(KeyStore::CoinKey, 5);
        PlayerPrefs::InOneBatch([] { PlayerPrefs::SetBool("Momo", true); });
        // The end of the inner batch writes nothing, yet its key can already be read through
        // PlayerPrefs.
        EXPECT_EQ(store.Commits(), 0);
        EXPECT_TRUE(PlayerPrefs::HasKey("Momo"));
    });
    EXPECT_EQ(store.Commits(), 1);
    EXPECT_TRUE(store.HasKey("Momo"));
}

TEST_F(Prefs, TheLastTriesAtExitSayWhetherAnythingIsLost) {
    store.SetRefusing(true);
    // Outside InOneBatch a single set tries to commit by itself, and is refused here.
    PlayerPrefs::SetInt(KeyStore::CoinKey, 9);
    EXPECT_FALSE(PlayerPrefs::FlushAtExit());
    store.SetRefusing(false);
    // The failed flush kept the value, so a second one can still write it.
    EXPECT_TRUE(PlayerPrefs::FlushAtExit());
    EXPECT_EQ(store.GetInt(KeyStore::CoinKey, 0), 9);
}

TEST_F(Prefs, LoadedValuesAreBroughtIntoRangeWithOneLine) {
    constexpr int kMaxInt = std::numeric_limits<int>::max();
    struct Case {
        const char* key;
        // The literal's type picks the saved kind: 2 is an int, 2.0f a float and true a bool.
        engine::SaveValue saved;
        int expected;  // what the reader gives
        bool logged;
    };
    // Numbers out of range go to the nearest limit, so a team size of 1'000'000 becomes 28. A
    // value of another kind is not converted: 632.0f coins read as 0, not 632. The stage has no
    // upper limit, and a character price never falls below the base price passed in.
    const Case cases[] = {
        {KeyStore::TeamSizeKey, 0, 1, true},
        {KeyStore::TeamSizeKey, -5, 1, true},
        {KeyStore::TeamSizeKey, 1'000'000, 28, true},
        {KeyStore::TeamSizeKey, 2.0f, 1, true},  // another kind: the default
        {KeyStore::TeamSizeKey, 28, 28, false},
        {KeyStore::IncomeUpgradeKey, -1, 0, true},
        {KeyStore::IncomeUpgradeKey, 40, 27, true},
        {KeyStore::IncomeUpgradeKey, 27, 27, false},
        {KeyStore::StageKey, 0, 1, true},
        {KeyStore::StageKey, kMaxInt, kMaxInt, false},
        {KeyStore::StageKey, true, 1, true},
        {KeyStore::CoinKey, -100, 0, true},
        {KeyStore::CoinKey, kMaxInt, SavedProgress::kMaxCoin, true},
        {KeyStore::CoinKey, 632.0f, 0, true},
        {KeyStore::ChibiOpenKey, -5000, 1000, true},
        {KeyStore::ChibiOpenKey, 1400, 1400, false},
    };
    // Nothing is saved yet, so this is the second argument, the default, and not the limit of 28.
    // A missing key is normal and logs no error.
    EXPECT_EQ(SavedProgress::TeamSize(28, 1), 1) << "absent team size: the crowd's own default";
    EXPECT_TRUE(log.Errors().empty());
    // The keys are compared as pointers, which works because the table holds the same KeyStore
    // constants. A key without its own line here falls through to CharacterPrice.
    auto read = [](const char* key) {
        if (key == KeyStore::TeamSizeKey) return SavedProgress::TeamSize(28, 1);
        if (key == KeyStore::IncomeUpgradeKey) return SavedProgress::IncomeLevel(27);
        if (key == KeyStore::StageKey) return SavedProgress::Stage();
        if (key == KeyStore::CoinKey) return SavedProgress::Coin();
        return SavedProgress::CharacterPrice(1000);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + engine::DescribeValue(c.saved));
        engine::SaveBatch b;
        b.Set(c.key, c.saved);
        // Committed straight to the store, past PlayerPrefs, as a value already in the save would
        // be.
        ASSERT_TRUE(store.Commit(b));
        // Drops the lines of earlier cases, so the count below belongs to this one read.
        log.Clear();
        EXPECT_EQ(read(c.key), c.expected);
        EXPECT_EQ(log.Errors().size(), c.logged ? 1u : 0u)
            << ::testing::PrintToString(log.Errors());
        if (c.logged && !log.Errors().empty()) {
            EXPECT_NE(log.Errors()[0].find(std::string("\"") + c.key + "\""), std::string::npos);
        }
    }
    // Finite values are clamped to 0..1, but infinity reads as 0 and not as the upper limit 1.
    for (auto [saved, expected] : {std::pair{-0.5f, 0.0f},
                                   {1.5f, 1.0f},
                                   {0.25f, 0.25f},
                                   {std::numeric_limits<float>::infinity(), 0.0f}}) {
        ASSERT_TRUE(store.SetFloat(KeyStore::FillAmountKey, saved));
        EXPECT_EQ(SavedProgress::FillAmount(), expected) << saved;
    }
}

TEST(SavedArithmetic, CoinsAndStagesNeverWrap) {
    constexpr int kMaxInt = std::numeric_limits<int>::max();
    EXPECT_EQ(SavedProgress::AddCoins(SavedProgress::kMaxCoin - 10, 244), SavedProgress::kMaxCoin);
    // The plain sum would overflow int, so the limit has to hold without the addition ever
    // wrapping.
    EXPECT_EQ(SavedProgress::AddCoins(kMaxInt, kMaxInt), SavedProgress::kMaxCoin);
    EXPECT_EQ(SavedProgress::AddCoins(65, 244), 309);
    EXPECT_EQ(SavedProgress::AddCoins(5, -10), 0);
    EXPECT_EQ(SavedProgress::NextStage(kMaxInt), kMaxInt);
    EXPECT_EQ(SavedProgress::NextStage(9), 10);
    EXPECT_EQ(SavedProgress::NextPrice(1200, 200), 1400);
    // The plain sum would pass the largest int by 100 and could wrap to a negative price; the test
    // asks only that the result stays positive.
    EXPECT_GT(SavedProgress::NextPrice(kMaxInt - 100, 200), 0);
}

TEST(SaveToolRules, TheGamesKeysHaveTheirKindAndRange) {
    engine::SaveKeyRules rules = game::GameSaveKeyRules(6);
    auto rule = [&](const char* key) { return rules(key); };
    ASSERT_TRUE(rule(KeyStore::TeamSizeKey));
    EXPECT_EQ(rule(KeyStore::TeamSizeKey)->kind, engine::ValueKind::Int);
    EXPECT_EQ(*rule(KeyStore::TeamSizeKey)->max, 28);
    EXPECT_EQ(*rule(KeyStore::IncomeUpgradeKey)->max, 27);
    // The argument 6 is a count, and the selection is an index from 0, so the largest allowed is
    // 5.
    EXPECT_EQ(*rule(KeyStore::SelectedChibiKey)->max, 5);
    EXPECT_EQ(*rule(KeyStore::CoinKey)->max, SavedProgress::kMaxCoin);
    EXPECT_EQ(rule(KeyStore::FillAmountKey)->kind, engine::ValueKind::Float);
    // Any stage's flag is matched by its form, a number before "isReview"; "xisReview" below has
    // no number and so gets no rule.
    EXPECT_EQ(rule("12isReview")->kind, engine::ValueKind::Bool);
    for (const char* key : {KeyStore::StartTutorialDoneKey, KeyStore::DragTutorialDoneKey,
                            KeyStore::SoundOnKey, KeyStore::MusicOnKey, KeyStore::VibrationOnKey}) {
        ASSERT_TRUE(rule(key)) << key;
        EXPECT_EQ(rule(key)->kind, engine::ValueKind::Bool) << key;
    }
    // Presence keys (characters, cards) and strangers take anything.
    EXPECT_FALSE(rule("Momo"));
    EXPECT_FALSE(rule("xisReview"));
    // Without a character count the key still has its rule, only with no upper limit.
    EXPECT_FALSE(game::GameSaveKeyRules(std::nullopt)(KeyStore::SelectedChibiKey)->max);
}
