#include "engine/core/SlotPool.h"

#include <gtest/gtest.h>

namespace {

using engine::SlotId;
using engine::SlotPool;

TEST(SlotPool, AReleasedSlotIsReusedLastOutFirstInAndOldHandlesStayDead) {
    SlotPool pool;
    SlotId a = pool.Acquire(), b = pool.Acquire(), c = pool.Acquire();
    EXPECT_EQ(a.index, 0u);
    EXPECT_EQ(c.index, 2u);
    pool.Release(a.index);
    pool.Release(c.index);
    EXPECT_FALSE(pool.Alive(a));
    EXPECT_TRUE(pool.Alive(b));
    EXPECT_EQ(pool.LiveCount(), 1u);

    SlotId again = pool.Acquire();  // the last one given back comes out first
    EXPECT_EQ(again.index, c.index);
    EXPECT_NE(again.generation, c.generation);
    EXPECT_FALSE(pool.Alive(c));  // the slot is taken again, the old handle still reads dead
    EXPECT_TRUE(pool.Alive(again));
    EXPECT_EQ(pool.Acquire().index, a.index);
    EXPECT_EQ(pool.Size(), 3u);  // nothing grew while slots were free
}

TEST(SlotPool, ReservedSlotsAndDefaultHandlesAreNeverAlive) {
    SlotPool pool(1);
    EXPECT_EQ(pool.Acquire().index, 1u);
    EXPECT_FALSE(pool.Alive(SlotId{}));
    EXPECT_FALSE(pool.Alive(0, 0));
    EXPECT_FALSE(pool.Alive(7, 1));  // past the end
    EXPECT_FALSE(pool.IsLive(0));
}

TEST(SlotPool, AFreeSlotKeepsNoLiveGenerationAcrossManyReuses) {
    SlotPool pool;
    SlotId first = pool.Acquire();
    SlotId last = first;
    for (int i = 0; i < 1000; ++i) {
        pool.Release(last.index);
        EXPECT_FALSE(pool.IsLive(last.index));
        last = pool.Acquire();
        ASSERT_EQ(last.index, first.index);
        ASSERT_TRUE(pool.Alive(last));
        ASSERT_FALSE(pool.Alive(first));
    }
}

}  // namespace
