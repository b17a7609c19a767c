/*
 * Joins the default save path as text without creating the folder; SqliteStore::Open does that.
 */
#include "engine/save/SavePath.h"

#include <string_view>

#include "engine/platform/system/Folders.h"

namespace engine {

namespace {
constexpr std::string_view kFolder = "chibi-stampede";
constexpr std::string_view kFile = "save.db";
}  // namespace

std::string DefaultSavePath() {
    std::string base = UserDataFolder();
    // Going on with an empty base would give "/chibi-stampede/save.db", at the filesystem root.
    if (base.empty()) return {};
    return base + "/" + std::string(kFolder) + "/" + std::string(kFile);
}

}  // namespace engine
