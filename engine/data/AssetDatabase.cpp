/*
 * Turns a type name and an asset name into a shared asset, keeping each success in a cache. A miss
 * copies the type's loader out of a process-wide table and runs it; the built-in loaders read
 * sprites, text and JSON. Sprites are found by bare file name through an index built on first use
 * and rebuilt when the resource root changes. Failures come back as null with a message in the
 * caller's error string.
 */
#include "engine/data/AssetDatabase.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/data/JsonAsset.h"
#include "engine/data/JsonValues.h"
#include "engine/data/Resources.h"
#include "engine/data/Sprite.h"

namespace engine {

namespace {

// Width and height from the PNG header; the pixels are the renderer's business.
bool ReadPngSize(const std::string& path, int& width, int& height, std::string& error) {
    std::string bytes;
    switch (Resources::ReadFile(path, bytes)) {
        case AssetFileStatus::Read:
            break;
        case AssetFileStatus::CannotOpen:
            error = path + ": cannot open the file";
            return false;
        case AssetFileStatus::CannotRead:
            error = path + ": cannot read the file";
            return false;
    }
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type at
    // 12, then width at 16 and height at 20.
    unsigned char h[24];
    if (bytes.size() < sizeof h) {
        error = path + ": not a PNG file (too short)";
        return false;
    }
    std::copy_n(bytes.begin(), sizeof h, h);
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(sig, sig + 8, h) || std::string(reinterpret_cast<char*>(h + 12), 4) != "IHDR") {
        error = path + ": not a PNG file";
        return false;
    }
    // PNG numbers are big-endian: bytes 0, 0, 1, 0 give 256. Each byte is widened to uint32_t
    // before its shift, since a high byte shifted by 24 would not fit a signed int.
    auto be = [&](int at) {
        return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) |
               uint32_t{h[at + 3]};
    };
    uint32_t w = be(16), hh = be(20);
    // The limit is inclusive: 65536 passes, 65537 fails. It also keeps both values within int for
    // the casts below.
    if (w == 0 || hh == 0 || w > (1u << 16) || hh > (1u << 16)) {
        error =
            path + ": PNG size " + std::to_string(w) + "x" + std::to_string(hh) + " is not usable";
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(hh);
    return true;
}

std::shared_ptr<Asset> LoadSprite(AssetDatabase& db, const std::string& name, std::string& error) {
    std::string path;
    if (!db.FindSpriteFile(name, path, error)) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    if (!ReadPngSize(path, sprite->rect.width, sprite->rect.height, error)) return nullptr;
    sprite->imagePath = path;
    return sprite;
}

std::shared_ptr<Asset> LoadText(AssetDatabase&, const std::string& name, std::string& error) {
    std::string file;
    // A .txt file wins over a .json one of the same name. With neither present the loop ends on
    // the .json path, and that is the one ReadTextFile is given.
    for (const char* ext : {".txt", ".json"}) {
        file = Resources::FilePath("tables", name, ext, error);
        if (file.empty()) return nullptr;
        if (Resources::IsFile(file)) break;
    }
    auto asset = std::make_shared<TextAsset>();
    if (!ReadTextFile(file, asset->text, error)) return nullptr;
    asset->filePath = file;
    return asset;
}

std::shared_ptr<Asset> LoadJson(AssetDatabase&, const std::string& name, std::string& error) {
    std::string file = Resources::FilePath("tables", name, ".json", error);
    if (file.empty()) return nullptr;
    auto asset = std::make_shared<JsonAsset>();
    if (!ReadTextFile(file, asset->text, error)) return nullptr;
    if (!ParseJsonText(asset->text, file, asset->json, error)) return nullptr;
    asset->filePath = file;
    return asset;
}

struct LoaderTable {
    std::mutex mutex;
    std::map<std::string, AssetDatabase::Loader> loaders;
    // Fills the table without the lock: the static in Loaders() is initialized once, and other
    // threads wait for it.
    LoaderTable() {
        loaders[typeid(Sprite).name()] = LoadSprite;
        loaders[typeid(TextAsset).name()] = LoadText;
        loaders[typeid(JsonAsset).name()] = LoadJson;
    }
};

LoaderTable& Loaders() {
    // Never deleted, so the table can still be used while other static objects are being
    // destroyed.
    static LoaderTable* table = new LoaderTable();
    return *table;
}

}  // namespace

void AssetDatabase::RegisterLoader(const char* typeName, Loader loader) {
    LoaderTable& t = Loaders();
    std::lock_guard lock(t.mutex);
    // A second registration for a type replaces the first, built-in loaders included. Assets
    // already cached stay as the old loader made them.
    t.loaders[typeName] = std::move(loader);
}

