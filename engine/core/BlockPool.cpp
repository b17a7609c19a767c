/*
 * Hands out small memory blocks from large chunks, with one free list for each block size, and
 * keeps one shared pool for engine objects. Allocate pops the head of a list, growing the class
 * when it is empty, and Free pushes the block back; chunks are released only when the pool is
 * destroyed. The links live inside the free blocks themselves, so a free block's contents must not
 * be touched. Tidy puts the lists back in address order after frees have shuffled them. Nothing
 * here locks, so calls on one pool must not overlap.
 */
#include "engine/core/BlockPool.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define STAMPEDE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STAMPEDE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define STAMPEDE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define STAMPEDE_TSAN 1
#endif
#endif

#ifdef STAMPEDE_ASAN
#include <sanitizer/asan_interface.h>
// Free blocks are poisoned so that AddressSanitizer reports any touch of them. The pool must
// therefore unpoison a block before it reads or writes the link inside.
#define STAMPEDE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define STAMPEDE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define STAMPEDE_POISON(p, n) ((void)(p), (void)(n))
#define STAMPEDE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine {

namespace {
static_assert(BlockPool::kAlignment >= alignof(std::max_align_t));
static_assert(BlockPool::kAlignment >= sizeof(void*));

// At the start of every chunk, then a bit per block (Tidy's), then the blocks.
struct ChunkHeader {
    // Kept apart from the header's own address, which may have been rounded up; operator delete
    // needs the original pointer.
    void* raw;  // what operator new returned
    size_t rawBytes;
    ChunkHeader* next;         // every chunk of the pool
    ChunkHeader* nextInClass;  // the class's next newer chunk
    char* blocks;
    size_t count;
    uint64_t* bits() { return reinterpret_cast<uint64_t*>(this + 1); }
    const uint64_t* bits() const { return reinterpret_cast<const uint64_t*>(this + 1); }
};
// Rounds up to whole 64-bit words: 64 blocks need one word, 65 need two.
constexpr size_t BitWords(size_t blocks) {
    return (blocks + 63) / 64;
}
constexpr size_t HeaderBytes(size_t blocks) {
    return BlockPool::BlockSize(sizeof(ChunkHeader) + BitWords(blocks) * sizeof(uint64_t));
}
// operator new's own alignment may be less than a block's (some targets).
constexpr size_t kSlack =
    __STDCPP_DEFAULT_NEW_ALIGNMENT__ >= BlockPool::kAlignment ? 0 : BlockPool::kAlignment;
}  // namespace

BlockPool::~BlockPool() {
    auto* chunk = static_cast<ChunkHeader*>(chunkList_);
    while (chunk) {
        // The header lies inside the memory about to be deleted, so what is needed from it is read
        // first. Requests too large for the pool are on no list and are not released here.
        ChunkHeader* next = chunk->next;
        void* raw = chunk->raw;
        const size_t rawBytes = chunk->rawBytes;
        STAMPEDE_UNPOISON(raw, rawBytes);
        ::operator delete(raw);
        chunk = next;
    }
}

