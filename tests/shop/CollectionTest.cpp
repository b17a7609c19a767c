// The card collection book on the real scene: opened from the main menu's
// button, paged with its own buttons, cells unlocked by a rewarded ad.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/data/AssetDatabase.h"
#include "game/collection/CardTable.h"
#include "game/shop/Collection.h"
#include "game/shop/Slot.h"
#include "game/shop/Slot_CardData.h"
#include "tests/shop/ShopFixture.h"

using game::Collection;
using game::Slot_CardData;

namespace {

// Works the collection book through its buttons and checks the page numbers, the row labels, the
// cells and the save behind them. A test loads the scene, may swap in a card table of another
// length, and then opens the book, which returns the Collection to look into. The table has to be
// in place before the book opens, since the page count is checked right after that. A reload
// builds the scene anew, so the book is opened again instead of using the old pointers.
class Book : public shop_test::ShopScene {
protected:
    // Puts a card table of `cards` stages (the shipped pictures) in the session.
    void UseCards(int cards) {
        if (cards == 0) {  // files refuse an empty table; the book must still cope
            gm->cardTable = std::make_shared<game::CardTable>();
            return;
        }
        nlohmann::json list = nlohmann::json::array();
        const char* grades[] = {"low", "middle", "high", "premium"};
        for (int i = 1; i <= cards; ++i) {
            nlohmann::json entry;
            char stage[12];
            // Two digits, counted from 1, as in the asset names: stage 1 and "low" give
            // "card_01_low".
            std::snprintf(stage, sizeof stage, "%02d", i);
            for (const char* g : grades)
                entry["Grades"].push_back(
                    {{"Sprite", {{"asset", std::string("card_") + stage + "_" + g}}}});
            list.push_back(entry);
        }
        std::string error;
        // Under the shipped table's name: the same pictures are the same save keys.
        auto table = game::CardTable::FromJson({{"cardList", list}}, "test", "CardTable",
                                               &engine::AssetDatabase::Current(), error);
        // A failure here leaves only this helper, not the test that called it, and the session
        // keeps its previous table.
        ASSERT_TRUE(table) << error;
        table->LoadData();
        gm->cardTable = table;
    }
    Collection* Open() {
        Click("CollectionButton");
        app.Step();
        engine::GameObject* go = Find("CollectionBook");
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // noted here and the caller may get null.
        EXPECT_TRUE(go && go->ActiveInHierarchy()) << "the book did not open";
        return go ? go->GetComponent<Collection>() : nullptr;
    }
    // The stage label of each shown row, "" for a hidden one.
    std::vector<std::string> Labels(Collection& book) {
        std::vector<std::string> out;
        // Hidden and missing rows still add an entry, so the result always has one label for each
        // row of the book.
        for (auto& ref : book.slots) {
            Slot_CardData* row = ref.Get();
            out.push_back(row && row->GetGameObject().ActiveSelf() ? row->stageText->text : "");
        }
        return out;
    }
    using Rows = std::vector<std::string>;
};

TEST_F(Book, PagesFollowTheCardCountAndTurningStopsAtBothEnds) {
    // Four rows make a page and the count rounds up: 10 cards need 3 pages, the last with two rows
    // empty, while 8 fill 2 pages without an empty third.
    struct Case {
        int cards;
        int pages;
        Rows lastPage;
    } cases[] = {
        {10, 3, {"Stage 9", "Stage 10", "", ""}},
        {8, 2, {"Stage 5", "Stage 6", "Stage 7", "Stage 8"}},
        {0, 0, {"", "", "", ""}},
    };
    Load();
    // The scene is loaded once for all cases, so the book must count its pages anew each time it
    // opens.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cards);
        UseCards(c.cards);
        Collection* book = Open();
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(book->slots.size(), 4u);
        EXPECT_EQ(book->MaxIndex, c.pages);
        EXPECT_EQ(book->index, 0);
        if (c.cards > 0) {
            EXPECT_EQ(Labels(*book)[0], "Stage 1");
        }
        Click("BookPrevButton");  // already on the first page
        EXPECT_EQ(book->index, 0);
        // One click fewer than there are pages: 3 pages take two clicks, from index 0 to 2. An
        // empty book gets none.
        for (int p = 1; p < c.pages; ++p) Click("BookNextButton");
        EXPECT_EQ(Labels(*book), c.lastPage);
        if (c.pages > 0) {
            const int last = book->index;
            Click("BookNextButton");  // past the last page: nothing changes
            EXPECT_EQ(book->index, last);
            EXPECT_EQ(Labels(*book), c.lastPage);
        }
        Click("BookBackButton");
        app.Step();
        EXPECT_FALSE(Find("CollectionBook")->ActiveSelf());
    }
}

TEST_F(Book, ReopeningStartsOnTheFirstPage) {
    Load();
    UseCards(10);
    Collection* book = Open();
    Click("BookNextButton");
    ASSERT_EQ(book->index, 1);
    // Page index 1 starts after the first four stages.
    EXPECT_EQ(Labels(*book)[0], "Stage 5");
    Click("BookBackButton");
    app.Step();
    Open();
    EXPECT_EQ(book->index, 0);
    EXPECT_EQ(Labels(*book), (Rows{"Stage 1", "Stage 2", "Stage 3", "Stage 4"}));
}

TEST_F(Book, ALockedCellIgnoresClicksUntilItsAdPaysThenStaysOwned) {
    Load();
    Collection* book = Open();
    game::Slot* cell = book->slots[0]->slots[0].Get();  // stage 1, grade Low: not owned yet
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->Locked->ActiveSelf());
    engine::GameObject* viewer = ui->illustrationPanel.Get();
    ASSERT_NE(viewer, nullptr);

    Click(cell->SlotButton.Get());
    EXPECT_FALSE(viewer->ActiveSelf());

    Click(cell->ADButton.Get());
    ASSERT_TRUE(AdShowing());
    WatchAd();
    EXPECT_FALSE(cell->Locked->ActiveSelf());
    EXPECT_TRUE(cell->GirlImage()->GetGameObject().ActiveSelf());
    // The save key is the name of the card's picture.
    EXPECT_TRUE(store.GetBool("card_01_low"));

    Click(cell->SlotButton.Get());
    EXPECT_TRUE(viewer->ActiveSelf());
    EXPECT_EQ(ui->illustration->sprite, cell->GirlImage()->sprite);

    // After this only the saved key can tell the book that the card is owned.
    Reload();
    book = Open();
    EXPECT_FALSE(book->slots[0]->slots[0]->Locked->ActiveSelf());
}

TEST_F(Book, ARewardArrivingAfterAReloadFindsItsCellGoneAndDoesNothing) {
    Load();
    Collection* book = Open();
    Click(book->slots[0]->slots[1]->ADButton.Get());  // stage 1, grade Middle
    ASSERT_TRUE(AdShowing());
    // The ad is still showing while the scene that holds its cell is replaced.
    Reload();
    WatchAd();
    // Asks whether the key exists at all, so even a stored false would fail.
    EXPECT_FALSE(store.HasKey("card_01_middle"));
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

}  // namespace
