#pragma once
// The playable characters in unlock order (assets/tables/NAME.json, loaded as
// an asset). Index 0 is the starting character; the saved "selectedChibi" is an
// index into this list, so the order never changes between releases.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "game/collection/ChibiData.h"

namespace engine {
class AssetDatabase;
}

namespace game {

class ChibiTable : public engine::Asset {
public:
    ChibiTable() = default;
    ~ChibiTable() override;
    ChibiTable(const ChibiTable&) = delete;
    ChibiTable& operator=(const ChibiTable&) = delete;

    std::span<ChibiData> ChibiDatas() { return chibiDatas; }
    std::span<const ChibiData> ChibiDatas() const { return chibiDatas; }

    // Rebuilds both flags of every character from key presence in the save.
    void LoadData();

    bool IsValidIndex(int index) const {
        return index >= 0 && static_cast<size_t>(index) < chibiDatas.size();
    }
    // The saved "selectedChibi" when it addresses a character. A value outside
    // the table counts as absent, with an error line naming key and value.
    std::optional<int> SavedSelectedIndex() const;

    // A table from its file's JSON; null with `error` (file, JSON path, what
    // was wrong) when it is malformed or a save key clashes. `db` loads the
    // sprites; without one they carry only their names.
    static std::shared_ptr<ChibiTable> FromJson(const nlohmann::json& json, const std::string& file,
                                                const std::string& assetName,
                                                engine::AssetDatabase* db, std::string& error);

private:
    std::vector<ChibiData> chibiDatas;
    std::uint64_t keysToken_ = 0;
};

}  // namespace game
