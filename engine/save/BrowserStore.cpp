/*
 * Keeps saved progress both in the page's storage and in a map in memory. The constructor loads
 * the map once, and after that Contains, Read and Entries look only there. Write goes to the
 * storage first and changes the map only when that succeeds, so a refused write leaves the old
 * value readable.
 */
#include "engine/save/BrowserStore.h"

#include "engine/core/Log.h"
#include "engine/save/BrowserStoreCodec.h"

namespace engine {

BrowserStore::BrowserStore(std::unique_ptr<StringStorage> storage) : storage_(std::move(storage)) {
    for (auto& [storageKey, text] : storage_->Items(browser_store::kKeyPrefix)) {
        std::optional<std::string_view> key = browser_store::SaveKey(storageKey);
        if (!key) continue;
        std::string error;
        std::optional<SaveValue> value = browser_store::DecodeValue(text, error);
        if (!value) {
            // The entry stays as it is: only a set of the key replaces it.
            Log::Error("save: the stored value under \"" + std::string(*key) +
                       "\" cannot be read (" + error + "); using the default");
        }
        // A failed decode puts an empty optional under the key, so Read gives nothing and Entries
        // skips it. The key is copied because it is a view into storageKey.
        values_[std::string(*key)] = value;
    }
}

bool BrowserStore::Contains(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<SaveValue> BrowserStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool BrowserStore::Write(std::string_view key, const SaveValue& value) {
    std::string error;
    if (!storage_->SetItem(browser_store::StorageKey(key), browser_store::EncodeValue(value),
                           error)) {
        Log::Error("save: storing \"" + std::string(key) + "\" failed: " + error);
        return false;
    }
    values_.insert_or_assign(std::string(key), value);
    return true;
}

std::vector<SaveEntry> BrowserStore::Entries() const {
    std::vector<SaveEntry> entries;
    entries.reserve(values_.size());
    // The map is ordered by key, so the list comes out sorted without a further step.
    for (const auto& [key, value] : values_)
        if (value) entries.push_back({key, *value});
    return entries;
}

}  // namespace engine