bool AssetDatabase::HasLoader(const char* typeName) {
    LoaderTable& t = Loaders();
    std::lock_guard lock(t.mutex);
    return t.loaders.count(typeName) != 0;
}

AssetDatabase& AssetDatabase::Current() {
    Runtime& rt = Runtime::Current();
    if (auto* db = rt.GetService<AssetDatabase>()) return *db;
    // The first request creates the database and hands its ownership to the runtime; later
    // requests find it there.
    return rt.SetService(std::make_unique<AssetDatabase>());
}

std::shared_ptr<Asset> AssetDatabase::Load(const char* typeName, std::string_view name,
                                           std::string& error) {
    try {
        // Keyed by root too, so a test that moves the root never sees stale files.
        std::string key =
            std::string(typeName) + '\n' + Resources::Root() + '\n' + std::string(name);
        // A hit returns before the loader lookup and the name check, and leaves the error string
        // untouched. The newlines in the key keep its three parts from running together.
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        Loader loader;
        {
            // The loader is copied under the lock and called after it is released, so a loader may
            // itself load another asset or register a loader without deadlocking on this mutex.
            LoaderTable& t = Loaders();
            std::lock_guard lock(t.mutex);
            if (auto it = t.loaders.find(typeName); it != t.loaders.end()) loader = it->second;
        }
        if (!loader) {
            error = "no loader is registered for assets of type " + Demangle(typeName);
            return nullptr;
        }
        if (!Resources::IsSafeName(name)) {
            // Called only for the message it writes to error; the returned path is dropped.
            Resources::FilePath("", name, "", error);
            return nullptr;
        }
        std::string err;
        std::shared_ptr<Asset> asset = loader(*this, std::string(name), err);
        if (!asset) {
            error = "cannot load " + Demangle(typeName) + " '" + std::string(name) + "': " + err;
            return nullptr;
        }
        asset->SetAssetName(std::string(name));
        // Only successes are stored, so a failed load runs its loader again next time. The cache
        // shares ownership, keeping the asset alive until Clear() even if no caller holds it.
        cache_[key] = asset;
        return asset;
    } catch (const std::exception& e) {
        error = "cannot load '" + std::string(name) + "': " + e.what();
        return nullptr;
    }
}

void AssetDatabase::BuildSpriteIndex(const std::string& root) {
    sprites_ = SpriteIndex{};
    sprites_.root = root;
    // Set even if the listing turns out empty, so lookups of missing names do not list the folder
    // again.
    sprites_.built = true;
    for (const std::string& relative : ListAssetFiles(root, "sprites")) {
        // The file name's stem and extension, as std::filesystem::path splits
        // them (a leading dot starts no extension).
        const size_t slash = relative.rfind('/');
        const std::string file = relative.substr(slash == std::string::npos ? 0 : slash + 1);
        const size_t dot = file.rfind('.');
        // For "ui/hero.png" the file is "hero.png", the dot is at 4 and the stem is "hero". The
        // extension match is case-sensitive, so "hero.PNG" is skipped.
        if (dot == std::string::npos || dot == 0 ||
            file.compare(dot, std::string::npos, ".png") != 0)
            continue;
        sprites_.files[file.substr(0, dot)].push_back(AssetFilePath(root, relative));
    }
    // Duplicates stay in the index with all their paths, which lets FindSpriteFile tell an
    // ambiguous name from a missing one.
    for (auto& [stem, paths] : sprites_.files) {
        std::sort(paths.begin(), paths.end());  // stable messages whatever the directory order
        if (paths.size() > 1)
            Log::Error("Sprite name '" + stem + "' is used by " + std::to_string(paths.size()) +
                       " files (" + paths[0] + ", " + paths[1] +
                       "); sprite names must be unique, so none of them will load");
    }
}

bool AssetDatabase::FindSpriteFile(std::string_view name, std::string& path, std::string& error) {
    std::string root = Resources::Root();
    // A file added after the index was built is not found until Clear() or a change of root causes
    // a rebuild.
    if (!sprites_.built || sprites_.root != root) BuildSpriteIndex(root);
    auto it = sprites_.files.find(name);
    if (it == sprites_.files.end()) {
        error = "no sprite named '" + std::string(name) + "' under " + root + "/sprites";
        return false;
    }
    if (it->second.size() > 1) {
        error = "sprite name '" + std::string(name) +
                "' is used by more than one file: " + it->second[0] + " and " + it->second[1] +
                " (sprite names must be unique)";
        return false;
    }
    path = it->second[0];
    return true;
}

void AssetDatabase::Clear() {
    // Assets still held by callers live on, but the next Load of the same name makes a separate
    // object.
    cache_.clear();
    sprites_ = SpriteIndex{};
}

}  // namespace engine
