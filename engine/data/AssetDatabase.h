#pragma once
// Assets by name, loaded once per Runtime and shared. Each asset type has a
// loader; the data module brings Sprite, TextAsset and JsonAsset, other
// modules add theirs (or replace these) with RegisterLoader<T>.
//
// Main thread only, like the objects that point at the assets.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"

namespace engine {

class AssetDatabase {
public:
    // Makes the asset called `name`, or returns null with a message naming the file.
    using Loader = std::function<std::shared_ptr<Asset>(AssetDatabase&, const std::string& name,
                                                        std::string& error)>;

    // Replaces any loader that type had before.
    template <class T>
    static void RegisterLoader(Loader loader) {
        RegisterLoader(typeid(T).name(), std::move(loader));
    }
    static void RegisterLoader(const char* typeName, Loader loader);
    static bool HasLoader(const char* typeName);

    // The database of the current Runtime (made on first use).
    static AssetDatabase& Current();

    template <class T>
    std::shared_ptr<T> Load(std::string_view name, std::string& error) {
        auto asset = Load(typeid(T).name(), name, error);
        return std::dynamic_pointer_cast<T>(asset);
    }
    template <class T>
    std::shared_ptr<T> Load(std::string_view name) {
        std::string error;
        auto asset = Load<T>(name, error);
        if (!asset) Log::Error(error);
        return asset;
    }
    // By typeid name, as the field visitor knows it.
    std::shared_ptr<Asset> Load(const char* typeName, std::string_view name, std::string& error);

    // The file of sprite `name` under assets/sprites/, searched by file stem.
    // Two files with one stem make that name an error, never a silent pick.
    bool FindSpriteFile(std::string_view name, std::string& path, std::string& error);

    // Forgets loaded assets; users keep theirs alive through their pointers.
    void Clear();

private:
    struct SpriteIndex {
        std::string root;
        bool built = false;
        std::map<std::string, std::vector<std::string>, std::less<>> files;  // stem -> paths
    };
    void BuildSpriteIndex(const std::string& root);

    std::map<std::string, std::shared_ptr<Asset>, std::less<>> cache_;  // type + '\n' + path + name
    SpriteIndex sprites_;
};

}  // namespace engine
