#pragma once
// One card per stage in four grades (assets/tables/NAME.json, loaded as an
// asset): entry i is the card of stage i + 1. A card's sprite name is its save key.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "game/collection/CardData.h"

namespace engine {
class AssetDatabase;
}

namespace game {

class CardTable : public engine::Asset {
public:
    CardTable() = default;
    ~CardTable() override;
    CardTable(const CardTable&) = delete;
    CardTable& operator=(const CardTable&) = delete;

    std::span<CardData> CardList() { return cardList; }
    std::span<const CardData> CardList() const { return cardList; }

    // Rebuilds every card's isUnLocked from key presence in the save.
    void LoadData();

    // As ChibiTable::FromJson; every stage must have exactly four grades.
    static std::shared_ptr<CardTable> FromJson(const nlohmann::json& json, const std::string& file,
                                               const std::string& assetName,
                                               engine::AssetDatabase* db, std::string& error);

private:
    std::vector<CardData> cardList;
    std::uint64_t keysToken_ = 0;
};

}  // namespace game
