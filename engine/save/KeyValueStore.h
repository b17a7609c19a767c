#pragma once
// The saved-progress store: flat text keys mapped to typed values. Every read has a
// default and never fails; a value saved under one kind does not read as another.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

enum class ValueKind { Int, Float, Bool };

// "int", "float", "bool": the texts the save file and the command line use.
const char* KindName(ValueKind kind);
std::optional<ValueKind> KindFromName(std::string_view name);

using SaveValue = std::variant<std::int32_t, float, bool>;

ValueKind KindOf(const SaveValue& value);

struct SaveEntry {
    std::string key;
    SaveValue value;
};

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // True for any value under the key, whatever its kind.
    bool HasKey(std::string_view key) const { return Contains(key); }
    // The value as stored, of whichever kind; nothing when absent or unreadable.
    std::optional<SaveValue> Get(std::string_view key) const { return Read(key); }

    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    bool GetBool(std::string_view key, bool fallback = false) const;

    // Creates or replaces the key (its kind too). True once the value is stored; a
    // false return has already been logged and leaves the old value in place.
    bool SetInt(std::string_view key, std::int32_t value) { return Write(key, value); }
    bool SetFloat(std::string_view key, float value);
    bool SetBool(std::string_view key, bool value) { return Write(key, value); }

    // Every readable entry, sorted by key bytes.
    virtual std::vector<SaveEntry> Entries() const = 0;

    // Folds pending writes into the main file where the backend has such a step.
    // Called at scene loads; never needed for durability.
    virtual bool Checkpoint() { return true; }

protected:
    virtual bool Contains(std::string_view key) const = 0;
    // Nothing when the key is absent or its stored value cannot be read.
    virtual std::optional<SaveValue> Read(std::string_view key) const = 0;
    virtual bool Write(std::string_view key, const SaveValue& value) = 0;
};

}  // namespace engine
