/*
 * Backs the store interface with a sorted map that lives as long as the object; a write changes
 * the whole batch or, while refusing, nothing.
 */
#include "engine/save/MemoryStore.h"

#include "engine/core/Log.h"

namespace engine {

std::vector<SaveEntry> MemoryStore::Entries() const {
    std::vector<SaveEntry> entries;
    entries.reserve(values_.size());
    // The map's order gives the sorting by key that Entries promises.
    for (const auto& [key, value] : values_) entries.push_back({key, value});
    return entries;
}

bool MemoryStore::Contains(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<SaveValue> MemoryStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool MemoryStore::Apply(std::span<const SaveEntry> entries) {
    // Checked before the first insert so a refusal leaves every value alone. front() relies on
    // Commit not passing an empty batch.
    if (refusing_) {
        Log::Error("save: storing \"" + entries.front().key +
                   "\" failed: the store refuses writes");
        return false;
    }
    for (const SaveEntry& e : entries) values_.insert_or_assign(e.key, e.value);
    // Counts batches, not values: three entries in one commit add one.
    ++commits_;
    return true;
}

}  // namespace engine
