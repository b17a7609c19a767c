/*
 * Keeps a copy of the page's stored values in memory and serves reads from that copy. The
 * constructor fills it from the prefixed entries, then finishes a batch left open by an earlier
 * session. Writes go to storage first and reach the copy once storage has accepted them. Several
 * values together are first stored whole in one batch entry, then one by one, and the batch entry
 * is removed last; finding it at a later start is the sign that work was left unfinished.
 */
#include "engine/save/BrowserStore.h"

#include "engine/core/Log.h"
#include "engine/save/BrowserStoreCodec.h"

namespace engine {

namespace {

// StringStorage takes and returns std::string keys while the constant is a string_view, so the
// conversion is done once and kept.
const std::string& BatchKey() {
    static const std::string key(browser_store::kBatchKey);
    return key;
}

}  // namespace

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
        // An unreadable entry still gets a place in the map, with no value in it, so Read gives
        // nothing and Entries leaves it out.
        values_[std::string(*key)] = value;
    }
    // Runs after the loop so that the batch's values replace the older or unreadable ones just
    // loaded.
    FinishOpenBatch();
}

void BrowserStore::FinishOpenBatch() {
    std::string text;
    // Items matches by prefix, so a longer key that merely begins with the batch key could come
    // back too; only the exact key counts.
    for (auto& [key, value] : storage_->Items(browser_store::kBatchKey))
        if (key == BatchKey()) text = value;
    // Empty text can only mean that no batch is open, because an encoded batch at least holds its
    // count line.
    if (text.empty()) return;
    std::string error;
    std::optional<std::vector<SaveEntry>> entries = browser_store::DecodeBatch(text, error);
    if (!entries) {
        // Its entries were never all written, so dropping it keeps the old whole state.
        Log::Error("save: an unfinished batch cannot be read (" + error + "); dropped");
    } else {
        for (const SaveEntry& e : *entries) {
            // Replaying writes the same final values each time, so a replay that stops here can be
            // run again from the first entry.
            if (!storage_->SetItem(browser_store::StorageKey(e.key),
                                   browser_store::EncodeValue(e.value), error)) {
                Log::Error("save: finishing a batch cut short failed at \"" + e.key +
                           "\": " + error + "; it stays for the next start");
                return;
            }
            values_.insert_or_assign(e.key, e.value);
        }
        Log::Info("save: finished a batch of " + std::to_string(entries->size()) +
                  " values cut short by the last session");
    }
    // Reached after a full replay and after an unreadable batch. Removing the entry last means a
    // page closed during the replay simply repeats it at the next load.
    storage_->RemoveItem(BatchKey());
}

bool BrowserStore::Contains(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<SaveValue> BrowserStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    // The mapped value is itself optional, so an unreadable entry gives the same empty result as a
    // missing key.
    return it->second;
}

bool BrowserStore::Apply(std::span<const SaveEntry> entries) {
    std::string error;
    // A single value needs no batch entry: one SetItem is either taken or refused, with nothing
    // half-done between.
    if (entries.size() == 1) {
        const SaveEntry& e = entries[0];
        if (!storage_->SetItem(browser_store::StorageKey(e.key),
                               browser_store::EncodeValue(e.value), error)) {
            Log::Error("save: storing \"" + e.key + "\" failed: " + error);
            return false;
        }
        values_.insert_or_assign(e.key, e.value);
        return true;
    }
    // The whole batch in one entry first: from then on it is finished at the
    // next load even if the page closes between the entries below.
    if (!storage_->SetItem(BatchKey(), browser_store::EncodeBatch(entries), error)) {
        Log::Error("save: storing " + std::to_string(entries.size()) +
                   " values together failed: " + error + "; none of them is stored");
        return false;
    }
    // What each key held before, to put back if an entry is refused.
    std::map<std::string, std::string, std::less<>> before;
    // The raw texts are saved rather than the decoded values, so an undo also restores an entry
    // that could not be decoded.
    for (auto& [storageKey, text] : storage_->Items(browser_store::kKeyPrefix))
        before[storageKey] = text;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string storageKey = browser_store::StorageKey(entries[i].key);
        if (storage_->SetItem(storageKey, browser_store::EncodeValue(entries[i].value), error))
            continue;
        Log::Error("save: storing " + std::to_string(entries.size()) +
                   " values together failed at \"" + entries[i].key + "\": " + error +
                   "; none of them is stored");
        std::string undoError;
        // Only the entries before the refused one were written. If index 2 is refused, 0 and 1 are
        // put back: a key with an earlier text gets it again, a new key is removed.
        for (size_t j = 0; j < i; ++j) {
            const std::string k = browser_store::StorageKey(entries[j].key);
            auto old = before.find(k);
            if (old == before.end()) {
                storage_->RemoveItem(k);
            } else if (!storage_->SetItem(k, old->second, undoError)) {
                // The batch entry still holds it all: the next load completes it.
                Log::Error("save: undoing the batch failed (" + undoError +
                           "); it is finished at the next start instead");
                return false;
            }
        }
        // Dropped only after every old text is back. Left in place, it would make the next load
        // store the batch that was just reported as refused.
        storage_->RemoveItem(BatchKey());
        return false;
    }
    // Waits until storage holds every entry, so reads do not show values from a batch that failed.
    for (const SaveEntry& e : entries) values_.insert_or_assign(e.key, e.value);
    storage_->RemoveItem(BatchKey());
    return true;
}

std::vector<SaveEntry> BrowserStore::Entries() const {
    std::vector<SaveEntry> entries;
    entries.reserve(values_.size());
    for (const auto& [key, value] : values_)
        if (value) entries.push_back({key, *value});
    return entries;
}

}  // namespace engine
