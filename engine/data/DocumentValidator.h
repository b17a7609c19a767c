#pragma once
// Checks a scene or template document completely before anything is made:
// structure, component classes, field names and value types, reference
// shapes and, as far as the document itself shows, reference paths. Touches
// no Object, so it runs on the loading thread. Needs the registry's schemas
// (ComponentRegistry::PrepareSchemas) to be ready.
#include <string>
#include <vector>

#include "engine/data/FieldSchema.h"
#include "engine/data/JsonValues.h"

namespace engine {

// A template the document needs: as an instance (copied into the tree) or
// as the target of a {"prefab": ...} reference.
struct PrefabUse {
    std::string name;
    std::string jsonPath;
    bool instance = false;
};

class DocumentValidator {
public:
    // `file` names the document in every message.
    explicit DocumentValidator(std::string file) : file_(std::move(file)) {}

    // {"objects": [object...]}
    bool CheckScene(const Json& doc);
    // One object, the template's root.
    bool CheckTemplate(const Json& doc);

    bool Ok() const { return errors_.empty(); }
    const std::vector<std::string>& Errors() const { return errors_; }
    // Every message, one per line, each "file: json.path: what".
    std::string ErrorText() const;
    const std::vector<PrefabUse>& Prefabs() const { return prefabs_; }

    // The fields Transform lists (for overrides of "Transform").
    static const FieldSchema& TransformSchema();

private:
    struct PendingRef {
        std::string path;
        std::string jsonPath;
    };

    void Error(const std::string& jsonPath, const std::string& what);
    void Object(const Json& o, const std::string& path, int depth);
    void Transform(const Json& t, const std::string& path);
    void Components(const Json& list, const std::string& path, int depth);
    void Children(const Json& list, const std::string& path, int depth);
    void Overrides(const Json& o, const std::string& path, int depth);
    void Fields(const Json& fields, const FieldSchema& schema, const std::string& path, int depth);
    void Value(const Json& v, const FieldSchema& schema, const std::string& path, int depth);
    void CheckRefPaths(const Json& doc);

    std::string file_;
    bool scene_ = false;
    std::vector<std::string> errors_;
    std::vector<PrefabUse> prefabs_;
    std::vector<PendingRef> refs_;
};

}  // namespace engine
