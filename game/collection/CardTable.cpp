/*
 * Builds the stage card table from JSON and marks which cards the player owns. The registered
 * loader reads the file and hands it to FromJson, which checks the structure, collects one save
 * key per card and claims them all together. Ownership is not taken from the file: it stays false
 * until LoadData looks the keys up in the save. The destructor gives the claimed keys back.
 */
#include "game/collection/CardTable.h"

#include "engine/data/AssetDatabase.h"
#include "engine/data/JsonValues.h"
#include "game/collection/SaveKeyRegistry.h"
#include "game/collection/TableReader.h"
#include "game/core/PlayerPrefs.h"

namespace game {

namespace {

std::shared_ptr<engine::Asset> LoadCardTable(engine::AssetDatabase& db, const std::string& name,
                                             std::string& error) {
    nlohmann::json json;
    std::string file;
    if (!TableReader::LoadFile(name, json, file, error)) return nullptr;
    return CardTable::FromJson(json, file, name, &db, error);
}

// The comma expression registers the loader during static initialisation and yields true; the flag
// exists only to give that call a place to run.
[[maybe_unused]] const bool registered =
    (engine::AssetDatabase::RegisterLoader<CardTable>(LoadCardTable), true);

}  // namespace

CardTable::~CardTable() {
    SaveKeyRegistry::Release(keysToken_);
}

// A card without a sprite has no key to look up, so it stays locked. Running this again also locks
// cards whose keys have left the save.
void CardTable::LoadData() {
    for (CardData& stage : cardList)
        for (Card& card : stage.Grades)
            card.isUnLocked = card.Sprite && PlayerPrefs::HasKey(card.Sprite->AssetName());
}

std::shared_ptr<CardTable> CardTable::FromJson(const nlohmann::json& json, const std::string& file,
                                               const std::string& assetName,
                                               engine::AssetDatabase* db, std::string& error) {
    TableReader r(file, db);
    auto table = std::make_shared<CardTable>();
    std::vector<SaveKeyRegistry::Key> keys;
    if (r.CheckObject(json, "", {"cardList"})) {
        const auto* list = r.Member(json, "", "cardList", true);
        if (list && r.Array(*list, "cardList") && list->empty())
            r.Fail("cardList", "the card table needs the card of at least one stage");
        // A failure noted by the reader ends both loops, so a partly filled table can come out of
        // them; the check after them discards it.
        for (size_t i = 0; list && r.Ok() && i < list->size(); ++i) {
            const auto& entry = (*list)[i];
            std::string path = engine::JsonIndexPath("cardList", i);
            if (!r.CheckObject(entry, path, {"Grades"})) break;
            const auto* grades = r.Member(entry, path, "Grades", true);
            std::string gradesPath = engine::JsonKeyPath(path, "Grades");
            if (!grades || !r.Array(*grades, gradesPath)) break;
            // The position in Grades is the grade itself, so a missing or extra card would shift
            // or overrun the meaning of the indices.
            if (grades->size() != kCardGradeCount) {
                r.Fail(gradesPath, "expected exactly 4 cards (Low, Middle, High, Premium), found " +
                                       std::to_string(grades->size()));
                break;
            }
            CardData data;
            for (size_t g = 0; g < grades->size() && r.Ok(); ++g) {
                std::string cardPath = engine::JsonIndexPath(gradesPath, g);
                if (!r.CheckObject((*grades)[g], cardPath, {"Sprite", "isUnLocked"})) break;
                Card card;
                std::string spriteName;
                if (auto* v = r.Member((*grades)[g], cardPath, "Sprite", true))
                    r.SpriteRef(*v, engine::JsonKeyPath(cardPath, "Sprite"), card.Sprite,
                                spriteName);
                bool flag = false;  // rebuilt by LoadData; checked for shape only
                if (auto* v = r.Member((*grades)[g], cardPath, "isUnLocked", false))
                    r.Bool(*v, engine::JsonKeyPath(cardPath, "isUnLocked"), flag);
                // The description is what a clash message shows: i = 0 and g = 2 give "the High
                // card of stage 1".
                keys.push_back(
                    {spriteName, "the " + std::string(CardGradeName(static_cast<CardGrade>(g))) +
                                     " card of stage " + std::to_string(i + 1)});
                data.Grades.push_back(std::move(card));
            }
            table->cardList.push_back(std::move(data));
        }
    }
    if (!r.Ok()) {
        error = r.Error();
        return nullptr;
    }
    std::string clash;
    table->keysToken_ = SaveKeyRegistry::Claim("card table '" + assetName + "'", keys, clash);
    // Token 0 means the claim was refused, for example because two cards use the same sprite name.
    // The table is dropped, and its destructor's Release(0) does nothing.
    if (table->keysToken_ == 0) {
        error = file + ": " + clash;
        return nullptr;
    }
    return table;
}

}  // namespace game
