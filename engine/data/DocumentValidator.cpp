/*
 * Walks a parsed scene or template document and collects problems as messages that carry the JSON
 * path where each was found. CheckScene and CheckTemplate start the walk; Object checks one object
 * and hands its parts to Transform, Components, Overrides and Children, which leads back to
 * Object. Field data goes through Fields and Value, guided by the class's schema, so
 * ComponentRegistry::PrepareSchemas has to run first. The walk also gathers references and prefab
 * names; reference paths are followed in a second pass, and only if the first found no error. The
 * lists are not emptied between checks, so each document needs its own validator.
 */
#include "engine/data/DocumentValidator.h"

#include <initializer_list>
#include <string_view>

#include "engine/data/ComponentRegistry.h"
#include "engine/data/Resources.h"

namespace engine {

namespace {

constexpr size_t kMaxErrors = 20;
constexpr int kMaxDepth = 100;  // nesting of children and values; deeper is refused, not recursed
constexpr int kLayerCount = 32;

// Stops at the first key that is not allowed and returns it in bad, so one call reports at most
// one key. Callers make sure o is an object first, because iterators over other JSON values have
// no key().
bool OnlyKeys(const Json& o, std::initializer_list<std::string_view> allowed, std::string& bad) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        for (std::string_view a : allowed) ok = ok || it.key() == a;
        if (!ok) {
            bad = it.key();
            return false;
        }
    }
    return true;
}

// Dumping the text as a JSON string adds the quotes and escapes line breaks, which keeps a message
// on one line. The replace handler matters for invalid UTF-8, on which dump would otherwise throw.
std::string Quote(std::string_view s) {
    return Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Where a reference path leads in the document: found, missing, or through a
// template instance whose insides only show once it is loaded.
enum class Walk { Found, Missing, Unknown };

// Follows the path one name at a time. For "Door/Handle" it finds "Door" in the given array, then
// looks for "Handle" in Door's own "children". A null or non-array list counts as empty, and
// missing receives the name at which the search stopped, not the whole path.
Walk WalkPath(const Json* children, std::string_view path, std::string& missing) {
    while (true) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        bool last = slash == std::string_view::npos;
        const Json* match = nullptr;
        bool unnamedInstance = false;
        if (children && children->is_array()) {
            for (const Json& c : *children) {
                if (!c.is_object()) continue;
                auto name = c.find("name");
                bool instance = c.contains("prefab");
                if (name != c.end() && name->is_string() &&
                    name->get_ref<const std::string&>() == seg) {
                    // The first sibling with the name wins; the children of a later one with the
                    // same name are not searched.
                    match = &c;
                    break;
                }
                // An instance without a "name" key could still turn out to have the wanted name,
                // so a failed search past one is Unknown, not Missing.
                if (instance && name == c.end()) unnamedInstance = true;
            }
        }
        if (!match) {
            missing = std::string(seg);
            return unnamedInstance ? Walk::Unknown : Walk::Missing;
        }
        // Tested before the prefab check, so a path that ends at an instance is Found and only one
        // that goes on inside it is Unknown.
        if (last) return Walk::Found;
        if (match->contains("prefab")) return Walk::Unknown;
        auto ch = match->find("children");
        children = ch == match->end() ? nullptr : &*ch;
        path = path.substr(slash + 1);
    }
}

}  // namespace

// Stands in for a registry entry when Overrides meets "Transform", which cannot be registered. It
// has no localRotation, so an override gives the rotation as Euler angles, while an object's
// "transform" block accepts either form.
const FieldSchema& DocumentValidator::TransformSchema() {
    static const FieldSchema schema = [] {
        FieldSchema s;
        s.kind = FieldKind::Struct;
        for (const char* n : {"localPosition", "localEulerAngles", "localScale"})
            s.fields.push_back(FieldSchema{n, FieldKind::Vector3, {}, {}, {}});
        return s;
    }();
    return schema;
}

