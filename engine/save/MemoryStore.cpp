/*
 * Implements the key/value store on a sorted map alone, so a write reports no failure and the
 * values go when the store does.
 */
#include "engine/save/MemoryStore.h"

namespace engine {

std::vector<SaveEntry> MemoryStore::Entries() const {
    std::vector<SaveEntry> entries;
    entries.reserve(values_.size());
    // Map order makes the list sorted by key.
    for (const auto& [key, value] : values_) entries.push_back({key, value});
    return entries;
}

bool MemoryStore::Contains(std::string_view key) const { return values_.find(key) != values_.end(); }

std::optional<SaveValue> MemoryStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool MemoryStore::Write(std::string_view key, const SaveValue& value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        // Assigning the variant replaces the kind along with the value.
        it->second = value;
    }
    return true;
}

}  // namespace engine
