/*
 * Checks parsed JSON one value at a time and builds the message for the value that does not fit.
 * LoadFile stands apart: it is static, turns a table name into a parsed document and reports
 * through its own error string. The checks share error_, whose emptiness is the whole state of the
 * reader, so a caller can chain many checks and look at Ok() once at the end.
 */
#include "game/collection/TableReader.h"

#include "engine/data/AssetDatabase.h"
#include "engine/data/JsonValues.h"
#include "engine/data/Resources.h"

namespace game {

// An empty path stands for the document itself and is left out, so no stray colon appears. The
// separator after the file name keeps error_ non-empty even when `what` is empty, so Ok() turns
// false either way.
void TableReader::Fail(const std::string& path, const std::string& what) {
    if (error_.empty()) error_ = file_ + ": " + (path.empty() ? "" : path + ": ") + what;
}

bool TableReader::CheckObject(const Json& v, const std::string& path,
                              std::initializer_list<const char*> allowed) {
    if (!Ok()) return false;
    if (!v.is_object()) {
        Fail(path, "expected an object, found " + engine::DescribeJson(v));
        return false;
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) {
            Fail(engine::JsonKeyPath(path, it.key()), "unknown field");
            return false;
        }
    }
    return true;
}

// Null means absent or an earlier failure; Ok() tells them apart. The pointer leads into `object`,
// so it must not outlive that JSON.
const TableReader::Json* TableReader::Member(const Json& object, const std::string& path,
                                             const char* name, bool required) {
    if (!Ok()) return nullptr;
    auto it = object.find(name);
    if (it == object.end()) {
        if (required) Fail(engine::JsonKeyPath(path, name), "missing");
        return nullptr;
    }
    return &*it;
}

bool TableReader::Array(const Json& v, const std::string& path) {
    if (!Ok()) return false;
    if (v.is_array()) return true;
    Fail(path, "expected an array, found " + engine::DescribeJson(v));
    return false;
}

bool TableReader::NonEmptyString(const Json& v, const std::string& path, std::string& out) {
    if (!Ok()) return false;
    // The type test comes first because get_ref throws on a value that is not a string.
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
        Fail(path, "expected a non-empty string, found " + engine::DescribeJson(v));
        return false;
    }
    out = v.get<std::string>();
    return true;
}

bool TableReader::Bool(const Json& v, const std::string& path, bool& out) {
    if (!Ok()) return false;
    if (!v.is_boolean()) {
        Fail(path, "expected true or false, found " + engine::DescribeJson(v));
        return false;
    }
    out = v.get<bool>();
    return true;
}

bool TableReader::SpriteRef(const Json& v, const std::string& path,
                            std::shared_ptr<engine::Sprite>& out, std::string& name) {
    if (!Ok()) return false;
    if (!v.is_object() || v.size() != 1 || !v.contains("asset")) {
        Fail(path, "expected {\"asset\": \"sprite name\"}, found " + engine::DescribeJson(v));
        return false;
    }
    // `name` is written before the sprite loads, so it is set even when the load then fails.
    if (!NonEmptyString(v["asset"], engine::JsonKeyPath(path, "asset"), name)) return false;
    if (!db_) {
        // No files to load from: a bare sprite that only carries its name.
        out = std::make_shared<engine::Sprite>();
        out->SetAssetName(name);
        return true;
    }
    std::string error;
    out = db_->Load<engine::Sprite>(name, error);
    if (!out) {
        Fail(path, error);
        return false;
    }
    return true;
}

bool TableReader::LoadFile(std::string_view name, Json& out, std::string& file,
                           std::string& error) {
    file = engine::Resources::FilePath("tables", name, ".json", error);
    if (file.empty()) return false;
    std::string text;
    if (!engine::ReadTextFile(file, text, error)) return false;
    return engine::ParseJsonText(text, file, out, error);
}

}  // namespace game
