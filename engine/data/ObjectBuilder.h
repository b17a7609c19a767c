#pragma once
// Makes objects from a checked scene or template document, in two passes:
// first every object, component and template instance, then every field and
// override, so that a reference can point at any object of the file. Any
// fault is collected; the caller throws the whole result away.
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/JsonFieldReader.h"

namespace engine {

class Scene;

class ObjectBuilder final : public FieldReadContext {
public:
    enum class Mode {
        Scene,     // reference paths start at a root object's name
        Template,  // reference paths start below the first object made ("" or "." is it)
    };
    ObjectBuilder(std::string file, Scene& scene, Mode mode);

    // Pass one. Templates used as instances must be loaded already.
    GameObject* Make(const Json& object, Transform* parent, const std::string& path);
    // Pass two.
    void ApplyFields();

    bool Ok() const { return errors_.empty(); }
    std::string ErrorText() const;

    GameObject* FindByPath(std::string_view path) override;
    GameObject* FindPrefab(std::string_view name, std::string& error) override;
    void Error(const std::string& jsonPath, const std::string& what) override;

private:
    struct FieldWork {
        Component* component;
        const Json* fields;
        std::string path;
    };
    struct OverrideWork {
        GameObject* instance;
        std::string prefab;
        const Json* overrides;
        std::string path;
    };
    void ApplyCommon(GameObject& go, const Json& object, const std::string& path);
    void ApplyOverrides(const OverrideWork& work);

    std::string file_;
    Scene& scene_;
    Mode mode_;
    GameObject* root_ = nullptr;
    // Refuses the object (or template copy) that would pass the budget.
    bool Budget(size_t objects, const std::string& path, const std::string& what);

    size_t made_ = 0;
    std::vector<FieldWork> fieldWork_;
    std::vector<OverrideWork> overrideWork_;
    std::vector<std::string> errors_;
};

}  // namespace engine
