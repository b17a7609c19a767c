#pragma once
// The browser's save: one localStorage entry per key (see BrowserStoreCodec.h
// for the text), so a reload of the page keeps all progress. Reads come from
// a copy loaded at open and kept in step with every set, as SqliteStore does.
// The entries sit behind StringStorage so the store's rules are tested natively;
// the page's own storage is engine/platform/web's OpenWebLocalStorage.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/save/KeyValueStore.h"

namespace engine {

// A page's string key/value storage (localStorage, or a map in tests).
class StringStorage {
public:
    virtual ~StringStorage() = default;
    // Every entry whose key starts with `prefix`, in any order.
    virtual std::vector<std::pair<std::string, std::string>> Items(
        std::string_view prefix) const = 0;
    // False with `error` set when the browser refuses (full, or storage disabled).
    virtual bool SetItem(const std::string& key, const std::string& value, std::string& error) = 0;
    // Never fails where SetItem worked; used only to undo a half-written batch.
    virtual void RemoveItem(const std::string& key) = 0;
};

class BrowserStore final : public KeyValueStore {
public:
    // Loads every entry of ours; one error line per entry that cannot be read.
    // A batch left half-written by a closed page is finished first.
    explicit BrowserStore(std::unique_ptr<StringStorage> storage);

    std::vector<SaveEntry> Entries() const override;

protected:
    bool Contains(std::string_view key) const override;
    std::optional<SaveValue> Read(std::string_view key) const override;
    bool Apply(std::span<const SaveEntry> entries) override;

private:
    void FinishOpenBatch();

    std::unique_ptr<StringStorage> storage_;
    // Nothing for an entry whose text cannot be read: it counts as absent until set.
    std::map<std::string, std::optional<SaveValue>, std::less<>> values_;
};

}  // namespace engine
