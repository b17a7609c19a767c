#pragma once
// What a save written only by the game can hold, and how it may change from one
// run to the next. Used after killing the game at random moments: any breach
// means a write was lost, torn or invented.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/save/KeyValueStore.h"

namespace crash {

// Every entry of a save, by key.
using Snapshot = std::map<std::string, engine::SaveValue>;

// Opens the save the way the game does. Faults: any status but Ok (a recovered
// save lost everything), or a row the store cannot read.
bool ReadSave(const std::string& path, Snapshot& out, std::vector<std::string>& faults);

class SaveRules {
public:
    // From the shipped tables (assets/tables) and the upgrade price tables.
    static SaveRules FromAssets(const std::string& assetsRoot, std::string& error);

    std::vector<std::string> chibiNames;  // in table order
    std::set<std::string> cardKeys;       // every card sprite's asset name
    int maxTeamSize = 1;
    int maxIncome = 0;

    // Values the game could have written, each key on its own.
    std::vector<std::string> Check(const Snapshot& save) const;
    // What only grows did not shrink: keys never vanish or change kind, the stage
    // rises by at most one per attempt played, bought levels never fall.
    std::vector<std::string> CheckGrowth(const Snapshot& before, const Snapshot& after,
                                         int attemptsAllowed) const;

    // The coins a stage's end banked, by the stage cleared; nothing when unknown.
    using BankedFor = std::function<std::optional<int>(int stage)>;
    // Counts of the checks a step went through, by kind.
    struct StepChecks {
        int coins = 0, stage = 0, bar = 0, unlock = 0, selection = 0;
        int Total() const { return coins + stage + bar + unlock + selection; }
    };
    // What one commit may do: one whole action of the game. Coins fall only by
    // a purchase saved with them; the stage rises only with its coins banked; the
    // unlock bar goes back to 0 only with its character marked done; a character
    // is unlocked only by a purchase, a claim or its ad; "selectedChibi" always
    // names an owned character.
    std::vector<std::string> CheckStep(const Snapshot& before, const Snapshot& after,
                                       const BankedFor& banked,
                                       StepChecks* counted = nullptr) const;

private:
    void CheckKey(const std::string& key, const engine::SaveValue& value, const Snapshot& save,
                  std::vector<std::string>& faults) const;
};

std::string Describe(const engine::SaveValue& value);

}  // namespace crash
