#pragma once
// Content by name from the assets folder: templates ("prefabs") from
// assets/prefabs/NAME.json and assets through the AssetDatabase.
//
// The assets folder is, first found:
//   1. the STAMPEDE_ASSETS environment variable,
//   2. the folder given to SetRoot,
//   3. <exe dir>/../../assets, <exe dir>/../assets, <exe dir>/assets, ./assets.
//
// Names are relative paths made of plain segments ("ui/LoadingUI_Prefab");
// "..", absolute paths and backslashes are refused so a name in a data file
// can never reach outside the assets folder.
#include <memory>
#include <string>
#include <string_view>

#include "engine/data/AssetDatabase.h"
#include "engine/platform/system/AssetFiles.h"

namespace engine {

class GameObject;

class Resources {
public:
    static void SetRoot(std::string folder);
    static std::string Root();
    // <root>/<folder>/<name><extension>, or "" and a message when the name is unsafe.
    static std::string FilePath(std::string_view folder, std::string_view name,
                                std::string_view extension, std::string& error);
    static bool IsSafeName(std::string_view name);

    // An asset file read whole through the platform's asset files
    // (engine/platform/system/AssetFiles.h), by `path` as FilePath builds it:
    // the part after Root() is the path the backend reads under the root. A
    // path outside Root() is read as it is.
    static AssetFileStatus ReadFile(const std::string& path, std::string& bytes);
    // Whether `path` (as for ReadFile) names a file.
    static bool IsFile(const std::string& path);

    // The root of a template (inactive, never wakes; pass it to Instantiate).
    // Loaded once per Runtime; null with the error logged when the file is bad.
    static GameObject* Load(std::string_view name);
    static GameObject* Load(std::string_view name, std::string& error);
    // The name a template root was loaded under, or "" for other objects.
    static std::string PrefabName(const GameObject& object);

    template <class T>
    static std::shared_ptr<T> LoadAsset(std::string_view name) {
        return AssetDatabase::Current().Load<T>(name);
    }
    template <class T>
    static std::shared_ptr<T> LoadAsset(std::string_view name, std::string& error) {
        return AssetDatabase::Current().Load<T>(name, error);
    }
};

}  // namespace engine
