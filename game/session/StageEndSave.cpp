/*
 * Holds card keys in one shared list that keeps the order of collection and drops repeats.
 */
#include "game/session/StageEndSave.h"

#include <algorithm>

#include "game/core/PlayerPrefs.h"

namespace game {

namespace {
std::vector<std::string>& Cards() {
    // Allocated once and never deleted, so the list stays usable while other static objects are
    // destroyed.
    static std::vector<std::string>* cards = new std::vector<std::string>();
    return *cards;
}
}  // namespace

void StageEndSave::CollectCard(const std::string& key) {
    auto& cards = Cards();
    if (std::find(cards.begin(), cards.end(), key) == cards.end()) cards.push_back(key);
}

void StageEndSave::WriteCards() {
    for (const std::string& key : Cards()) PlayerPrefs::SetBool(key, true);
    Cards().clear();
}

void StageEndSave::Forget() {
    Cards().clear();
}

const std::vector<std::string>& StageEndSave::Collected() {
    return Cards();
}

}  // namespace game
