#pragma once
// The cards a stage's grading reaches, held until the stage end saves them in
// one batch with the stage, the coins and the unlock bar: a stage cut short
// keeps none of its half, and a whole one keeps all of it.
#include <string>
#include <vector>

namespace game {

class StageEndSave {
public:
    // A grade reached: its card's save key (the sprite's asset name).
    static void CollectCard(const std::string& key);
    // Sets every collected card (inside the caller's batch), then forgets them.
    static void WriteCards();
    // A new attempt at a stage starts with nothing collected.
    static void Forget();
    static const std::vector<std::string>& Collected();
};

}  // namespace game
