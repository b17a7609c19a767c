// The contact set against a plain std::set through inserts, erases, clears
// and reserves: erasing from the middle of a probe run must leave every other
// key findable, the dense list must hold exactly the keys present, and making
// room (a rehash) must change neither the keys nor their order in the list.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "engine/physics/ContactTable.h"

namespace {

using engine::ContactTable;

void ExpectSame(const ContactTable& table, const std::set<uint64_t>& model, uint64_t range) {
    ASSERT_EQ(table.Size(), model.size());
    std::set<uint64_t> listed;
    for (const auto& e : table.Entries()) {
        listed.insert(uint32_t(e.key));
        EXPECT_EQ(e.slotHi, uint32_t(e.key)) << "an entry kept another key's slots";
    }
    EXPECT_EQ(listed, model);
    for (uint64_t k = 0; k < range; ++k)
        EXPECT_EQ(table.Contains(ContactTable::Key(1, uint32_t(k + 2))), model.count(k + 2) > 0);
}

TEST(ContactTableTest, EraseKeepsEveryOtherKeyFindable) {
    std::mt19937 rng(5);
    ContactTable table;
    std::set<uint64_t> model;  // the higher serial of (1, k)
    constexpr uint64_t kRange = 400;
    for (int round = 0; round < 4000; ++round) {
        const uint32_t k = 2 + rng() % kRange;
        const uint64_t key = ContactTable::Key(1, k);
        if (rng() % 3 == 0) {
            EXPECT_EQ(table.Erase(key), model.erase(k) > 0);
        } else {
            EXPECT_EQ(table.Insert(key, 1, k), model.insert(k).second);
        }
        if (round % 500 == 499) ExpectSame(table, model, kRange + 2);
        if (round % 700 == 350) {
            std::vector<uint64_t> before;
            for (const auto& e : table.Entries()) before.push_back(e.key);
            table.Reserve(table.Size() + rng() % 2000);
            std::vector<uint64_t> after;
            for (const auto& e : table.Entries()) after.push_back(e.key);
            EXPECT_EQ(after, before) << "room changed the list's order";
            ExpectSame(table, model, kRange + 2);
        }
        if (round == 2500) {
            table.Clear();
            model.clear();
        }
    }
    ExpectSame(table, model, kRange + 2);
    EXPECT_FALSE(ContactTable().Erase(ContactTable::Key(1, 2))) << "an empty table";
}

}  // namespace