void BlockPool::Grow(size_t index, size_t atLeast) {
    SizeClass& c = classes_[index];
    // Class 0 holds blocks of one kAlignment, class 1 of two, and so on; Tidy and ReserveCopies
    // use the same formula.
    const size_t block = (index + 1) * kAlignment;
    // Each chunk doubles the class, up to kLargestChunk, or holds what was asked.
    const size_t usual =
        std::clamp(c.made, kFirstChunkBlocks, std::max<size_t>(1, (kLargestChunk - 64) / block));
    // Within the limits, a class that has made 512 blocks gets 512 more, or 700 if that many were
    // asked for.
    const size_t blocks = std::max(usual, atLeast);
    const size_t rawBytes = HeaderBytes(blocks) + blocks * block + kSlack;
    // Nothing in the pool has changed yet, so if this throws the pool stays as it was.
    void* raw = ::operator new(rawBytes);
    const uintptr_t aligned =
        (reinterpret_cast<uintptr_t>(raw) + kAlignment - 1) & ~uintptr_t(kAlignment - 1);
    auto* header = reinterpret_cast<ChunkHeader*>(aligned);
    char* first = reinterpret_cast<char*>(aligned) + HeaderBytes(blocks);
    *header = {raw, rawBytes, static_cast<ChunkHeader*>(chunkList_), nullptr, first, blocks};
    // Two chains run through the header: this one links the chunks of all classes, newest first,
    // for the destructor; the class's own runs oldest first, for Tidy.
    chunkList_ = header;
    if (c.lastChunk)
        static_cast<ChunkHeader*>(c.lastChunk)->nextInClass = header;
    else
        c.firstChunk = header;
    c.lastChunk = header;
    ++chunks_;
    heldBytes_ += rawBytes;
    // Onto the list last block first, so the chunk is handed out in address order.
    for (size_t i = blocks; i-- > 0;) {
        auto* b = reinterpret_cast<FreeBlock*>(first + i * block);
        b->next = c.head;
        c.head = b;
        STAMPEDE_POISON(b, block);
    }
    c.free += blocks;
    c.made += blocks;
}

// Gives uninitialised memory. The size is not stored with the block, so Free must be given the
// same size to find the right class, or to know that the block came from operator new.
void* BlockPool::Allocate(size_t bytes) {
    if (!Pooled(bytes)) return ::operator new(bytes);
    const size_t index = ClassOf(bytes);
    SizeClass& c = classes_[index];
    if (!c.head) Grow(index, 1);
    FreeBlock* b = c.head;
    // Must come before the next line, which reads the link inside the block.
    STAMPEDE_UNPOISON(b, BlockSize(bytes));
    c.head = b->next;
    --c.free;
    return b;
}

// The block goes to the front of its list, so the next Allocate of that class returns it first.
// The link is written before the block is poisoned.
void BlockPool::Free(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (!Pooled(bytes)) {
        ::operator delete(block);
        return;
    }
    assert(reinterpret_cast<uintptr_t>(block) % kAlignment == 0 && "not a block of this pool");
    SizeClass& c = classes_[ClassOf(bytes)];
    auto* b = static_cast<FreeBlock*>(block);
    b->next = c.head;
    c.head = b;
    ++c.free;
    c.untidy = true;
    STAMPEDE_POISON(b, BlockSize(bytes));
}

// Sorts without comparing blocks with each other: it marks each free block as a bit in its chunk,
// then reads the bits back in order. Classes with no frees since the last call are skipped. The
// same blocks stay free, so the count does not change.
void BlockPool::Tidy() {
    for (size_t i = 0; i < kClasses; ++i) {
        SizeClass& c = classes_[i];
        if (!c.untidy) continue;
        c.untidy = false;
        const size_t block = (i + 1) * kAlignment;
        auto* first = static_cast<ChunkHeader*>(c.firstChunk);
        // Grow leaves these words unset and an earlier Tidy leaves old marks, so they are cleared
        // before use.
        for (ChunkHeader* k = first; k; k = k->nextInClass)
            std::fill_n(k->bits(), BitWords(k->count), 0);
        // Each free block's bit in its chunk (consecutive blocks mostly share one).
        ChunkHeader* in = first;
        for (FreeBlock* b = c.head; b;) {
            STAMPEDE_UNPOISON(b, block);
            const auto* at = reinterpret_cast<const char*>(b);
            // std::less gives pointers into different chunks a defined order, which the plain
            // operator does not promise.
            auto inside = [&](const ChunkHeader* k) {
                return !std::less<const char*>()(at, k->blocks) &&
                       std::less<const char*>()(at, k->blocks + k->count * block);
            };
            // The search has no end test: it relies on each block in the list lying in one of this
            // class's chunks.
            if (!inside(in))
                for (in = first; !inside(in);) in = in->nextInClass;
            const size_t n = static_cast<size_t>(at - in->blocks) / block;
            // Block 70 of a chunk is bit 6 of word 1.
            in->bits()[n / 64] |= uint64_t(1) << (n % 64);
            FreeBlock* next = b->next;
            STAMPEDE_POISON(b, block);
            b = next;
        }
        // The list again, oldest chunk first, each in address order.
        FreeBlock* head = nullptr;
        FreeBlock** tail = &head;
        // The inner loop takes the lowest set bit and then clears it: a word of binary 1100 yields
        // blocks 2 and 3.
        for (const ChunkHeader* k = first; k; k = k->nextInClass)
            for (size_t w = 0; w < BitWords(k->count); ++w)
                for (uint64_t bits = k->bits()[w]; bits; bits &= bits - 1) {
                    const size_t n = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
                    auto* b = reinterpret_cast<FreeBlock*>(k->blocks + n * block);
                    STAMPEDE_UNPOISON(b, block);
                    *tail = b;
                    tail = &b->next;
                }
        *tail = nullptr;
        // Poisoned in a pass of its own, because tail points into the previous block and the loop
        // above still had to write there.
        for (FreeBlock* b = head; b;) {
            FreeBlock* next = b->next;
            STAMPEDE_POISON(b, block);
            b = next;
        }
        c.head = head;
    }
}

