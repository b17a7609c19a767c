#pragma once
// Keeps values in memory only; for tests and for running without a save file.
#include <map>
#include <string>

#include "engine/save/KeyValueStore.h"

namespace engine {

class MemoryStore final : public KeyValueStore {
public:
    std::vector<SaveEntry> Entries() const override;

    // While on, every commit fails as a full disk would (tests of the callers).
    void SetRefusing(bool refusing) { refusing_ = refusing; }
    // Commits that stored something, for tests that count batches.
    int Commits() const { return commits_; }

protected:
    bool Contains(std::string_view key) const override;
    std::optional<SaveValue> Read(std::string_view key) const override;
    bool Apply(std::span<const SaveEntry> entries) override;

private:
    std::map<std::string, SaveValue, std::less<>> values_;
    bool refusing_ = false;
    int commits_ = 0;
};

}  // namespace engine
