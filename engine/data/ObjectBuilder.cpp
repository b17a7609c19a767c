/*
 * Builds live objects from checked JSON and holds the field values back until the tree stands.
 * Make creates an object or copies a loaded template, and ApplyCommon fills it in and calls Make
 * again for its children. On the way they queue pointers to components, instances and their JSON,
 * which ApplyFields then works through. The document must therefore stay alive and unchanged, and
 * the queued objects must not be destroyed, until ApplyFields returns. The builder is also the
 * context given to the field reader, so lookups and faults from the second pass come back to it.
 */
#include "engine/data/ObjectBuilder.h"

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Instantiate.h"
#include "engine/data/PrefabLibrary.h"

namespace engine {

namespace {
constexpr size_t kMaxErrors = 20;
}

ObjectBuilder::ObjectBuilder(std::string file, Scene& scene, Mode mode)
    : file_(std::move(file)), scene_(scene), mode_(mode) {}

void ObjectBuilder::Error(const std::string& jsonPath, const std::string& what) {
    // Further messages are dropped once the list is past its limit. Ok() stays false regardless,
    // because nothing empties the list.
    if (errors_.size() > kMaxErrors) return;
    errors_.push_back(file_ + ": " + (jsonPath.empty() ? std::string("(top level)") : jsonPath) +
                      ": " + what);
}

std::string ObjectBuilder::ErrorText() const {
    std::string text;
    for (const std::string& e : errors_) text += (text.empty() ? "" : "\n") + e;
    return text;
}

// Runs on new objects and on template copies alike. A key that is missing or has the wrong type is
// skipped, so a copy keeps what its template gave it, and listed components and children are added
// to those it already has.
void ObjectBuilder::ApplyCommon(GameObject& go, const Json& o, const std::string& path) {
    if (auto it = o.find("name"); it != o.end() && it->is_string())
        go.SetName(it->get<std::string>());
    if (auto it = o.find("tag"); it != o.end() && it->is_string())
        go.SetTag(it->get<std::string>());
    if (auto it = o.find("layer"); it != o.end()) {
        int layer = 0;
        if (ReadInt(*it, layer)) go.SetLayer(layer);
    }
    if (auto t = o.find("transform"); t != o.end() && t->is_object()) {
        Transform& tr = go.GetTransform();
        Vector3 v;
        Quaternion q;
        if (auto it = t->find("localPosition"); it != t->end() && ReadVector3(*it, v))
            tr.SetLocalPosition(v);
        if (auto it = t->find("localEulerAngles"); it != t->end() && ReadVector3(*it, v))
            tr.SetLocalEulerAngles(v);
        // Comes after localEulerAngles, so when a document gives both, localRotation decides.
        if (auto it = t->find("localRotation"); it != t->end() && ReadQuaternion(*it, q))
            tr.SetLocalRotation(q);
        if (auto it = t->find("localScale"); it != t->end() && ReadVector3(*it, v))
            tr.SetLocalScale(v);
    }
    if (auto c = o.find("components"); c != o.end() && c->is_array()) {
        const ComponentRegistry& registry = ComponentRegistry::Instance();
        std::string listPath = JsonKeyPath(path, "components");
        for (size_t i = 0; i < c->size(); ++i) {
            const Json& entry = (*c)[i];
            std::string cp = JsonIndexPath(listPath, i);
            auto type = entry.is_object() ? entry.find("type") : entry.end();
            // An entry that is not an object, or has no string type, ends as a null registry entry
            // and is reported below like an unknown class.
            const ComponentRegistry::Entry* e = type != entry.end() && type->is_string()
                                                    ? registry.Find(type->get<std::string>())
                                                    : nullptr;
            if (!e) {
                Error(JsonKeyPath(cp, "type"), "unknown component type");
                continue;
            }
            Component* comp = go.AddComponent(e->make(), e->mask, e->order);
            if (auto en = entry.find("enabled"); en != entry.end() && en->is_boolean())
                comp->SetEnabled(en->get<bool>());
            // Stores the address of the JSON value, not a copy. The enabled flag is set at once,
            // but the fields may refer to objects not made yet.
            if (auto f = entry.find("fields"); f != entry.end())
                fieldWork_.push_back({comp, &*f, JsonKeyPath(cp, "fields")});
        }
    }
    if (auto ch = o.find("children"); ch != o.end() && ch->is_array()) {
        std::string listPath = JsonKeyPath(path, "children");
        // The parent exists before its children, and a whole branch is finished before the next
        // sibling starts. A child that fails returns null and leaves its error behind, while its
        // siblings are still made.
        for (size_t i = 0; i < ch->size(); ++i)
            Make((*ch)[i], &go.GetTransform(), JsonIndexPath(listPath, i));
    }
    if (auto a = o.find("active"); a != o.end() && a->is_boolean()) go.SetActive(a->get<bool>());
}

// Counts objects before they are made. With 49990 counted, a copy of 20 would reach 50010, so it
// is refused with one message and the count is set to 50001. From then on even a single object is
// refused, silently, because the count is already past the limit.
bool ObjectBuilder::Budget(size_t objects, const std::string& path, const std::string& what) {
    if (made_ + objects <= kMaxObjectsPerBuild) {
        made_ += objects;
        return true;
    }
    // Said once: the objects after it are refused without a line each.
    if (made_ <= kMaxObjectsPerBuild) {
        const std::string chain = PrefabLibrary::Current().LoadingChain();
        Error(path, what + " brings the objects of this " +
                        (mode_ == Mode::Template ? "template" : "scene") + " to " +
                        std::to_string(made_ + objects) + ", more than the " +
                        std::to_string(kMaxObjectsPerBuild) + " one may make" +
                        (chain.empty() ? std::string() : " (templates loading: " + chain + ")"));
    }
    made_ = kMaxObjectsPerBuild + 1;
    return false;
}

// Returns null after a fault. With a "prefab" key the object starts as a copy of that template,
// otherwise as an empty one; both then take the remaining keys through ApplyCommon.
GameObject* ObjectBuilder::Make(const Json& o, Transform* parent, const std::string& path) {
    if (!o.is_object()) {
        Error(path, "expected an object");
        return nullptr;
    }
    GameObject* go = nullptr;
    if (auto p = o.find("prefab"); p != o.end()) {
        std::string name = p->is_string() ? p->get<std::string>() : std::string();
        GameObject* templ = PrefabLibrary::Current().Loaded(name);
        if (!templ) {
            Error(JsonKeyPath(path, "prefab"), "prefab '" + name + "' is not loaded");
            return nullptr;
        }
        // A copy is charged for its whole tree, and before copying, so a refused one costs no
        // objects.
        const size_t count = PrefabLibrary::Current().ObjectCount(*templ);
        if (!Budget(count, JsonKeyPath(path, "prefab"),
                    "a copy of prefab '" + name + "' (" + std::to_string(count) + " objects)"))
            return nullptr;
        go = InstantiateInScene(*templ, scene_, parent);
        if (!go) {
            Error(JsonKeyPath(path, "prefab"), "prefab '" + name + "' could not be copied");
            return nullptr;
        }
        // Set before ApplyCommon goes on to the children, so the root is the outermost object and
        // not one of its descendants.
        if (!root_) root_ = go;
        if (auto ov = o.find("overrides"); ov != o.end())
            overrideWork_.push_back({go, name, &*ov, JsonKeyPath(path, "overrides")});
    } else {
        if (!Budget(1, path, "this object")) return nullptr;
        go = scene_.CreateObject("GameObject", parent);
        if (!root_) root_ = go;
    }
    ApplyCommon(*go, o, path);
    return go;
}

// The outer keys are child paths inside the instance, the inner keys component type names, and
// below them are the fields: {"Arm/Hand": {"Light": {"range": 5}}} sets range on the Light of
// Arm/Hand. An empty path or "." means the instance itself. A path or component that is not found
// is reported and the rest still applied.
void ObjectBuilder::ApplyOverrides(const OverrideWork& w) {
    for (auto target = w.overrides->begin(); target != w.overrides->end(); ++target) {
        std::string tp = JsonKeyPath(w.path, target.key());
        const std::string& childPath = target.key();
        Transform* t = childPath.empty() || childPath == "."
                           ? &w.instance->GetTransform()
                           : w.instance->GetTransform().Find(childPath);
        if (!t) {
            Error(tp, "prefab '" + w.prefab + "' has no child at path '" + childPath + "'");
            continue;
        }
        if (!target->is_object()) continue;
        for (auto comp = target->begin(); comp != target->end(); ++comp) {
            std::string cp = JsonKeyPath(tp, comp.key());
            Component* found = nullptr;
            // Takes the first component with that type name; a second one of the same type on the
            // object is not reached.
            for (const auto& c : t->GetGameObject().Components())
                if (std::strcmp(c->TypeName(), comp.key().c_str()) == 0) {
                    found = c.get();
                    break;
                }
            if (!found) {
                Error(cp, "object '" + t->GetGameObject().Name() + "' of prefab '" + w.prefab +
                              "' has no component '" + comp.key() + "'");
                continue;
            }
            JsonFieldReader::Apply(*found, *comp, cp, *this);
        }
    }
}

// Call once, after the last Make. Overrides come second, so where a component's own fields and an
// override set the same field, the override stands.
void ObjectBuilder::ApplyFields() {
    for (const FieldWork& w : fieldWork_)
        JsonFieldReader::Apply(*w.component, *w.fields, w.path, *this);
    for (const OverrideWork& w : overrideWork_) ApplyOverrides(w);
}

// A template path is looked up below the root, which need not be named. A scene path starts with a
// root's name: "Level/Door/Handle" finds the root "Level" and looks up "Door/Handle" below it. In
// a scene an empty path, or one starting with a slash, gives null.
GameObject* ObjectBuilder::FindByPath(std::string_view path) {
    if (mode_ == Mode::Template) {
        if (!root_) return nullptr;
        if (path.empty() || path == ".") return root_;
        Transform* t = root_->GetTransform().Find(path);
        return t ? &t->GetGameObject() : nullptr;
    }
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    if (head.empty()) return nullptr;
    for (GameObject* r : scene_.Roots()) {
        if (r->Name() != head) continue;
        if (slash == std::string_view::npos) return r;
        Transform* t = r->GetTransform().Find(path.substr(slash + 1));
        // The first root with the right name settles the answer. If the rest of the path is not
        // found below it, later roots of the same name are not tried.
        return t ? &t->GetGameObject() : nullptr;
    }
    return nullptr;
}

GameObject* ObjectBuilder::FindPrefab(std::string_view name, std::string& error) {
    return PrefabLibrary::Current().ForReference(name, error);
}

}  // namespace engine
