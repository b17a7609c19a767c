#pragma once
// The set of touching collider pairs of one step: a dense list for walking
// plus an open-addressed index for lookup. Keeps its memory when cleared,
// so a warm world allocates nothing per step.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class ContactTable {
public:
    struct Entry {
        uint64_t key;     // (lower serial << 32) | higher serial
        uint32_t slotLo;  // world slots of the two colliders, in key order
        uint32_t slotHi;
        uint32_t position;  // where the index points at it, so Clear is O(size)
    };

    static uint64_t Key(uint32_t serialA, uint32_t serialB) {
        return serialA < serialB ? (uint64_t(serialA) << 32) | serialB
                                 : (uint64_t(serialB) << 32) | serialA;
    }

    // False if the key was there already.
    bool Insert(uint64_t key, uint32_t slotLo, uint32_t slotHi);
    bool Contains(uint64_t key) const;
    // Starts loading where `key` would be looked up (no effect on the contents).
    void Prefetch(uint64_t key) const;
    // False if the key was not there. The last entry takes the erased one's place.
    bool Erase(uint64_t key);
    void Clear();
    // Room for `n` entries without growing (the contents are unchanged).
    void Reserve(size_t n);
    size_t Size() const { return entries_.size(); }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    size_t Find(uint64_t key) const;  // index_ position holding key, or of the empty slot
    void Grow();

    std::vector<uint32_t> index_;  // entry index + 1; 0 is empty
    std::vector<Entry> entries_;
    size_t mask_ = 0;
};

}  // namespace engine
