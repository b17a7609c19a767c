#pragma once
// The templates of one Runtime, each loaded once into a dormant scene (its
// objects never wake). Resources::Load is the public door; the loaders use
// the rest. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/data/DocumentValidator.h"

namespace engine {

class Scene;

class PrefabLibrary {
public:
    static PrefabLibrary& Current();

    // Loads (or returns the cached) template. A template that contains itself,
    // directly or through others, is refused with the chain in the message.
    GameObject* Load(std::string_view name, std::string& error);
    // As Load, but a template that is being loaded right now (a template
    // that points at itself) is returned as it stands.
    GameObject* ForReference(std::string_view name, std::string& error);
    // A template loaded already, or null.
    GameObject* Loaded(std::string_view name) const;
    // The templates a template's file uses, read and checked but not made;
    // false with the reason when the file would not load.
    bool UsesOf(std::string_view name, std::vector<PrefabUse>& uses, std::string& error) const;
    // Loads every template a document uses; false and one message naming
    // `file` and the JSON path of the first use that failed.
    bool LoadUses(const std::vector<PrefabUse>& uses, bool instances, const std::string& file,
                  std::string& error);
    std::string NameOf(const GameObject& object) const;
    // How many objects a copy of a loaded template makes.
    size_t ObjectCount(const GameObject& root) const;
    // The templates being loaded right now, outermost first: "A -> B".
    std::string LoadingChain() const;

private:
    static std::string Key(std::string_view name);
    // Finds, reads and checks a template's file.
    static bool ReadTemplate(std::string_view name, std::string& file, Json& doc,
                             std::vector<PrefabUse>& uses, std::string& error);
    Scene& DormantScene();
    void Discard(GameObject* root);

    std::map<std::string, Ref<GameObject>, std::less<>> cache_;  // key: root + name
    // Objects per loaded template, by its root's slot and generation.
    std::map<std::pair<uint32_t, uint32_t>, size_t> counts_;
    std::map<std::string, Ref<GameObject>, std::less<>> inProgress_;  // key: root + name
    std::vector<std::string> loading_;                                // names, outermost first
    Scene* scene_ = nullptr;
};

}  // namespace engine
