#pragma once
// What a component's field list looks like, recorded once from a throwaway
// instance, so that files can be checked on a worker thread without making
// any Object there.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

enum class FieldKind : uint8_t {
    Int,
    Float,
    Bool,
    String,
    Vector2,
    Vector3,
    Quaternion,
    Color,
    Ref,
    Asset,
    List,
    Struct
};

struct FieldSchema {
    std::string name;
    FieldKind kind = FieldKind::Int;
    std::string typeName;              // Ref and Asset fields: the readable C++ type
    std::vector<FieldSchema> fields;   // Struct: its members
    std::vector<FieldSchema> element;  // List: exactly one entry, the element

    const FieldSchema* Find(std::string_view fieldName) const;
};

// The fields of `component`, as a Struct schema. Resizes lists of the
// instance it is given, so pass one nobody else uses.
FieldSchema BuildSchema(Component& component);

// "an integer", "an array of 3 numbers"...: what a JSON value of that kind looks like.
std::string ExpectedText(const FieldSchema& schema);

}  // namespace engine
