/*
 * Derives a schema by running a component's field list through a visitor that notes names and
 * kinds and ignores the values. Structs and lists recurse with a nested builder that fills the
 * parent entry's own vector. The result is a tree that can be searched by name with Find and put
 * into words by ExpectedText.
 */
#include "engine/data/FieldSchema.h"

#include "engine/core/FieldVisitor.h"
#include "engine/data/JsonValues.h"

namespace engine {

namespace {

// Recursive element types (a struct holding a list of itself) stop here.
constexpr int kMaxSchemaDepth = 16;

class SchemaBuilder final : public FieldVisitor {
public:
    SchemaBuilder(std::vector<FieldSchema>& out, int depth) : out_(out), depth_(depth) {}

    void Field(const char* name, int&) override { Add(name, FieldKind::Int); }
    void Field(const char* name, float&) override { Add(name, FieldKind::Float); }
    void Field(const char* name, bool&) override { Add(name, FieldKind::Bool); }
    void Field(const char* name, std::string&) override { Add(name, FieldKind::String); }
    void Field(const char* name, Vector2&) override { Add(name, FieldKind::Vector2); }
    void Field(const char* name, Vector3&) override { Add(name, FieldKind::Vector3); }
    void Field(const char* name, Quaternion&) override { Add(name, FieldKind::Quaternion); }
    void Field(const char* name, Color&) override { Add(name, FieldKind::Color); }
    void RefField(const char* name, const RefSlot& slot) override {
        // Add returns a reference into out_, which the next Add on the same builder may
        // invalidate, so it is used at once.
        Add(name, FieldKind::Ref).typeName = Demangle(slot.typeName);
    }
    void AssetField(const char* name, const AssetSlot& slot) override {
        Add(name, FieldKind::Asset).typeName = Demangle(slot.typeName);
    }
    void ListField(const char* name, const ListSlot& slot) override {
        FieldSchema& s = Add(name, FieldKind::List);
        // Resizing gives a self-containing list a new inner list at each level, so without this
        // limit the recursion would not end. At depth 16 the List entry is kept with an empty
        // element vector; check that before reading element[0].
        if (depth_ >= kMaxSchemaDepth) return;
        // One element is enough to learn its type.
        slot.resize(slot.list, 1);
        // The nested builder appends to s.element and not to out_, so s stays valid throughout.
        SchemaBuilder inner(s.element, depth_ + 1);
        slot.visit(slot.list, 0, inner);
        // If the element visit reports several fields, the first one is kept.
        if (s.element.size() > 1) s.element.resize(1);
    }
    void StructField(const char* name, const StructSlot& slot) override {
        FieldSchema& s = Add(name, FieldKind::Struct);
        // At the limit the struct is still listed, but with no members.
        if (depth_ >= kMaxSchemaDepth) return;
        SchemaBuilder inner(s.fields, depth_ + 1);
        slot.fields(slot.object, inner);
    }

private:
    FieldSchema& Add(const char* name, FieldKind kind) {
        // A null name is stored as an empty string, since building a std::string from null is
        // undefined.
        out_.push_back(FieldSchema{name ? name : "", kind, {}, {}, {}});
        return out_.back();
    }
    std::vector<FieldSchema>& out_;
    int depth_;
};

}  // namespace

// Searches direct members only and returns the first match, or null. The pointer leads into this
// schema's vector, so it lasts no longer than that vector stays unchanged.
const FieldSchema* FieldSchema::Find(std::string_view fieldName) const {
    for (const FieldSchema& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

FieldSchema BuildSchema(Component& component) {
    // The root has no name; making it a Struct lets callers use Find on it just as on a nested
    // struct.
    FieldSchema root;
    root.kind = FieldKind::Struct;
    SchemaBuilder builder(root.fields, 0);
    component.Fields(builder);
    return root;
}

std::string ExpectedText(const FieldSchema& s) {
    // There is no default case, so compilers that warn about unhandled enum values can point out a
    // new FieldKind. The "?" below covers values outside the enum.
    switch (s.kind) {
        case FieldKind::Int:
            return "an integer";
        case FieldKind::Float:
            return "a number";
        case FieldKind::Bool:
            return "true or false";
        case FieldKind::String:
            return "a string";
        case FieldKind::Vector2:
            return "an array of 2 numbers";
        case FieldKind::Vector3:
            return "an array of 3 numbers";
        case FieldKind::Quaternion:
            return "a non-zero quaternion [x, y, z, w]";
        case FieldKind::Color:
            return "a colour [r, g, b], [r, g, b, a] or \"#RRGGBB\" / \"#RRGGBBAA\"";
        case FieldKind::Ref:
            return "null, {\"ref\": \"Path/To/Object\"} or {\"prefab\": \"Name\"} (" + s.typeName +
                   ")";
        case FieldKind::Asset:
            return "null or {\"asset\": \"name\"} (" + s.typeName + ")";
        case FieldKind::List:
            return "an array";
        case FieldKind::Struct:
            return "an object";
    }
    return "?";
}

}  // namespace engine
