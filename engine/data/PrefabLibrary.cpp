/*
 * Loads prefab templates by name into one dormant scene and keeps their roots for later calls.
 * Load reads and checks the JSON file, loads the templates it instances, makes the objects, loads
 * the templates it only refers to, and then applies the fields. Loading those uses leads back into
 * Load, so loading_ holds the names on the recursion and stops cycles, while inProgress_ lets a
 * reference reach a root that is not finished. A template enters cache_ once all these steps have
 * succeeded.
 */
#include "engine/data/PrefabLibrary.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/ObjectBuilder.h"
#include "engine/data/Resources.h"

namespace engine {

namespace {
// Each nested template is one more level of loading; a chain this long is a mistake.
constexpr size_t kMaxNesting = 32;
}  // namespace

PrefabLibrary& PrefabLibrary::Current() {
    Runtime& rt = Runtime::Current();
    if (auto* lib = rt.GetService<PrefabLibrary>()) return *lib;
    return rt.SetService(std::make_unique<PrefabLibrary>());
}

std::string PrefabLibrary::Key(std::string_view name) {
    // The root is part of the key, so the same name under another assets folder is a separate
    // template. IsSafeName refuses control characters, so the newline cannot occur in a loaded
    // name.
    return Resources::Root() + '\n' + std::string(name);
}

Scene& PrefabLibrary::DormantScene() {
    if (!scene_) scene_ = &Runtime::Current().CreateDormantScene("Prefabs");
    return *scene_;
}

GameObject* PrefabLibrary::Loaded(std::string_view name) const {
    auto it = cache_.find(Key(name));
    return it == cache_.end() ? nullptr : it->second.Get();
}

namespace {
size_t CountTree(const GameObject& root) {
    size_t n = 1;
    // A child awaiting destruction is left out with its whole subtree: a root with two childless
    // children, one of them pending, counts 2.
    for (const Transform* c : root.GetTransform().Children())
        if (!c->GetGameObject().DestroyPending()) n += CountTree(c->GetGameObject());
    return n;
}
}  // namespace

size_t PrefabLibrary::ObjectCount(const GameObject& root) const {
    auto it = counts_.find({root.Id().index, root.Id().generation});
    return it != counts_.end() ? it->second : CountTree(root);
}

std::string PrefabLibrary::LoadingChain() const {
    std::string chain;
    for (const std::string& n : loading_) chain += (chain.empty() ? "" : " -> ") + n;
    return chain;
}

std::string PrefabLibrary::NameOf(const GameObject& object) const {
    for (auto& [key, ref] : cache_)
        if (ref.Get() == &object) return key.substr(key.find('\n') + 1);
    return {};
}

void PrefabLibrary::Discard(GameObject* root) {
    if (!root) return;
    // Objects made inside an open batch must outlive it: the batch still lists them.
    if (Runtime::Current().InBatch())
        Destroy(root);
    else
        DestroyImmediate(root);
}

GameObject* PrefabLibrary::ForReference(std::string_view name, std::string& error) {
    // An entry exists only between the making of the root and the end of its Load. A name still in
    // loading_ without one goes on to Load, which refuses it as a cycle.
    if (auto it = inProgress_.find(Key(name)); it != inProgress_.end() && it->second)
        return it->second.Get();
    return Load(name, error);
}

bool PrefabLibrary::LoadUses(const std::vector<PrefabUse>& uses, bool instances,
                             const std::string& file, std::string& error) {
    for (const PrefabUse& use : uses) {
        if (use.instance != instances) continue;
        std::string inner;
        // An instance needs a finished template, so it may not fall back on a root in progress; a
        // plain reference may.
        GameObject* root = instances ? Load(use.name, inner) : ForReference(use.name, inner);
        if (!root) {
            error = file + ": " + use.jsonPath + ": prefab '" + use.name +
                    "' cannot be loaded: " + inner;
            return false;
        }
    }
    return true;
}

GameObject* PrefabLibrary::Load(std::string_view name, std::string& error) {
    try {
        std::string key = Key(name);
        if (auto it = cache_.find(key); it != cache_.end()) {
            if (GameObject* root = it->second.Get()) return root;
            cache_.erase(it);  // someone destroyed the template: load it again
        }
        // With A and B being loaded, a request for A from B reports "A -> B -> A". The cache was
        // searched first, so a finished template has already been returned.
        for (const std::string& n : loading_)
            if (n == name) {
                std::string chain;
                for (const std::string& m : loading_) chain += m + " -> ";
                error = "prefab '" + std::string(name) + "' contains itself (" + chain +
                        std::string(name) + ")";
                return nullptr;
            }
        if (loading_.size() >= kMaxNesting) {
            error = "templates nested more than " + std::to_string(kMaxNesting) + " deep at '" +
                    std::string(name) + "'";
            return nullptr;
        }
        std::string file;
        Json doc;
        std::vector<PrefabUse> uses;
        if (!ReadTemplate(name, file, doc, uses, error)) return nullptr;

        loading_.emplace_back(name);
        // The destructor undoes both entries on every way out, exceptions included. Nested loads
        // finish before their caller, so the last name is this one's.
        struct Pop {
            PrefabLibrary& lib;
            std::string key;
            ~Pop() {
                lib.loading_.pop_back();
                lib.inProgress_.erase(key);
            }
        } pop{*this, key};

        if (!LoadUses(uses, true, file, error)) return nullptr;
        ObjectBuilder builder(file, DormantScene(), ObjectBuilder::Mode::Template);
        GameObject* root = builder.Make(doc, nullptr, "");
        // Published before the references are loaded: if A refers to B and B back to A, loading B
        // finds A's root here instead of being refused as a cycle.
        if (root) inProgress_[key] = root;
        std::string refError;
        bool ok = root && builder.Ok() && LoadUses(uses, false, file, refError);
        if (ok) {
            builder.ApplyFields();
            ok = builder.Ok();
        }
        if (ok) {
            cache_[key] = root;
            counts_[{root->Id().index, root->Id().generation}] = CountTree(*root);
            return root;
        }
        // refError is filled only by a failed reference; the last text covers a null root with no
        // builder error.
        error = !refError.empty() ? refError
                : !builder.Ok()   ? builder.ErrorText()
                                  : file + ": the template could not be made";
        Discard(root);
        return nullptr;
    } catch (const std::exception& e) {
        error = "prefab '" + std::string(name) + "': " + e.what();
        return nullptr;
    }
}

bool PrefabLibrary::ReadTemplate(std::string_view name, std::string& file, Json& doc,
                                 std::vector<PrefabUse>& uses, std::string& error) {
    file = Resources::FilePath("prefabs", name, ".json", error);
    if (file.empty()) return false;
    std::string text;
    if (!ReadTextFile(file, text, error)) return false;
    if (!ParseJsonText(text, file, doc, error)) return false;
    ComponentRegistry::Instance().PrepareSchemas();
    DocumentValidator check(file);
    if (!check.CheckTemplate(doc)) {
        error = check.ErrorText();
        return false;
    }
    // Filled only after the check passes, so on failure `uses` is left as the caller gave it.
    uses = check.Prefabs();
    return true;
}

bool PrefabLibrary::UsesOf(std::string_view name, std::vector<PrefabUse>& uses,
                           std::string& error) const {
    try {
        std::string file;
        Json doc;
        // ReadTemplate is static and touches neither the cache nor the loading chain, so asking
        // leaves the library's own state unchanged.
        return ReadTemplate(name, file, doc, uses, error);
    } catch (const std::exception& e) {
        error = "prefab '" + std::string(name) + "': " + e.what();
        return false;
    }
}

}  // namespace engine
