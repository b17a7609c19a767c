#pragma once
// Keeps values in memory only; for tests and for running without a save file.
#include <map>
#include <string>

#include "engine/save/KeyValueStore.h"

namespace engine {

class MemoryStore final : public KeyValueStore {
public:
    std::vector<SaveEntry> Entries() const override;

protected:
    bool Contains(std::string_view key) const override;
    std::optional<SaveValue> Read(std::string_view key) const override;
    bool Write(std::string_view key, const SaveValue& value) override;

private:
    std::map<std::string, SaveValue, std::less<>> values_;
};

}  // namespace engine
