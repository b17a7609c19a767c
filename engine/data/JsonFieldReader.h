#pragma once
// Writes JSON field values into a live component through its field list.
// The document was checked already; this still refuses any value of the
// wrong shape (leaving the field as it was) and reports it, so it is safe on
// unchecked input too.
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/core/FieldVisitor.h"
#include "engine/data/JsonValues.h"

namespace engine {

// What a reader needs from whoever builds the objects.
class FieldReadContext {
public:
    virtual ~FieldReadContext() = default;
    // The object a {"ref": path} means, or null.
    virtual GameObject* FindByPath(std::string_view path) = 0;
    // The template root a {"prefab": name} means, or null and a message.
    virtual GameObject* FindPrefab(std::string_view name, std::string& error) = 0;
    virtual void Error(const std::string& jsonPath, const std::string& what) = 0;
};

class JsonFieldReader final : public FieldVisitor {
public:
    // Reads the members of the JSON object `fields` by field name.
    JsonFieldReader(const Json& fields, std::string path, FieldReadContext& context);

    // Reads `component`'s fields and reports JSON keys no field took.
    static void Apply(Component& component, const Json& fields, const std::string& path,
                      FieldReadContext& context);

    void Field(const char* name, int& value) override;
    void Field(const char* name, float& value) override;
    void Field(const char* name, bool& value) override;
    void Field(const char* name, std::string& value) override;
    void Field(const char* name, Vector2& value) override;
    void Field(const char* name, Vector3& value) override;
    void Field(const char* name, Quaternion& value) override;
    void Field(const char* name, Color& value) override;
    void RefField(const char* name, const RefSlot& slot) override;
    void AssetField(const char* name, const AssetSlot& slot) override;
    void ListField(const char* name, const ListSlot& slot) override;
    void StructField(const char* name, const StructSlot& slot) override;

    void ReportUnknownKeys();

private:
    struct SingleValue {};
    // Reads one value whatever name it is visited under (a list element).
    JsonFieldReader(SingleValue, const Json& value, std::string path, FieldReadContext& context);

    // The JSON for field `name` and its path, or null when the file leaves it out.
    const Json* Take(const char* name, std::string& path);
    void Wrong(const std::string& path, const char* expected, const Json& got);
    template <class T, class Read>
    void Simple(const char* name, T& value, Read read, const char* expected);

    const Json& json_;
    std::string path_;
    FieldReadContext& context_;
    bool single_ = false;
    bool singleTaken_ = false;
    std::unordered_set<std::string> used_;
};

}  // namespace engine