// Tops the class up to `count` free blocks rather than adding that many: with 30 free and 100
// wanted, it grows by at least 70.
void BlockPool::Reserve(size_t bytes, size_t count) {
    if (!Pooled(bytes)) return;
    const size_t index = ClassOf(bytes);
    const SizeClass& c = classes_[index];
    if (c.free < count) Grow(index, count - c.free);
}

void BlockPool::ReserveCopies(std::span<const size_t> blockBytes, size_t copies) {
    if (copies == 0) return;
    // Sizes of one class are added up before reserving, since Reserve counts blocks already free.
    // Two such sizes at 10 copies need 20 blocks, but two separate calls for 10 would stop at 10.
    size_t perCopy[kClasses] = {};
    for (size_t bytes : blockBytes)
        if (Pooled(bytes)) ++perCopy[ClassOf(bytes)];
    for (size_t i = 0; i < kClasses; ++i)
        if (perCopy[i]) Reserve((i + 1) * kAlignment, perCopy[i] * copies);
}

size_t BlockPool::FreeBlocks(size_t bytes) const {
    return Pooled(bytes) ? classes_[ClassOf(bytes)].free : 0;
}

namespace {
#if defined(STAMPEDE_ASAN) || defined(STAMPEDE_TSAN)
// Under these sanitizers each object gets its own operator new, so they can follow it separately.
// Allocating and freeing must take the same route, which is why both test this one constant.
constexpr bool kBypassed = true;
#else
constexpr bool kBypassed = false;
#endif

BlockPool& Pool() {
    // Never destroyed: objects held by static objects may be freed at exit.
    // Stays empty when bypassed.
    static BlockPool* pool = new BlockPool();
    return *pool;
}
}  // namespace

bool ObjectPoolBypassed() {
    return kBypassed;
}

void* AllocateObjectMemory(size_t bytes) {
    if constexpr (kBypassed) return ::operator new(bytes);
    return Pool().Allocate(bytes);
}

void FreeObjectMemory(void* block, size_t bytes) noexcept {
    if constexpr (kBypassed) {
        if (block) ::operator delete(block);
        return;
    }
    Pool().Free(block, bytes);
}

void ReserveObjectMemory(std::span<const size_t> blockBytes, size_t copies) {
    if constexpr (!kBypassed) Pool().ReserveCopies(blockBytes, copies);
}

void TidyObjectMemory() {
    if constexpr (!kBypassed) Pool().Tidy();
}

// When bypassed, this is an empty pool, so its figures say nothing about the objects alive.
const BlockPool& ObjectMemoryPool() {
    return Pool();
}

}  // namespace engine
