/*
 * Turns asset names into paths under the assets folder and passes prefab requests on to
 * PrefabLibrary. FilePath checks a name and joins it to Root; ReadFile and IsFile split such a
 * path again for the platform's file functions. Root is looked up on each call, so a path splits
 * as intended only while the root it was built with is in force.
 */
#include "engine/data/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/data/PrefabLibrary.h"
#include "engine/platform/system/Folders.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::mutex g_rootMutex;
std::string g_root;

std::string ExeDir() {
    std::string exe = ExecutablePath();
    return exe.empty() ? std::string() : fs::path(exe).parent_path().string();
}

std::string FallbackRoot() {
    std::error_code ec;
    std::string exe = ExeDir();
    if (!exe.empty()) {
        // The first folder that exists wins: an executable in /game/build/bin tries /game/assets,
        // then /game/build/assets, then /game/build/bin/assets. The error_code overload makes a
        // failed lookup count as no folder instead of throwing.
        for (const char* rel : {"../../assets", "../assets", "assets"}) {
            fs::path p = fs::path(exe) / rel;
            if (fs::is_directory(p, ec)) return fs::weakly_canonical(p, ec).string();
        }
    }
    return "assets";
}

// The root and the path under it, or no root when the path lies elsewhere.
std::pair<std::string, std::string> SplitAtRoot(const std::string& path) {
    std::string root = Resources::Root();
    // The character after the root must be a slash, so with root /g/assets the path
    // /g/assets2/a.txt is not split. The size test keeps path[root.size()] inside the string.
    if (!root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0) {
        if (root.back() == '/') return {root, path.substr(root.size())};
        if (path[root.size()] == '/') return {root, path.substr(root.size() + 1)};
    }
    return {std::string(), path};
}

}  // namespace

AssetFileStatus Resources::ReadFile(const std::string& path, std::string& bytes) {
    auto [root, relative] = SplitAtRoot(path);
    return ReadAssetFile(root, relative, bytes);
}

bool Resources::IsFile(const std::string& path) {
    auto [root, relative] = SplitAtRoot(path);
    return IsAssetFile(root, relative);
}

void Resources::SetRoot(std::string folder) {
    std::lock_guard lock(g_rootMutex);
    g_root = std::move(folder);
}

std::string Resources::Root() {
    if (const char* env = std::getenv("STAMPEDE_ASSETS"); env && *env) return env;
    {
        std::lock_guard lock(g_rootMutex);
        if (!g_root.empty()) return g_root;
    }
    // Searched for once, on the first call that finds neither setting; later calls reuse the
    // result.
    static const std::string fallback = FallbackRoot();
    return fallback;
}

bool Resources::IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > 200) return false;
    size_t start = 0;
    // Equality is allowed so that a trailing slash is caught: for "ui/" start becomes 3, the size,
    // and the empty last segment is refused.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string_view seg = name.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        for (char c : seg) {
            // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could be
            // negative and be refused as below 0x20.
            unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 || c == '\\' || c == ':' || u == 0x7f) return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::string Resources::FilePath(std::string_view folder, std::string_view name,
                                std::string_view extension, std::string& error) {
    if (!IsSafeName(name)) {
        error = "'" + std::string(name) +
                "' is not a valid asset name (use relative names of plain folder and file names; "
                "no '..', '\\', ':' or leading '/')";
        return {};
    }
    std::string path = Root();
    path += '/';
    path += folder;
    path += '/';
    path += name;
    path += extension;
    return path;
}

GameObject* Resources::Load(std::string_view name, std::string& error) {
    return PrefabLibrary::Current().Load(name, error);
}

GameObject* Resources::Load(std::string_view name) {
    // This overload logs the failure; the one taking `error` leaves reporting to its caller.
    std::string error;
    GameObject* root = Load(name, error);
    if (!root) Log::Error("Cannot load prefab '" + std::string(name) + "': " + error);
    return root;
}

std::string Resources::PrefabName(const GameObject& object) {
    return PrefabLibrary::Current().NameOf(object);
}

}  // namespace engine
