/*
 * Fills a component's fields from a JSON object by visiting its field list and looking each name
 * up. The Field overloads, lists, structs and references all go through Take, which finds the
 * value, marks its key as used and builds the path for messages. A missing key leaves the field as
 * it was, while a value of the wrong shape is reported to the context and the visit goes on, so
 * one pass gathers several faults. ReportUnknownKeys has to run after the visit, because it
 * compares the object's keys with those Take has marked.
 */
#include "engine/data/JsonFieldReader.h"

#include "engine/data/AssetDatabase.h"

namespace engine {

// The JSON and the context are held by reference, so both must outlive the reader; the path is its
// own copy.
JsonFieldReader::JsonFieldReader(const Json& fields, std::string path, FieldReadContext& context)
    : json_(fields), path_(std::move(path)), context_(context) {}

// ListField uses this for elements. The path already ends in the index, so Take hands it back
// without adding a name.
JsonFieldReader::JsonFieldReader(SingleValue, const Json& value, std::string path,
                                 FieldReadContext& context)
    : json_(value), path_(std::move(path)), context_(context), single_(true) {}

void JsonFieldReader::Apply(Component& component, const Json& fields, const std::string& path,
                            FieldReadContext& context) {
    // Without this test every lookup would simply find nothing, and the wrong shape would go
    // unreported.
    if (!fields.is_object()) {
        context.Error(path, "expected an object of fields, got " + DescribeJson(fields));
        return;
    }
    JsonFieldReader reader(fields, path, context);
    component.Fields(reader);
    reader.ReportUnknownKeys();
}

const Json* JsonFieldReader::Take(const char* name, std::string& path) {
    // In single mode the name is ignored: the first visit gets the value, and a later one gets
    // null, as if the key were absent.
    if (single_) {
        if (singleTaken_) return nullptr;  // an element visits one value only
        singleTaken_ = true;
        path = path_;
        return &json_;
    }
    auto it = json_.find(name);
    if (it == json_.end()) return nullptr;
    // Marked before the value is converted, so a known key with a bad value gives one error and is
    // not also called unknown.
    used_.insert(name);
    path = JsonKeyPath(path_, name);
    return &*it;
}

void JsonFieldReader::Wrong(const std::string& path, const char* expected, const Json& got) {
    context_.Error(path, std::string("expected ") + expected + ", got " + DescribeJson(got));
}

// `read` must leave `value` alone when it returns false. A JSON null counts as a wrong shape here,
// so null for an int field reports "expected an integer, got null".
template <class T, class Read>
void JsonFieldReader::Simple(const char* name, T& value, Read read, const char* expected) {
    std::string path;
    const Json* v = Take(name, path);
    if (v && !read(*v, value)) Wrong(path, expected, *v);
}

void JsonFieldReader::Field(const char* name, int& value) {
    Simple(name, value, ReadInt, "an integer");
}
void JsonFieldReader::Field(const char* name, float& value) {
    Simple(name, value, ReadFloat, "a number");
}
void JsonFieldReader::Field(const char* name, bool& value) {
    // Only real JSON booleans pass; 1 or "true" is refused instead of being converted.
    Simple(
        name, value,
        [](const Json& j, bool& out) {
            if (!j.is_boolean()) return false;
            out = j.get<bool>();
            return true;
        },
        "true or false");
}
void JsonFieldReader::Field(const char* name, std::string& value) {
    Simple(
        name, value,
        [](const Json& j, std::string& out) {
            if (!j.is_string()) return false;
            out = j.get<std::string>();
            return true;
        },
        "a string");
}
void JsonFieldReader::Field(const char* name, Vector2& value) {
    Simple(name, value, ReadVector2, "an array of 2 numbers");
}
void JsonFieldReader::Field(const char* name, Vector3& value) {
    Simple(name, value, ReadVector3, "an array of 3 numbers");
}
void JsonFieldReader::Field(const char* name, Quaternion& value) {
    Simple(
        name, value,
        [](const Json& j, Quaternion& out) {
            if (!ReadQuaternion(j, out)) return false;
            // ReadQuaternion has refused lengths near zero, so dividing by the length gives no
            // NaN: [0, 0, 0, 2] is stored as [0, 0, 0, 1].
            out = glm::normalize(out);
            return true;
        },
        "a non-zero quaternion [x, y, z, w]");
}
void JsonFieldReader::Field(const char* name, Color& value) {
    Simple(name, value, ReadColor, "a colour [r, g, b, a] or \"#RRGGBB(AA)\"");
}

// Finds a GameObject by path or by prefab name, lets the slot pick the target the field wants from
// it, and stores that target's id rather than a pointer. An explicit null clears the reference;
// each failure leaves the old one in place.
void JsonFieldReader::RefField(const char* name, const RefSlot& slot) {
    std::string path;
    const Json* v = Take(name, path);
    if (!v) return;
    if (v->is_null()) {
        *slot.id = {};
        return;
    }
    const std::string type = Demangle(slot.typeName);
    GameObject* go = nullptr;
    std::string where;
    // The object must hold exactly one key, so {"ref": "A", "prefab": "B"} falls through to the
    // shape error instead of one key silently winning.
    auto ref = v->is_object() && v->size() == 1 ? v->find("ref") : v->end();
    auto prefab = v->is_object() && v->size() == 1 ? v->find("prefab") : v->end();
    if (ref != v->end() && ref->is_string()) {
        where = "object at path '" + ref->get<std::string>() + "'";
        // The target must already exist, which is why fields are applied after the builder has
        // made its objects.
        go = context_.FindByPath(ref->get_ref<const std::string&>());
        if (!go) {
            context_.Error(path, "reference path '" + ref->get<std::string>() + "' leads nowhere");
            return;
        }
    } else if (prefab != v->end() && prefab->is_string()) {
        where = "prefab '" + prefab->get<std::string>() + "'";
        std::string error;
        go = context_.FindPrefab(prefab->get_ref<const std::string&>(), error);
        if (!go) {
            context_.Error(path, error);
            return;
        }
    } else {
        return Wrong(path, "null, {\"ref\": \"Path\"} or {\"prefab\": \"Name\"}", *v);
    }
    // The object was found, but it may lack the component the field asks for; the message then
    // names the wanted type.
    Object* target = slot.pick(*go);
    if (!target || !slot.accepts(target)) {
        context_.Error(path, "the " + where + " has no " + type + " for this field");
        return;
    }
    *slot.id = target->Id();
}

void JsonFieldReader::AssetField(const char* name, const AssetSlot& slot) {
    std::string path;
    const Json* v = Take(name, path);
    if (!v) return;
    if (v->is_null()) {
        slot.set(slot.field, nullptr);
        return;
    }
    auto a = v->is_object() && v->size() == 1 ? v->find("asset") : v->end();
    if (a == v->end() || !a->is_string()) return Wrong(path, "null or {\"asset\": \"name\"}", *v);
    std::string error;
    // The field's own type goes to the database along with the name, so the same name can be
    // looked up as the kind of asset this field holds.
    auto asset =
        AssetDatabase::Current().Load(slot.typeName, a->get_ref<const std::string&>(), error);
    if (!asset) {
        context_.Error(path, error);
        return;
    }
    // The slot has the last word on the type and returns false when the loaded asset does not fit.
    if (!slot.set(slot.field, asset))
        context_.Error(path,
                       "asset '" + a->get<std::string>() + "' is not a " + Demangle(slot.typeName));
}

void JsonFieldReader::ListField(const char* name, const ListSlot& slot) {
    std::string path;
    const Json* v = Take(name, path);
    if (!v) return;
    if (!v->is_array()) return Wrong(path, "an array", *v);
    // The list takes the array's length before any element is read, so each index visited below
    // exists. An empty array gives an empty list.
    slot.resize(slot.list, v->size());
    for (size_t i = 0; i < v->size(); ++i) {
        // Every element gets a fresh reader, because a single-value reader hands out its value
        // once. Element 2 of "points" reports under "points[2]".
        JsonFieldReader element(SingleValue{}, (*v)[i], JsonIndexPath(path, i), context_);
        slot.visit(slot.list, i, element);
    }
}

void JsonFieldReader::StructField(const char* name, const StructSlot& slot) {
    std::string path;
    const Json* v = Take(name, path);
    if (!v) return;
    if (!v->is_object()) return Wrong(path, "an object", *v);
    // The inner reader has its own set of used keys, so a stray key inside the struct is reported
    // under the struct's path and cannot be mistaken for one of the outer fields.
    JsonFieldReader inner(*v, path, context_);
    slot.fields(slot.object, inner);
    inner.ReportUnknownKeys();
}

void JsonFieldReader::ReportUnknownKeys() {
    // A single-value reader never marks keys, so without this test each key of an object element
    // would be called unknown; StructField's inner reader checks those.
    if (single_ || !json_.is_object()) return;
    for (auto it = json_.begin(); it != json_.end(); ++it)
        if (!used_.count(it.key()))
            context_.Error(JsonKeyPath(path_, it.key()), "unknown field '" + it.key() + "'");
}

}  // namespace engine