void DocumentValidator::Error(const std::string& jsonPath, const std::string& what) {
    // The 21st error adds this closing line in place of its own text. That brings the size to 21,
    // so later calls return at the next test and the list stops growing.
    if (errors_.size() == kMaxErrors)
        errors_.push_back(file_ + ": more errors follow; fix these first");
    if (errors_.size() > kMaxErrors) return;
    errors_.push_back(file_ + ": " + (jsonPath.empty() ? std::string("(top level)") : jsonPath) +
                      ": " + what);
}

std::string DocumentValidator::ErrorText() const {
    std::string text;
    for (const std::string& e : errors_) {
        if (!text.empty()) text += '\n';
        text += e;
    }
    return text;
}

bool DocumentValidator::CheckScene(const Json& doc) {
    // Set before the walk because CheckRefPaths uses it to decide where reference paths start.
    scene_ = true;
    if (!doc.is_object()) {
        Error("", "expected an object {\"objects\": [...]}, got " + DescribeJson(doc));
        return false;
    }
    std::string bad;
    // The check carries on after this error, so a stray key does not hide problems inside
    // "objects".
    if (!OnlyKeys(doc, {"objects"}, bad))
        Error(JsonKeyPath("", bad), "unknown key (a scene has only \"objects\")");
    auto objects = doc.find("objects");
    if (objects == doc.end()) {
        Error("objects", "missing; a scene file is {\"objects\": [...]}");
    } else if (!objects->is_array()) {
        Error("objects", "expected an array of objects, got " + DescribeJson(*objects));
    } else {
        for (size_t i = 0; i < objects->size(); ++i)
            Object((*objects)[i], JsonIndexPath("objects", i), 0);
    }
    // Paths are followed only in a document with no errors so far: CheckRefPaths relies on
    // "objects" being there, and a badly formed object would cause misleading "leads nowhere"
    // messages.
    if (Ok()) CheckRefPaths(doc);
    return Ok();
}

bool DocumentValidator::CheckTemplate(const Json& doc) {
    scene_ = false;
    // A template document is itself the root object, so it starts with an empty path at depth 0.
    Object(doc, "", 0);
    if (Ok()) CheckRefPaths(doc);
    return Ok();
}

