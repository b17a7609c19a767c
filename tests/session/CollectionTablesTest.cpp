// The character and card tables: the shipped data, flags rebuilt from key
// presence, the saved character index, and tables refused for key clashes.
#include <gtest/gtest.h>

#include <string>

#include "SessionFixture.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Resources.h"
#include "game/collection/CardTable.h"
#include "game/collection/ChibiTable.h"
#include "game/collection/SaveKeyRegistry.h"
#include "game/core/KeyStore.h"

using game::CardGrade;
using game::CardTable;
using game::ChibiTable;

namespace {

class Tables : public session_test::SessionFixture {
protected:
    // The nullptr stands where an asset database can be passed. Without one, sprite names are not
    // looked up, so the tests can use invented names such as "a" or "s1".
    std::shared_ptr<ChibiTable> Chibis(const char* text, std::string& error,
                                       const char* name = "T") {
        return ChibiTable::FromJson(nlohmann::json::parse(text), "test.json", name, nullptr, error);
    }
    // Both helpers use the same default name, so a second Cards call counts as a reload of the
    // same table. Characters and cards are still checked against each other although both tables
    // are called "T".
    std::shared_ptr<CardTable> Cards(const char* text, std::string& error, const char* name = "T") {
        return CardTable::FromJson(nlohmann::json::parse(text), "test.json", name, nullptr, error);
    }
    // For JSON that is expected to load. A refusal fails the test and prints the reason, so
    // callers need no error string of their own.
    std::shared_ptr<ChibiTable> Chibis(const char* text) {
        std::string error;
        auto t = Chibis(text, error);
        EXPECT_TRUE(t) << error;
        return t;
    }
};

// The names double as save keys: "B" marks the second character as unlocked and "BisClear" marks
// it as cleared. The tests below set those keys directly.
constexpr const char* kThree = R"({"chibiDatas": [
    {"Name": "A", "Sprite": {"asset": "a"}, "Illustration": {"asset": "a_big"}},
    {"Name": "B", "Sprite": {"asset": "b"}, "Illustration": {"asset": "b_big"}},
    {"Name": "C", "Sprite": {"asset": "c"}, "Illustration": {"asset": "c_big"}}]})";

TEST_F(Tables, ShippedTablesLoadWithEveryRecordComplete) {
    auto chibis = engine::Resources::LoadAsset<ChibiTable>("ChibiTable");
    auto cards = engine::Resources::LoadAsset<CardTable>("CardTable");
    ASSERT_TRUE(chibis);
    ASSERT_TRUE(cards);
    // A lower bound, so characters can be added to the shipped data without touching the test.
    EXPECT_GE(chibis->ChibiDatas().size(), 10u);
    for (const auto& c : chibis->ChibiDatas()) {
        EXPECT_TRUE(c.Sprite && c.Illustration) << c.Name;
    }
    EXPECT_GE(cards->CardList().size(), 20u);
    for (const auto& stage : cards->CardList()) {
        // Has to stop the test on a mismatch, since Grades[3] is read further down.
        ASSERT_EQ(stage.Grades.size(), 4u);
        for (const auto& card : stage.Grades) EXPECT_TRUE(card.Sprite);
    }
    // The grade selects the position in Grades: Low is 0, Middle is 1 and Premium is the last of
    // the four, at 3.
    EXPECT_EQ(cards->CardList()[0].GetCardSprite(CardGrade::Premium),
              cards->CardList()[0].Grades[3].Sprite);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(Tables, EmptySaveUnlocksAndClearsOnlyTheFirstCharacter) {
    auto t = Chibis(kThree);
    // The flags are not part of the JSON. They are filled in from the save by this call, which
    // therefore has to come before they are read.
    t->LoadData();
    auto c = t->ChibiDatas();
    EXPECT_TRUE(c[0].isUnlocked && c[0].isClear);
    EXPECT_FALSE(c[1].isUnlocked || c[1].isClear);
    EXPECT_FALSE(c[2].isUnlocked || c[2].isClear);
}

TEST_F(Tables, OnlyKeyPresenceCountsWhateverTheStoredValue) {
    auto t = Chibis(kThree);
    // Stores false under the unlock key of B and 0 under the cleared key of C. Both flags must
    // still come out true, because LoadData asks whether the key exists and not what it holds.
    store.SetBool("B", false);
    store.SetInt("CisClear", 0);
    t->LoadData();
    auto c = t->ChibiDatas();
    EXPECT_TRUE(c[1].isUnlocked);
    EXPECT_FALSE(c[1].isClear);
    EXPECT_FALSE(c[2].isUnlocked);
    // C is cleared but not unlocked, so the two flags are worked out separately and neither
    // implies the other.
    EXPECT_TRUE(c[2].isClear);

    std::string error;
    auto cards = Cards(R"({"cardList": [{"Grades": [{"Sprite": {"asset": "s1"}},
        {"Sprite": {"asset": "s2"}}, {"Sprite": {"asset": "s3"}}, {"Sprite": {"asset": "s4"}}]}]})",
                       error);
    ASSERT_TRUE(cards) << error;
    cards->LoadData();
    for (const auto& card : cards->CardList()[0].Grades) EXPECT_FALSE(card.isUnLocked);
    // A card has no name, so its sprite name is its save key. "s2" belongs to the second grade,
    // which is Middle.
    store.SetBool("s2", false);
    cards->LoadData();
    EXPECT_TRUE(cards->CardList()[0].Grades[1].isUnLocked);
    EXPECT_EQ(cards->CardList()[0].GetCardSprite(CardGrade::Middle)->AssetName(), "s2");

    // A save without the key (the key removed) loads the card as not owned again.
    engine::MemoryStore fresh;
    game::PlayerPrefs::SetStore(&fresh);
    // The table object is the same one that had the card unlocked a moment ago. LoadData must
    // therefore write false as well as true, or a flag from the previous save would survive.
    cards->LoadData();
    EXPECT_FALSE(cards->CardList()[0].Grades[1].isUnLocked);
}

