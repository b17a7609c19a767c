// The object memory: size classes, reuse, alignment, chunk growth and room
// made ahead; and that Objects live in it without any change to what they
// are (ids, slots, Refs).
#include "engine/core/BlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

#if defined(__SANITIZE_ADDRESS__)
#define POOL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_TEST_ASAN 1
#endif
#endif

namespace {

using engine::BlockPool;

bool Aligned(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % BlockPool::kAlignment == 0;
}

TEST(BlockPool, AFreedBlockIsReusedLastOutFirstInWithinItsSizeClass) {
    BlockPool pool;
    void* a = pool.Allocate(40);
    void* b = pool.Allocate(48);  // the same 48-byte class
    void* c = pool.Allocate(100);
    EXPECT_NE(a, b);
    pool.Free(a, 40);
    pool.Free(b, 48);
    EXPECT_EQ(pool.Allocate(33), b);  // 33..48 bytes share the class; last freed first
    EXPECT_EQ(pool.Allocate(48), a);
    EXPECT_EQ(pool.FreeBlocks(100), BlockPool::kFirstChunkBlocks - 1);
    pool.Free(c, 100);
    EXPECT_EQ(pool.FreeBlocks(112), BlockPool::kFirstChunkBlocks);
    EXPECT_EQ(pool.FreeBlocks(48), BlockPool::kFirstChunkBlocks - 2);
    EXPECT_EQ(pool.Chunks(), 2u) << "one chunk for each class used";
}

// Blocks of every size class (and a zero-byte one) are aligned, do not
// overlap, keep what was written in them and go back to their own class.
TEST(BlockPool, BlocksOfEverySizeAreAlignedAndApart) {
    BlockPool pool;
    struct Held {
        unsigned char* p;
        size_t bytes;
    };
    std::vector<Held> held;
    for (size_t bytes = 0; bytes <= BlockPool::kLargestBlock + 64; bytes += 8)
        for (int copy = 0; copy < 3; ++copy) {
            auto* p = static_cast<unsigned char*>(pool.Allocate(bytes));
            ASSERT_TRUE(Aligned(p)) << bytes << " bytes";
            std::memset(p, int(held.size() & 0xff), bytes);
            held.push_back({p, bytes});
        }
    // No two blocks overlap: in address order each ends before the next.
    std::vector<Held> sorted = held;
    std::sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return x.p < y.p; });
    for (size_t i = 1; i < sorted.size(); ++i) {
        const Held& h = sorted[i - 1];
        ASSERT_LE(h.p + (BlockPool::Pooled(h.bytes) ? BlockPool::BlockSize(h.bytes) : h.bytes),
                  sorted[i].p);
    }
    for (size_t i = 0; i < held.size(); ++i)
        for (size_t k = 0; k < held[i].bytes; ++k)
            ASSERT_EQ(held[i].p[k], i & 0xff) << "block " << i << " was overwritten";
    const size_t chunks = pool.Chunks();
    for (const Held& h : held) pool.Free(h.p, h.bytes);
    // Each class got at most one chunk's blocks, and has all of them back.
    for (size_t bytes = 16; bytes <= BlockPool::kLargestBlock; bytes += 16)
        EXPECT_EQ(pool.FreeBlocks(bytes), BlockPool::kFirstChunkBlocks) << bytes;
    // The same again takes nothing new.
    for (Held& h : held) h.p = static_cast<unsigned char*>(pool.Allocate(h.bytes));
    EXPECT_EQ(pool.Chunks(), chunks);
    for (const Held& h : held) pool.Free(h.p, h.bytes);  // the heap's large ones too
}

