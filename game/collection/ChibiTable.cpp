/*
 * Builds the character table from JSON and restores each character's state from the save. The
 * loader passes the parsed file to FromJson, which reads the entries first and claims their save
 * keys only once the whole file has proved valid. The unlock and clear flags then come from
 * LoadData, while SavedSelectedIndex checks the stored choice against the table's size. The claim
 * lasts as long as the table.
 */
#include "game/collection/ChibiTable.h"

#include "engine/core/Log.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/JsonValues.h"
#include "game/collection/SaveKeyRegistry.h"
#include "game/collection/TableReader.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"

namespace game {

namespace {

std::shared_ptr<engine::Asset> LoadChibiTable(engine::AssetDatabase& db, const std::string& name,
                                              std::string& error) {
    nlohmann::json json;
    std::string file;
    if (!TableReader::LoadFile(name, json, file, error)) return nullptr;
    return ChibiTable::FromJson(json, file, name, &db, error);
}

// Static initialisation runs the registration through the comma expression, whose value is always
// true.
[[maybe_unused]] const bool registered =
    (engine::AssetDatabase::RegisterLoader<ChibiTable>(LoadChibiTable), true);

}  // namespace

// A table that never obtained its keys still holds token 0, which Release ignores.
ChibiTable::~ChibiTable() {
    SaveKeyRegistry::Release(keysToken_);
}

void ChibiTable::LoadData() {
    // Presence alone counts: a key saved as false still unlocks.
    for (size_t i = 0; i < chibiDatas.size(); ++i) {
        ChibiData& c = chibiDatas[i];
        // The starting character counts as unlocked and clear whatever the save holds, so an empty
        // save still leaves one character to play.
        c.isUnlocked = i == 0 || PlayerPrefs::HasKey(c.Name);
        c.isClear = i == 0 || PlayerPrefs::HasKey(KeyStore::ChibiClearKey(c.Name));
    }
}

std::optional<int> ChibiTable::SavedSelectedIndex() const {
    if (!PlayerPrefs::HasKey(KeyStore::SelectedChibiKey)) return std::nullopt;
    // The default of -1 is itself an invalid index, so a read that falls back to it is reported
    // and treated as absent too.
    int index = PlayerPrefs::GetInt(KeyStore::SelectedChibiKey, -1);
    if (IsValidIndex(index)) return index;
    engine::Log::Error(std::string("Saved ") + std::string(KeyStore::SelectedChibiKey) + " = " +
                       std::to_string(index) + " addresses no character (the table has " +
                       std::to_string(chibiDatas.size()) + "); treated as absent");
    return std::nullopt;
}

std::shared_ptr<ChibiTable> ChibiTable::FromJson(const nlohmann::json& json,
                                                 const std::string& file,
                                                 const std::string& assetName,
                                                 engine::AssetDatabase* db, std::string& error) {
    TableReader r(file, db);
    auto table = std::make_shared<ChibiTable>();
    if (r.CheckObject(json, "", {"chibiDatas"})) {
        const auto* list = r.Member(json, "", "chibiDatas", true);
        // An empty list is refused because index 0 must exist as the starting character.
        if (list && r.Array(*list, "chibiDatas") && list->empty())
            r.Fail("chibiDatas", "the character table needs at least one character");
        for (size_t i = 0; list && r.Ok() && i < list->size(); ++i) {
            const auto& entry = (*list)[i];
            std::string path = engine::JsonIndexPath("chibiDatas", i);
            if (!r.CheckObject(entry, path,
                               {"Name", "Sprite", "Illustration", "isUnlocked", "isClear"}))
                break;
            ChibiData c;
            // Receives the sprite names only because SpriteRef needs somewhere to put them; here
            // the keys come from Name, unlike in the card table.
            std::string spriteName;
            if (auto* v = r.Member(entry, path, "Name", true))
                r.NonEmptyString(*v, engine::JsonKeyPath(path, "Name"), c.Name);
            if (auto* v = r.Member(entry, path, "Sprite", true))
                r.SpriteRef(*v, engine::JsonKeyPath(path, "Sprite"), c.Sprite, spriteName);
            if (auto* v = r.Member(entry, path, "Illustration", true))
                r.SpriteRef(*v, engine::JsonKeyPath(path, "Illustration"), c.Illustration,
                            spriteName);
            // Authored flags are read for shape only: LoadData rebuilds them.
            bool flag = false;
            if (auto* v = r.Member(entry, path, "isUnlocked", false))
                r.Bool(*v, engine::JsonKeyPath(path, "isUnlocked"), flag);
            if (auto* v = r.Member(entry, path, "isClear", false))
                r.Bool(*v, engine::JsonKeyPath(path, "isClear"), flag);
            table->chibiDatas.push_back(std::move(c));
        }
    }
    // Leaves before the claim, so a malformed file never occupies keys in the registry.
    if (!r.Ok()) {
        error = r.Error();
        return nullptr;
    }

    std::vector<SaveKeyRegistry::Key> keys;
    for (size_t i = 0; i < table->chibiDatas.size(); ++i) {
        const std::string& name = table->chibiDatas[i].Name;
        std::string who = "character " + std::to_string(i);
        // Each character takes two keys, its name and its clear key. Claiming both also catches a
        // name that equals another character's clear key, where unlocking one would mark the other
        // as clear. Three characters make six keys.
        keys.push_back({name, who + " name"});
        keys.push_back({KeyStore::ChibiClearKey(name), who + " name + \"isClear\""});
    }
    std::string clash;
    table->keysToken_ = SaveKeyRegistry::Claim("character table '" + assetName + "'", keys, clash);
    // On a refusal the message gets the file name in front, and the unclaimed table is destroyed
    // on return.
    if (table->keysToken_ == 0) {
        error = file + ": " + clash;
        return nullptr;
    }
    return table;
}

}  // namespace game