TEST_F(Tables, SavedSelectedIndexOutsideTheTableCountsAsAbsent) {
    auto t = Chibis(kThree);
    EXPECT_EQ(t->SavedSelectedIndex(), std::nullopt);  // never saved: no error
    EXPECT_TRUE(log.Errors().empty());

    // With three characters the valid indexes are 0 to 2, so this is the highest one accepted.
    store.SetInt(KeyStore::SelectedChibiKey, 2);
    EXPECT_EQ(t->SavedSelectedIndex(), 2);

    // One past the end, one below the start, and a value far outside.
    for (int bad : {3, -1, 1000000}) {
        // Emptied each round, so that the count of exactly one error belongs to this value alone.
        log.Clear();
        store.SetInt(KeyStore::SelectedChibiKey, bad);
        EXPECT_EQ(t->SavedSelectedIndex(), std::nullopt) << bad;
        auto errors = log.Errors();
        ASSERT_EQ(errors.size(), 1u);
        // The message has to name both the save key and the rejected value.
        EXPECT_NE(errors[0].find("selectedChibi"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(std::to_string(bad)), std::string::npos) << errors[0];
    }
}

TEST(SaveKeyRegistry, ReservedKeys) {
    // Besides the fixed names, a whole number followed by "isReview" is reserved, negative numbers
    // included. The key is spelled "tesmSize" and the match is exact, which is why "teamSize"
    // appears among the free names below.
    for (const char* k :
         {"tesmSize", "coin", "stage", "incomeUpgrade", "selectedChibi", "fillAmount", "chibiOpen",
          "isReview", "3isReview", "12isReview", "-1isReview"})
        EXPECT_TRUE(game::SaveKeyRegistry::IsReserved(k)) << k;
    // Near misses: another spelling, another case, a longer word, a prefix that is not a number,
    // and the bare suffix of the cleared keys.
    for (const char* k : {"teamSize", "Coin", "isReviewed", "xisReview", "3isreview", "isClear"})
        EXPECT_FALSE(game::SaveKeyRegistry::IsReserved(k)) << k;
}

// Each faulty table is refused with a message that names what clashes or is wrong.
TEST_F(Tables, FaultyTablesAreRefusedWithTheClashNamed) {
    struct Case {
        const char* json;
        // A fragment to be found somewhere in the error, not the full text.
        const char* message;
    };
    // Clashes are judged on all the keys a table produces, not just on its names. In the fourth
    // case character 0 is "A", whose cleared key is "A" + "isClear" = "AisClear", and that is
    // exactly the name of character 1.
    const Case chibiCases[] = {
        {R"({"chibiDatas": [{"Name": "A", "Sprite": {"asset": "a"}, "Illustration": {"asset": "x"}},
            {"Name": "A", "Sprite": {"asset": "b"}, "Illustration": {"asset": "y"}}]})",
         "character 0 name and character 1 name are both 'A'"},
        {R"({"chibiDatas": [{"Name": "coin", "Sprite": {"asset": "a"}, "Illustration": {"asset": "x"}}]})",
         "character 0 name 'coin' is a fixed save key"},
        {R"({"chibiDatas": [{"Name": "7isReview", "Sprite": {"asset": "a"}, "Illustration": {"asset": "x"}}]})",
         "'7isReview' is a fixed save key"},
        {R"({"chibiDatas": [{"Name": "A", "Sprite": {"asset": "a"}, "Illustration": {"asset": "x"}},
            {"Name": "AisClear", "Sprite": {"asset": "b"}, "Illustration": {"asset": "y"}}]})",
         "are both 'AisClear'"},
        {R"({"chibiDatas": []})", "at least one character"},
        {R"({"chibiDatas": [{"Nmae": "A"}]})", "chibiDatas[0].Nmae: unknown field"},
        {R"({"chibiDatas": [{"Name": 3, "Sprite": {"asset": "a"}, "Illustration": {"asset": "x"}}]})",
         "chibiDatas[0].Name: expected a non-empty string"},
        {R"({"chibiDatas": [{"Name": "A", "Sprite": "a", "Illustration": {"asset": "x"}}]})",
         "chibiDatas[0].Sprite: expected {\"asset\": \"sprite name\"}"},
        {R"({"chibiDatas": [{"Name": "A", "Illustration": {"asset": "x"}}]})",
         "chibiDatas[0].Sprite: missing"},
        {R"({"characters": []})", "characters: unknown field"},
    };
    for (const Case& c : chibiCases) {
        std::string error;
        EXPECT_FALSE(Chibis(c.json, error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the error begins with the source name.
        EXPECT_EQ(error.rfind("test.json", 0), 0u) << error;
    }

    // Messages about clashing cards count stages from 1, while paths into the JSON count from 0.
    // "cardList[0]" and "stage 1" are therefore the same entry.
    const Case cardCases[] = {
        {R"({"cardList": [{"Grades": [{"Sprite": {"asset": "s1"}}, {"Sprite": {"asset": "s2"}},
            {"Sprite": {"asset": "s3"}}]}]})",
         "cardList[0].Grades: expected exactly 4 cards"},
        {R"({"cardList": [{"Grades": [{"Sprite": {"asset": "s1"}}, {"Sprite": {"asset": "s2"}},
            {"Sprite": {"asset": "s3"}}, {"Sprite": {"asset": "s4"}}]},
            {"Grades": [{"Sprite": {"asset": "t1"}}, {"Sprite": {"asset": "s2"}},
            {"Sprite": {"asset": "t3"}}, {"Sprite": {"asset": "t4"}}]}]})",
         "the Middle card of stage 1 and the Middle card of stage 2 are both 's2'"},
        {R"({"cardList": [{"Grades": [{"Sprite": {"asset": "tesmSize"}}, {"Sprite": {"asset": "s2"}},
            {"Sprite": {"asset": "s3"}}, {"Sprite": {"asset": "s4"}}]}]})",
         "the Low card of stage 1 'tesmSize' is a fixed save key"},
        {R"({"cardList": []})", "at least one stage"},
    };
    for (const Case& c : cardCases) {
        std::string error;
        EXPECT_FALSE(Cards(c.json, error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    }
}

TEST_F(Tables, ACardNamedLikeALoadedCharacterIsRefused) {
    // Kept in a variable because its keys are taken only while the table exists. Character 1 is
    // "B", so its keys are "B" and "BisClear", and the Middle card below uses the second.
    auto chibis = Chibis(kThree);
    std::string error;
    const char* clashing = R"({"cardList": [{"Grades": [{"Sprite": {"asset": "s1"}},
        {"Sprite": {"asset": "BisClear"}}, {"Sprite": {"asset": "s3"}}, {"Sprite": {"asset": "s4"}}]}]})";
    EXPECT_FALSE(Cards(clashing, error));
    EXPECT_NE(error.find("the Middle card of stage 1 'BisClear' is also character 1 name + "
                         "\"isClear\" in character table 'T'"),
              std::string::npos)
        << error;

    // Once the character table is gone its keys are free again, and a reload
    // of the same table is no clash with itself.
    chibis.reset();
    // Holding the result keeps this table alive during the next call, which is what turns that
    // call into a reload over an existing table.
    auto cards = Cards(clashing, error);
    EXPECT_TRUE(cards) << error;
    EXPECT_TRUE(Cards(clashing, error)) << error;
}

TEST_F(Tables, AMissingSpriteFileNamesTheSprite) {
    std::string error;
    // Here the asset database is passed in, so sprite names are looked up and an unknown one
    // refuses the table.
    auto t = ChibiTable::FromJson(
        nlohmann::json::parse(
            R"({"chibiDatas": [{"Name": "Q", "Sprite": {"asset": "no_such_sprite"},
                                          "Illustration": {"asset": "illust_mochi"}}]})"),
        "test.json", "T", &engine::AssetDatabase::Current(), error);
    EXPECT_FALSE(t);
    // The error must lead to the exact field, so the path names Sprite and not Illustration.
    EXPECT_EQ(error.rfind("test.json: chibiDatas[0].Sprite: ", 0), 0u) << error;
    EXPECT_NE(error.find("no sprite named 'no_such_sprite'"), std::string::npos) << error;
}

}  // namespace