// A class grows by chunks that double (up to kLargestChunk), handed out in
// address order, so a burst of copies lies together in memory.
TEST(BlockPool, AClassGrowsByDoublingChunksInAddressOrder) {
    BlockPool pool;
    const size_t bytes = 64;
    std::vector<char*> blocks;
    std::vector<size_t> chunksAfter;
    for (int i = 0; i < 16 + 16 + 32; ++i) {
        blocks.push_back(static_cast<char*>(pool.Allocate(bytes)));
        chunksAfter.push_back(pool.Chunks());
    }
    EXPECT_EQ(chunksAfter[15], 1u);  // 16 blocks in the first chunk
    EXPECT_EQ(chunksAfter[16], 2u);  // then 16 more
    EXPECT_EQ(chunksAfter[31], 2u);
    EXPECT_EQ(chunksAfter[32], 3u);  // then 32
    EXPECT_EQ(chunksAfter.back(), 3u);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(blocks[i] - blocks[i - 1], ptrdiff_t(bytes));
    for (int i = 33; i < 64; ++i) EXPECT_EQ(blocks[i] - blocks[i - 1], ptrdiff_t(bytes));

    // Chunk by chunk: 16, 16, 32, 64, then as many as the largest chunk holds.
    BlockPool big;
    std::vector<size_t> grewBy;
    for (size_t i = 0; i < 1000; ++i) {
        const size_t chunks = big.Chunks();
        big.Allocate(512);
        if (big.Chunks() != chunks) grewBy.push_back(big.FreeBlocks(512) + 1);
    }
    ASSERT_GE(grewBy.size(), 6u);
    EXPECT_EQ(grewBy[0], 16u);
    EXPECT_EQ(grewBy[1], 16u);
    EXPECT_EQ(grewBy[2], 32u);
    EXPECT_EQ(grewBy[3], 64u);
    for (size_t i = 4; i < grewBy.size(); ++i) {
        EXPECT_LE(grewBy[i] * 512, BlockPool::kLargestChunk);
        EXPECT_GT((grewBy[i] + 1) * 512, BlockPool::kLargestChunk - 512);
    }
}

// Reserve and ReserveCopies make the room in one chunk, counting blocks of
// one class together, and nothing when there is room already.
TEST(BlockPool, ReservedRoomIsHandedOutWithoutGrowing) {
    BlockPool pool;
    pool.Reserve(200, 1000);
    EXPECT_EQ(pool.Chunks(), 1u);
    EXPECT_GE(pool.FreeBlocks(200), 1000u);
    pool.Reserve(208, 1000);  // the same class: already there
    EXPECT_EQ(pool.Chunks(), 1u);
    for (int i = 0; i < 1000; ++i) pool.Allocate(200);
    EXPECT_EQ(pool.Chunks(), 1u);

    // Two entries of one class (24 and 32 bytes) add up; a large one is the heap's.
    const size_t copy[] = {24, 32, 100, 4000};
    pool.ReserveCopies(copy, 50);
    EXPECT_GE(pool.FreeBlocks(32), 100u);
    EXPECT_GE(pool.FreeBlocks(100), 50u);
    const size_t chunks = pool.Chunks();
    EXPECT_EQ(chunks, 3u);
    for (int i = 0; i < 50; ++i) {
        pool.Allocate(24);
        pool.Allocate(32);
        pool.Allocate(100);
        pool.Free(pool.Allocate(4000), 4000);
    }
    EXPECT_EQ(pool.Chunks(), chunks);
    pool.ReserveCopies(copy, 0);
    EXPECT_EQ(pool.Chunks(), chunks);
}

// After Tidy a class hands its free blocks out chunk by chunk, each chunk in
// address order, whatever order they were freed in; blocks in use stay put.
TEST(BlockPool, TidyPutsFreedBlocksBackInAddressOrder) {
    BlockPool pool;
    pool.Reserve(96, 300);  // one chunk of 300
    std::vector<char*> blocks;
    for (int i = 0; i < 300 + 40; ++i)  // and a second, newer chunk
        blocks.push_back(static_cast<char*>(pool.Allocate(96)));
    ASSERT_EQ(pool.Chunks(), 2u);
    // Freed scattered: every third block stays in use.
    std::vector<char*> freed, kept;
    for (size_t i = 0; i < blocks.size(); ++i) (i % 3 == 1 ? kept : freed).push_back(blocks[i]);
    std::reverse(freed.begin(), freed.end());
    std::swap(freed[3], freed[100]);
    for (char* p : freed) pool.Free(p, 96);
    for (char* p : kept) std::memset(p, 0x5a, 96);
    pool.Tidy();
    const size_t free = pool.FreeBlocks(96);
    std::vector<char*> again;
    for (size_t i = 0; i < free; ++i) again.push_back(static_cast<char*>(pool.Allocate(96)));
    EXPECT_EQ(pool.Chunks(), 2u);
    // The first chunk's free blocks in address order, then the second's: the
    // freed ones among its first 40, then the 260 it never handed out.
    std::vector<char*> expected;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i % 3 != 1) expected.push_back(blocks[i]);
    for (size_t k = 40; k < 300; ++k) expected.push_back(blocks[300] + k * 96);
    EXPECT_EQ(again, expected);
    for (char* p : kept)
        for (int k = 0; k < 96; ++k) ASSERT_EQ(static_cast<unsigned char>(p[k]), 0x5a);
    // A class with nothing freed since is left as it is.
    pool.Free(again[5], 96);
    pool.Tidy();
    pool.Tidy();
    EXPECT_EQ(pool.Allocate(96), again[5]);
}

