/*
 * Keeps contact pairs in a dense array, with a linear-probed index mapping each key's hash to its
 * entry number plus one. Each entry records its index position in return, so the two must change
 * together. The index stays at most half full, which guarantees every probe an empty slot to stop
 * at.
 */
#include "engine/physics/ContactTable.h"

#include <algorithm>

namespace engine {

namespace {
size_t Hash(uint64_t key) {
    key ^= key >> 29;
    key *= 0xbf58476d1ce4e5b9ull;
    key ^= key >> 32;
    return static_cast<size_t>(key);
}
}  // namespace

// Needs a non-empty index, so callers return early or grow first.
size_t ContactTable::Find(uint64_t key) const {
    size_t i = Hash(key) & mask_;
    while (index_[i] != 0 && entries_[index_[i] - 1].key != key) i = (i + 1) & mask_;
    return i;
}

void ContactTable::Prefetch(uint64_t key) const {
    if (!index_.empty()) __builtin_prefetch(&index_[Hash(key) & mask_]);
}

bool ContactTable::Contains(uint64_t key) const {
    if (index_.empty()) return false;
    return index_[Find(key)] != 0;
}

bool ContactTable::Insert(uint64_t key, uint32_t slotLo, uint32_t slotHi) {
    // Runs before the lookup, so even a duplicate key can trigger growth: 64 slots take 32
    // entries, and the next call doubles them.
    if ((entries_.size() + 1) * 2 > index_.size()) Grow();
    size_t i = Find(key);
    if (index_[i] != 0) return false;
    entries_.push_back({key, slotLo, slotHi, static_cast<uint32_t>(i)});
    index_[i] = static_cast<uint32_t>(entries_.size());
    return true;
}

bool ContactTable::Erase(uint64_t key) {
    if (index_.empty()) return false;
    size_t hole = Find(key);
    if (index_[hole] == 0) return false;
    const uint32_t at = index_[hole] - 1;
    // Close the gap in the probe run: later keys that would be cut off from
    // their home position move back into it.
    for (size_t i = (hole + 1) & mask_; index_[i] != 0; i = (i + 1) & mask_) {
        const size_t home = Hash(entries_[index_[i] - 1].key) & mask_;
        // Stays if its home lies cyclically past the hole. With hole 6 and i 7, home 7 gives 0 < 1
        // and stays; home 5 gives 2 and moves.
        if (((i - home) & mask_) < ((i - hole) & mask_)) continue;
        index_[hole] = index_[i];
        entries_[index_[hole] - 1].position = static_cast<uint32_t>(hole);
        hole = i;
    }
    index_[hole] = 0;
    const uint32_t last = static_cast<uint32_t>(entries_.size() - 1);
    if (at != last) {
        entries_[at] = entries_[last];
        index_[entries_[at].position] = at + 1;
    }
    entries_.pop_back();
    return true;
}

void ContactTable::Grow() {
    size_t capacity = std::max<size_t>(64, index_.size() * 2);
    index_.assign(capacity, 0);
    mask_ = capacity - 1;
    for (size_t e = 0; e < entries_.size(); ++e) {
        size_t i = Hash(entries_[e].key) & mask_;
        while (index_[i] != 0) i = (i + 1) & mask_;
        index_[i] = static_cast<uint32_t>(e + 1);
        entries_[e].position = static_cast<uint32_t>(i);
    }
}

void ContactTable::Reserve(size_t n) {
    while ((n + 1) * 2 > index_.size()) Grow();
    // At least doubles, so calls with n rising by one don't reallocate each time.
    if (entries_.capacity() < n) entries_.reserve(std::max(n, 2 * entries_.capacity()));
}

void ContactTable::Clear() {
    for (const Entry& e : entries_) index_[e.position] = 0;
    entries_.clear();
}

}  // namespace engine