void DocumentValidator::Object(const Json& o, const std::string& path, int depth) {
    if (!o.is_object()) {
        Error(path, "expected an object, got " + DescribeJson(o));
        return;
    }
    // Depth 100 is accepted and 101 refused. Returning here, before the children are visited, is
    // what bounds the recursion on a deeply nested document.
    if (depth > kMaxDepth) {
        Error(path, "objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return;
    }
    bool instance = o.contains("prefab");
    std::string bad;
    // Only an instance may have "overrides". On a plain object the key is reported as unknown, and
    // the block's contents are still checked further down.
    if (instance) {
        if (!OnlyKeys(o,
                      {"prefab", "name", "tag", "layer", "active", "transform", "overrides",
                       "components", "children"},
                      bad))
            Error(JsonKeyPath(path, bad), "unknown key for a prefab instance");
        const Json& p = o["prefab"];
        if (!p.is_string()) {
            Error(JsonKeyPath(path, "prefab"), "expected a prefab name, got " + DescribeJson(p));
        } else if (!Resources::IsSafeName(p.get_ref<const std::string&>())) {
            Error(JsonKeyPath(path, "prefab"),
                  Quote(p.get_ref<const std::string&>()) + " is not a valid prefab name");
        } else {
            // The last value is true for a prefab instantiated at this place; Value adds entries
            // with false for prefabs that a field only refers to.
            prefabs_.push_back({p.get<std::string>(), JsonKeyPath(path, "prefab"), true});
        }
    } else if (!OnlyKeys(o,
                         {"name", "tag", "layer", "active", "transform", "components", "children"},
                         bad)) {
        Error(JsonKeyPath(path, bad),
              "unknown key for an object (expected name, tag, layer, active, "
              "transform, components, children or prefab)");
    }
    for (const char* key : {"name", "tag"}) {
        auto it = o.find(key);
        if (it != o.end() && !it->is_string())
            Error(JsonKeyPath(path, key), "expected a string, got " + DescribeJson(*it));
    }
    if (auto it = o.find("layer"); it != o.end()) {
        int layer = -1;
        // ReadInt comes first, so the range is tested only on a number that was really read: 0 and
        // 31 pass, 32 does not.
        if (!ReadInt(*it, layer) || layer < 0 || layer >= kLayerCount)
            Error(JsonKeyPath(path, "layer"),
                  "expected an integer layer 0..31, got " + DescribeJson(*it));
    }
    if (auto it = o.find("active"); it != o.end() && !it->is_boolean())
        Error(JsonKeyPath(path, "active"), "expected true or false, got " + DescribeJson(*it));
    if (auto it = o.find("transform"); it != o.end())
        Transform(*it, JsonKeyPath(path, "transform"));
    if (auto it = o.find("components"); it != o.end())
        Components(*it, JsonKeyPath(path, "components"), depth);
    if (auto it = o.find("overrides"); it != o.end())
        Overrides(*it, JsonKeyPath(path, "overrides"), depth);
    if (auto it = o.find("children"); it != o.end())
        Children(*it, JsonKeyPath(path, "children"), depth);
}

void DocumentValidator::Transform(const Json& t, const std::string& path) {
    if (!t.is_object()) {
        Error(path,
              "expected an object with localPosition, localEulerAngles or localRotation, "
              "localScale; got " +
                  DescribeJson(t));
        return;
    }
    // Each key is optional and is checked by itself. The values read into v and q are thrown away;
    // only the success of the read matters here.
    for (auto it = t.begin(); it != t.end(); ++it) {
        std::string p = JsonKeyPath(path, it.key());
        if (it.key() == "localPosition" || it.key() == "localEulerAngles" ||
            it.key() == "localScale") {
            Vector3 v;
            if (!ReadVector3(*it, v))
                Error(p, "expected an array of 3 numbers, got " + DescribeJson(*it));
        } else if (it.key() == "localRotation") {
            Quaternion q;
            if (!ReadQuaternion(*it, q))
                Error(p, "expected a non-zero quaternion [x, y, z, w], got " + DescribeJson(*it));
        } else {
            Error(p,
                  "unknown transform key (expected localPosition, localEulerAngles, localRotation "
                  "or localScale)");
        }
    }
    // Both keys set the same rotation, so a block with both would not say which one counts.
    if (t.contains("localEulerAngles") && t.contains("localRotation"))
        Error(path, "give localEulerAngles or localRotation, not both");
}

void DocumentValidator::Components(const Json& list, const std::string& path, int depth) {
    if (!list.is_array()) {
        Error(path, "expected an array of components, got " + DescribeJson(list));
        return;
    }
    const ComponentRegistry& registry = ComponentRegistry::Instance();
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& c = list[i];
        std::string cp = JsonIndexPath(path, i);
        if (!c.is_object()) {
            Error(cp,
                  "expected {\"type\": \"ClassName\", \"fields\": {...}}, got " + DescribeJson(c));
            // Skips only this entry; the components after it are still checked, so one run can
            // report several of them.
            continue;
        }
        std::string bad;
        if (!OnlyKeys(c, {"type", "enabled", "fields"}, bad))
            Error(JsonKeyPath(cp, bad),
                  "unknown key for a component (expected type, enabled, fields)");
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) {
            Error(JsonKeyPath(cp, "type"), "expected the component's class name as a string");
            continue;
        }
        const std::string& name = type->get_ref<const std::string&>();
        if (auto en = c.find("enabled"); en != c.end() && !en->is_boolean())
            Error(JsonKeyPath(cp, "enabled"), "expected true or false, got " + DescribeJson(*en));
        // Has to come before the registry lookup. The registry refuses the name "Transform", so
        // the user would otherwise be told that the type is unknown instead of where to set it.
        if (name == "Transform") {
            Error(JsonKeyPath(cp, "type"),
                  "every object has its Transform; set it with \"transform\"");
            continue;
        }
        if (!registry.Find(name)) {
            Error(JsonKeyPath(cp, "type"),
                  "unknown component type " + Quote(name) +
                      " (not registered with STAMPEDE_REGISTER_COMPONENT)");
            continue;
        }
        // Schema returns null both for an unknown class and for one not prepared yet. Find has
        // just ruled out the first, so null here can only mean the second.
        const FieldSchema* schema = registry.Schema(name);
        if (!schema) {
            Error(JsonKeyPath(cp, "type"),
                  "the fields of " + Quote(name) +
                      " are not known yet (ComponentRegistry::PrepareSchemas "
                      "was not called on the main thread)");
            continue;
        }
        // A component without "fields" is valid.
        if (auto f = c.find("fields"); f != c.end())
            Fields(*f, *schema, JsonKeyPath(cp, "fields"), depth);
    }
}