// Blocks over kLargestBlock are the ordinary heap's, both ways.
TEST(BlockPool, LargeRequestsGoToTheHeap) {
    BlockPool pool;
    void* p = pool.Allocate(BlockPool::kLargestBlock + 1);
    EXPECT_TRUE(Aligned(p));
    EXPECT_EQ(pool.Chunks(), 0u);
    pool.Free(p, BlockPool::kLargestBlock + 1);
    pool.Free(nullptr, 64);  // as delete of null: nothing
    EXPECT_EQ(pool.FreeBlocks(64), 0u);
}

// Under AddressSanitizer a block on a free list is poisoned: a write through
// a stale pointer stops the program, as a freed heap block would.
TEST(BlockPoolDeathTest, AFreedBlockIsPoisonedUnderAddressSanitizer) {
#ifdef POOL_TEST_ASAN
    EXPECT_DEATH(
        {
            BlockPool pool;
            auto* p = static_cast<volatile char*>(pool.Allocate(64));
            pool.Free(const_cast<char*>(p), 64);
            p[8] = 1;
        },
        "use-after-poison");
    BlockPool pool;
    auto* p = static_cast<char*>(pool.Allocate(64));
    pool.Free(p, 64);
    EXPECT_EQ(pool.Allocate(64), p);
    p[63] = 1;  // handed out again: writable
#else
    GTEST_SKIP() << "not an AddressSanitizer build";
#endif
}

// Objects made from the pool are the same objects as before: each its own
// id, Refs that go empty, and the memory of destroyed ones reused.
TEST(ObjectMemory, NewObjectsGetNewIdsInTheMemoryOfDestroyedOnes) {
    engine::Runtime rt;
    std::vector<engine::GameObject*> first;
    std::vector<engine::Ref<engine::GameObject>> refs;
    std::set<const void*> freed;
    for (int i = 0; i < 100; ++i) {
        engine::GameObject* go = engine::GameObject::Create("a");
        first.push_back(go);
        refs.emplace_back(go);
        freed.insert(go);
        freed.insert(&go->GetTransform());
        EXPECT_TRUE(Aligned(go));
        EXPECT_TRUE(Aligned(&go->GetTransform()));
    }
    for (auto* go : first) engine::DestroyImmediate(go);
    for (auto& r : refs) EXPECT_FALSE(r) << "a Ref outlived its object";

    const size_t chunks = engine::ObjectMemoryPool().Chunks();
    size_t reused = 0;
    for (int i = 0; i < 100; ++i) {
        engine::GameObject* go = engine::GameObject::Create("b");
        reused += freed.count(go);
        EXPECT_EQ(go->Name(), "b");
        EXPECT_EQ(go->Components().size(), 1u);
        EXPECT_EQ(&go->GetTransform().GetGameObject(), go);
        for (auto& r : refs) {
            ASSERT_NE(r.Id(), go->Id()) << "an id came back";
            ASSERT_FALSE(r) << "an old Ref reads a new object";
        }
    }
    if (engine::ObjectPoolBypassed()) GTEST_SKIP() << "this build's objects use the ordinary heap";
    EXPECT_EQ(reused, 100u) << "the destroyed objects' memory should be reused";
    EXPECT_EQ(engine::ObjectMemoryPool().Chunks(), chunks) << "the pool grew with room kept";
}

}  // namespace
