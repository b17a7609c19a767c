#pragma once
// The saved-progress store: flat text keys mapped to typed values. Every read has a
// default and never fails; a value saved under one kind does not read as another.
// Writes go in batches: all of a batch is stored, or none of it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

enum class ValueKind { Int, Float, Bool };

// "int", "float", "bool": the texts the save file and the command line use.
const char* KindName(ValueKind kind);
// "an int", "a float", "a bool": the kind's name with its article, for messages.
const char* KindWithArticle(ValueKind kind);
std::optional<ValueKind> KindFromName(std::string_view name);

using SaveValue = std::variant<std::int32_t, float, bool>;

ValueKind KindOf(const SaveValue& value);
// "int 42", "float 0.5", "bool true": for log lines.
std::string DescribeValue(const SaveValue& value);

struct SaveEntry {
    std::string key;
    SaveValue value;
    bool operator==(const SaveEntry&) const = default;
};

// Values to store together. A key set twice keeps its first place and its last value.
class SaveBatch {
public:
    void Set(std::string_view key, const SaveValue& value);
    void SetInt(std::string_view key, std::int32_t value) { Set(key, value); }
    void SetFloat(std::string_view key, float value) { Set(key, value); }
    void SetBool(std::string_view key, bool value) { Set(key, value); }
    // Takes every entry of `later`, its values winning.
    void Merge(const SaveBatch& later);

    const std::vector<SaveEntry>& Entries() const { return entries_; }
    const SaveEntry* Find(std::string_view key) const;
    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    std::vector<SaveEntry> entries_;
};

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // True for any value under the key, whatever its kind.
    bool HasKey(std::string_view key) const { return Contains(key); }
    // The value as stored, of whichever kind; nothing when absent or unreadable.
    std::optional<SaveValue> Get(std::string_view key) const { return Read(key); }

    // The stored value, or `fallback` when the key is absent, its value is unreadable
    // or of another kind. A value of another kind is logged with the key and both kinds.
    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    bool GetBool(std::string_view key, bool fallback = false) const;

    // Stores every entry or none (NaN refuses the whole batch). True once all of
    // it is stored: it then survives the process being killed. A false return has
    // been logged, and every old value stays as it was.
    [[nodiscard]] bool Commit(const SaveBatch& batch);
    // A batch of one (tests seed stores with these; the game writes through
    // PlayerPrefs, which keeps what a store refuses).
    bool SetInt(std::string_view key, std::int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetBool(std::string_view key, bool value);

    // Every readable entry, sorted by key bytes.
    virtual std::vector<SaveEntry> Entries() const = 0;

    // Folds pending writes into the main file where the backend has such a step.
    // Called at scene loads; never needed for durability.
    virtual bool Checkpoint() { return true; }

protected:
    virtual bool Contains(std::string_view key) const = 0;
    // Nothing when the key is absent or its stored value cannot be read.
    virtual std::optional<SaveValue> Read(std::string_view key) const = 0;
    // All or nothing; `entries` is never empty and holds each key once.
    virtual bool Apply(std::span<const SaveEntry> entries) = 0;
};

}  // namespace engine