void DocumentValidator::Children(const Json& list, const std::string& path, int depth) {
    if (!list.is_array()) {
        Error(path, "expected an array of objects, got " + DescribeJson(list));
        return;
    }
    // Object depth grows only here, by one for each level of children.
    for (size_t i = 0; i < list.size(); ++i) Object(list[i], JsonIndexPath(path, i), depth + 1);
}

// The outer keys are object paths and the inner keys component types, as in {"Arm/Hand":
// {"Transform": {"localScale": [1, 1, 1]}}}. Whether "Arm/Hand" exists is not checked here, since
// the prefab's own objects are not part of this document.
void DocumentValidator::Overrides(const Json& o, const std::string& path, int depth) {
    if (!o.is_object()) {
        Error(path, "expected {\"Child/Path\": {\"ComponentType\": {\"field\": value}}}, got " +
                        DescribeJson(o));
        return;
    }
    const ComponentRegistry& registry = ComponentRegistry::Instance();
    for (auto target = o.begin(); target != o.end(); ++target) {
        std::string tp = JsonKeyPath(path, target.key());
        if (!target->is_object()) {
            Error(tp,
                  "expected {\"ComponentType\": {\"field\": value}}, got " + DescribeJson(*target));
            continue;
        }
        for (auto comp = target->begin(); comp != target->end(); ++comp) {
            std::string cp = JsonKeyPath(tp, comp.key());
            const FieldSchema* schema =
                comp.key() == "Transform" ? &TransformSchema() : registry.Schema(comp.key());
            if (!schema) {
                // Find tells the two reasons for a missing schema apart: a registered class whose
                // fields are not recorded yet, or a name nobody registered.
                Error(cp, registry.Find(comp.key())
                              ? "the fields of " + Quote(comp.key()) + " are not known yet"
                              : "unknown component type " + Quote(comp.key()));
                continue;
            }
            Fields(*comp, *schema, cp, depth);
        }
    }
}

// Serves component fields, override blocks and struct values alike. Only keys that are present are
// checked, so a document may leave out fields; it may not add ones the schema lacks.
void DocumentValidator::Fields(const Json& fields, const FieldSchema& schema,
                               const std::string& path, int depth) {
    if (!fields.is_object()) {
        Error(path, "expected an object of fields, got " + DescribeJson(fields));
        return;
    }
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        std::string p = JsonKeyPath(path, it.key());
        const FieldSchema* f = schema.Find(it.key());
        if (!f) {
            // Lists the names the schema does have, so that a misspelt field can be corrected from
            // the message alone.
            std::string known;
            for (const FieldSchema& s : schema.fields)
                known += (known.empty() ? "" : ", ") + s.name;
            Error(p,
                  "unknown field " + Quote(it.key()) +
                      (known.empty() ? " (this class has no fields)" : " (fields: " + known + ")"));
            continue;
        }
        Value(*it, *f, p, depth + 1);
    }
}

