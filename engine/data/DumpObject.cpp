/*
 * Walks an object tree recursively and turns it into JSON. DumpTree writes an object's own
 * properties, sends a Writer through the field list of its components, then recurses into the
 * children. The starting object travels down unchanged as the root, because references at any
 * depth are written relative to it. Lists and structs are filled by a nested Writer on a fresh
 * value that the outer one then stores. DumpObject is the text form of DumpObjectJson.
 */
#include "engine/data/DumpObject.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/JsonValues.h"
#include "engine/data/PrefabLibrary.h"

namespace engine {

namespace {

// Climbs from t towards top, putting names in front, and leaves top's own name out. With top
// "Car", the transform at Car/Door/Handle gives "Door/Handle", and top itself gives ".". If top is
// not an ancestor, the climb ends at the root and the root's name is included.
std::string PathBelow(const Transform& top, const Transform& t) {
    std::string path;
    for (const Transform* p = &t; p && p != &top; p = p->Parent())
        path = p->GetGameObject().Name() + (path.empty() ? "" : "/" + path);
    return path.empty() ? "." : path;
}

// With single_ set, out_ itself becomes the value, as a list element has no key. Otherwise out_ is
// an object and values go in under their field name.
class Writer final : public FieldVisitor {
public:
    Writer(Json& out, const GameObject& root, bool single)
        : out_(out), root_(root), single_(single) {}

    void Field(const char* n, int& v) override { Put(n, v); }
    void Field(const char* n, float& v) override { Put(n, FloatJson(v)); }
    void Field(const char* n, bool& v) override { Put(n, v); }
    void Field(const char* n, std::string& v) override { Put(n, v); }
    void Field(const char* n, Vector2& v) override { Put(n, ToJson(v)); }
    void Field(const char* n, Vector3& v) override { Put(n, ToJson(v)); }
    void Field(const char* n, Quaternion& v) override { Put(n, ToJson(v)); }
    void Field(const char* n, Color& v) override { Put(n, ToJson(v)); }
    void RefField(const char* n, const RefSlot& s) override {
        Put(n, RefJson(Object::Resolve(*s.id)));
    }
    void AssetField(const char* n, const AssetSlot& s) override {
        std::shared_ptr<Asset> a = s.get(s.field);
        Put(n, a ? Json{{"asset", a->AssetName()}} : Json(nullptr));
    }
    void ListField(const char* n, const ListSlot& s) override {
        Json list = Json::array();
        // An element for which the visit reports no field stays null, so list positions are kept.
        for (size_t i = 0, count = s.size(s.list); i < count; ++i) {
            Json element;
            Writer w(element, root_, true);
            s.visit(s.list, i, w);
            list.push_back(std::move(element));
        }
        Put(n, std::move(list));
    }
    void StructField(const char* n, const StructSlot& s) override {
        Json object = Json::object();
        // Members need their keys even when the struct is itself a list element, hence single_ is
        // false here.
        Writer w(object, root_, false);
        s.fields(s.object, w);
        Put(n, std::move(object));
    }

private:
    void Put(const char* name, Json value) {
        if (single_)
            out_ = std::move(value);
        else
            out_[name] = std::move(value);
    }
    // Tries the forms in order: null, a path inside the dumped tree, a prefab name, then a full
    // path with its scene. A component is reduced to its GameObject first, so the output does not
    // tell which component was meant.
    Json RefJson(Object* o) const {
        if (!o) return nullptr;
        const GameObject* go = dynamic_cast<GameObject*>(o);
        if (!go) {
            auto* c = dynamic_cast<Component*>(o);
            if (!c) return nullptr;
            go = &c->GetGameObject();
        }
        const Transform& t = go->GetTransform();
        if (t.IsChildOf(root_.GetTransform()))
            return Json{{"ref", PathBelow(root_.GetTransform(), t)}};
        // Without a Runtime the library is not asked, and the reference falls through to the path
        // form.
        if (Runtime::Exists()) {
            std::string prefab = PrefabLibrary::Current().NameOf(*go);
            if (!prefab.empty()) return Json{{"prefab", prefab}};
        }
        const Transform& top = const_cast<Transform&>(t).Root();
        std::string path = top.GetGameObject().Name();
        // PathBelow omits the top name, so it is added in front: "Level" plus "Door/Handle" gives
        // "Level/Door/Handle". For the top itself this is skipped, or the path would end in "/.".
        if (&top != &t) path += "/" + PathBelow(top, t);
        Scene* scene = go->GetScene();
        return Json{{"ref", path}, {"scene", scene ? scene->Name() : std::string()}};
    }

    Json& out_;
    const GameObject& root_;
    bool single_;
};

Json DumpTree(const GameObject& go, const GameObject& root) {
    Json o = Json::object();
    o["name"] = go.Name();
    o["tag"] = go.Tag();
    o["layer"] = go.Layer();
    o["active"] = go.ActiveSelf();
    const Transform& t = go.GetTransform();
    o["transform"] = {{"localPosition", ToJson(t.LocalPosition())},
                      {"localEulerAngles", ToJson(t.LocalEulerAngles())},
                      {"localScale", ToJson(t.LocalScale())}};
    Json components = Json::array();
    for (const auto& c : go.Components()) {
        // The transform is also in the component list but was already written under its own key.
        if (c.get() == &t) continue;
        Json entry = Json::object();
        std::string type = c->TypeName();
        entry["type"] = type.empty() ? Demangle(typeid(*c).name()) : type;
        // Written only when false, so a missing key stands for enabled.
        if (!c->Enabled()) entry["enabled"] = false;
        Json fields = Json::object();
        Writer w(fields, root, false);
        c->Fields(w);  // the writer only reads; Fields is not const
        entry["fields"] = std::move(fields);
        components.push_back(std::move(entry));
    }
    o["components"] = std::move(components);
    Json children = Json::array();
    for (Transform* child : t.Children())
        children.push_back(DumpTree(child->GetGameObject(), root));
    o["children"] = std::move(children);
    return o;
}

}  // namespace

Json DumpObjectJson(const GameObject& object) {
    try {
        return DumpTree(object, object);
    } catch (const std::exception& e) {
        // An exception anywhere in the tree replaces the whole result; no partial tree is
        // returned.
        return Json{{"error", e.what()}};
    }
}

std::string DumpObject(const GameObject& object) {
    // The replace handler substitutes invalid UTF-8 in names or strings. The default handler would
    // throw, and this call is outside the try block above.
    return DumpObjectJson(object).dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace engine
