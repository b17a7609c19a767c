#pragma once
// The game's shipped files (scenes, templates, tables, materials, pictures,
// the font, sounds, configs) as the engine reads them: whole, by their path
// under the assets root. On the desktop and in the browser (Emscripten's
// preloaded files) the root is a folder of files; on a phone the files sit
// inside the package and the backend reads the relative path from there.
//
// `relative` is made of '/'-separated segments ("scenes/Entry.json"). An empty
// root reads `relative` as a path of its own (a file a caller names outside
// the assets root).
#include <string>
#include <vector>

namespace engine {

enum class AssetFileStatus {
    Read,        // the whole file is in `bytes`
    CannotOpen,  // no such file, a folder, or one the program may not open
    CannotRead,  // opened, but reading it failed part way
};

// The whole file, byte for byte, into `bytes` (emptied first, also on failure).
AssetFileStatus ReadAssetFile(const std::string& root, const std::string& relative,
                              std::string& bytes);

// Whether `relative` names a file (not a folder) under the root.
bool IsAssetFile(const std::string& root, const std::string& relative);

// Every file at any depth under the folder `relative` ("" for the root itself),
// as paths relative to the root ("sprites/ui/Button.png"), sorted segment by
// segment. Empty when there is no such folder.
std::vector<std::string> ListAssetFiles(const std::string& root, const std::string& relative);

// The path an error message names: root and relative joined by one '/'.
inline std::string AssetFilePath(const std::string& root, const std::string& relative) {
    if (root.empty()) return relative;
    if (relative.empty()) return root;
    return root.back() == '/' ? root + relative : root + '/' + relative;
}

}  // namespace engine