void DocumentValidator::Value(const Json& v, const FieldSchema& s, const std::string& path,
                              int depth) {
    // The count carries on from the object that owns the value: a field of an object at depth 3 is
    // at 4, and the items of a list in that field are at 5. Objects and values thus share one
    // limit.
    if (depth > kMaxDepth) {
        Error(path, "values nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return;
    }
    auto expected = [&] {
        Error(path, "expected " + ExpectedText(s) + ", got " + DescribeJson(v));
    };
    // Targets for the Read functions, which need somewhere to write; nothing uses the results.
    int i;
    float f;
    Vector2 v2;
    Vector3 v3;
    Quaternion q;
    Color c;
    switch (s.kind) {
        case FieldKind::Int:
            if (!ReadInt(v, i)) expected();
            return;
        case FieldKind::Float:
            if (!ReadFloat(v, f)) expected();
            return;
        case FieldKind::Bool:
            if (!v.is_boolean()) expected();
            return;
        case FieldKind::String:
            if (!v.is_string()) expected();
            return;
        case FieldKind::Vector2:
            if (!ReadVector2(v, v2)) expected();
            return;
        case FieldKind::Vector3:
            if (!ReadVector3(v, v3)) expected();
            return;
        case FieldKind::Quaternion:
            if (!ReadQuaternion(v, q)) expected();
            return;
        case FieldKind::Color:
            if (!ReadColor(v, c)) expected();
            return;
        case FieldKind::Ref: {
            // Null is a valid reference to nothing.
            if (v.is_null()) return;
            // Exactly one key is allowed, so an object with both "ref" and "prefab" is refused
            // rather than one of them being picked.
            if (!v.is_object() || v.size() != 1) return expected();
            if (auto r = v.find("ref"); r != v.end() && r->is_string()) {
                // Only noted here, together with its place in the document for the message;
                // CheckRefPaths follows it after the walk.
                refs_.push_back({r->get<std::string>(), path});
                return;
            }
            if (auto p = v.find("prefab"); p != v.end() && p->is_string()) {
                const std::string& name = p->get_ref<const std::string&>();
                if (!Resources::IsSafeName(name))
                    Error(path, Quote(name) + " is not a valid prefab name");
                else
                    prefabs_.push_back({name, path, false});
                return;
            }
            return expected();
        }
        case FieldKind::Asset: {
            if (v.is_null()) return;
            // Using end() for a wrong shape lets the next line refuse it together with an object
            // that has some other key.
            auto a = v.is_object() && v.size() == 1 ? v.find("asset") : v.end();
            if (a == v.end() || !a->is_string()) return expected();
            if (!Resources::IsSafeName(a->get_ref<const std::string&>()))
                Error(path, Quote(a->get_ref<const std::string&>()) + " is not a valid asset name");
            return;
        }
        case FieldKind::List:
            if (!v.is_array()) return expected();
            // An empty element means the schema holds no type to check items against. An empty
            // array still passes, as it has no items.
            if (s.element.empty()) {
                if (!v.empty())
                    Error(path, "this list's element type is too deeply nested to load");
                return;
            }
            for (size_t k = 0; k < v.size(); ++k)
                Value(v[k], s.element[0], JsonIndexPath(path, k), depth + 1);
            return;
        case FieldKind::Struct:
            // Passes depth unchanged because Fields adds the one level itself.
            Fields(v, s, path, depth);
            return;
    }
}

// Resolves the references gathered by Value. In a scene the first name is a root object's; in a
// template it is a child of the root, and an empty path or "." means the root itself.
void DocumentValidator::CheckRefPaths(const Json& doc) {
    for (const PendingRef& r : refs_) {
        std::string_view p = r.path;
        Walk result;
        std::string missing;
        if (scene_) {
            // A scene has a list of roots and no single object that an empty path or "." could
            // stand for.
            if (p.empty() || p == ".") {
                Error(r.jsonPath, "a scene reference needs a path from a root object's name");
                continue;
            }
            // The lookup needs no test, as CheckScene gets here only when "objects" is present and
            // an array.
            result = WalkPath(&doc["objects"], p, missing);
        } else {
            if (p.empty() || p == ".") continue;  // the template root
            auto ch = doc.find("children");
            // When the template root is itself an instance, some of its children come from that
            // prefab, so no path below it can be called missing.
            result = doc.contains("prefab")
                         ? Walk::Unknown
                         : WalkPath(ch == doc.end() ? nullptr : &*ch, p, missing);
        }
        // Unknown passes without a message; only a path that certainly leads nowhere is an error.
        if (result == Walk::Missing)
            Error(r.jsonPath, "reference path " + Quote(r.path) +
                                  " leads nowhere: no object named " + Quote(missing) +
                                  (scene_ ? "" : " (paths start below the template root)"));
    }
}

}  // namespace engine
