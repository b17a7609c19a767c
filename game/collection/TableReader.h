#pragma once
// Reads the authored collection tables (assets/tables/*.json) with messages
// that name the file, the JSON path and what was expected. The first fault
// wins; later reads are skipped once one has failed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/Sprite.h"

namespace engine {
class AssetDatabase;
}

namespace game {

class TableReader {
public:
    using Json = nlohmann::json;

    // `db` resolves sprite references; without one a sprite only carries its
    // name (tests of the table rules alone).
    TableReader(std::string file, engine::AssetDatabase* db) : file_(std::move(file)), db_(db) {}

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    void Fail(const std::string& path, const std::string& what);

    // The object's members must all be among `allowed`.
    bool CheckObject(const Json& v, const std::string& path,
                     std::initializer_list<const char*> allowed);
    const Json* Member(const Json& object, const std::string& path, const char* name,
                       bool required);
    bool Array(const Json& v, const std::string& path);
    bool NonEmptyString(const Json& v, const std::string& path, std::string& out);
    bool Bool(const Json& v, const std::string& path, bool& out);
    // {"asset": "name"}: the sprite, loaded; `name` gets the asset name.
    bool SpriteRef(const Json& v, const std::string& path, std::shared_ptr<engine::Sprite>& out,
                   std::string& name);

    // Reads and parses assets/tables/<name>.json.
    static bool LoadFile(std::string_view name, Json& out, std::string& file, std::string& error);

private:
    std::string file_;
    engine::AssetDatabase* db_;
    std::string error_;
};

}  // namespace game
