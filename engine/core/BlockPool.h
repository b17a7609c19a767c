#pragma once
// Memory for objects by size class, and the process's pool behind every
// Object (GameObjects, components) and a GameObject's component list.
//
// A BlockPool hands out blocks of 16-byte steps up to kLargestBlock; larger
// requests go to the ordinary heap. Freed blocks go on their class's free
// list (last out, first in) and are never given back to the heap, so a
// program that once held 2,000 units makes its next 2,000 without a heap
// allocation. A class grows by whole chunks taken from the heap with the
// ordinary operator new (so whoever counts allocations sees them), each twice
// the last up to kLargestChunk; Reserve makes room ahead in one chunk.
// Only the memory is reused: an object is still made and destroyed by its
// constructor and destructor, with its own slot and id.
//
// Not thread-safe, like the object table: objects are made and destroyed on
// the main thread only (a scene load's worker thread only parses).
//
// Under AddressSanitizer or ThreadSanitizer the object pool is bypassed
// (ObjectPoolBypassed): object memory comes from the ordinary heap there, so
// a use after free is still caught. A BlockPool used directly (its tests)
// poisons its free blocks under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

class BlockPool {
public:
    static constexpr size_t kAlignment = 16;  // every block's, and the size step
    static constexpr size_t kLargestBlock = 1024;
    static constexpr size_t kFirstChunkBlocks = 16;
    static constexpr size_t kLargestChunk = 64 * 1024;

    BlockPool() = default;
    // Gives every chunk back to the heap: no block may be in use by then.
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    static constexpr bool Pooled(size_t bytes) { return bytes <= kLargestBlock; }
    // What a block for `bytes` really holds.
    static constexpr size_t BlockSize(size_t bytes) {
        return bytes == 0 ? kAlignment : (bytes + kAlignment - 1) & ~(kAlignment - 1);
    }

    // `bytes` aligned to kAlignment. Throws std::bad_alloc as operator new does.
    void* Allocate(size_t bytes);
    // `bytes` must be what the block was allocated with (a sized delete's size).
    void Free(void* block, size_t bytes) noexcept;
    // Room for `count` more blocks of that size without growing again.
    void Reserve(size_t bytes, size_t count);
    // Room for `copies` times the blocks listed (one entry per block of one
    // copy; several entries of one class add up).
    void ReserveCopies(std::span<const size_t> blockBytes, size_t copies);

    // Puts every free list that was freed into since the last time back in
    // order (chunk by chunk, each in address order), so the next burst of
    // objects (a stage's crowd) is handed blocks that lie together, as fresh
    // chunks would be. For a quiet moment (a scene unloaded): it visits every
    // free block of those classes once, and allocates nothing.
    void Tidy();

    // Blocks of that size ready to hand out without growing.
    size_t FreeBlocks(size_t bytes) const;
    // Chunks taken from the heap so far, and their bytes.
    size_t Chunks() const { return chunks_; }
    size_t HeldBytes() const { return heldBytes_; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct SizeClass {
        FreeBlock* head = nullptr;
        size_t free = 0;             // blocks on the list
        size_t made = 0;             // blocks carved so far
        bool untidy = false;         // freed into since the last Tidy
        void* firstChunk = nullptr;  // the class's chunks, oldest first
        void* lastChunk = nullptr;
    };
    static constexpr size_t kClasses = kLargestBlock / kAlignment;
    static size_t ClassOf(size_t bytes) { return BlockSize(bytes) / kAlignment - 1; }
    // At least `atLeast` more blocks on the class's list, in one new chunk.
    void Grow(size_t index, size_t atLeast);

    SizeClass classes_[kClasses];
    void* chunkList_ = nullptr;  // each chunk starts with the next one's address
    size_t chunks_ = 0;
    size_t heldBytes_ = 0;
};

// True when this build gives objects the ordinary heap (a sanitizer build).
bool ObjectPoolBypassed();
// The process's object memory: what Object's operator new and delete and a
// GameObject's component list use. Main thread only.
void* AllocateObjectMemory(size_t bytes);
void FreeObjectMemory(void* block, size_t bytes) noexcept;
// Room ahead for `copies` copies of a tree whose blocks are listed (see
// BlockPool::ReserveCopies). Does nothing when the pool is bypassed.
void ReserveObjectMemory(std::span<const size_t> blockBytes, size_t copies);
// Tidies the process's pool (BlockPool::Tidy); the runtime does it when a
// scene is unloaded. Does nothing when the pool is bypassed.
void TidyObjectMemory();
// The process's pool, for tests and counters.
const BlockPool& ObjectMemoryPool();

// A container allocator on the object memory (a GameObject's component list).
template <class T>
struct ObjectMemoryAllocator {
    using value_type = T;
    ObjectMemoryAllocator() = default;
    template <class U>
    ObjectMemoryAllocator(const ObjectMemoryAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateObjectMemory(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { FreeObjectMemory(p, n * sizeof(T)); }
    friend bool operator==(const ObjectMemoryAllocator&, const ObjectMemoryAllocator&) {
        return true;
    }
};

}  // namespace engine
