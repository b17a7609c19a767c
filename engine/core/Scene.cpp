/*
 * Creates objects in a scene, links each under its parent or among the roots, and searches that
 * hierarchy by name.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace engine {

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
    return CreateObject(std::move(name), parent, 1);
}

GameObject* Scene::CreateObject(std::string name, Transform* parent, size_t components) {
    GameObject* go = runtime_->Adopt(
        std::unique_ptr<GameObject>(new GameObject(std::move(name), this, components)));
    if (parent && parent->GetGameObject().GetScene() == this) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
        ++parent->childrenVersion_;
    } else {
        AddRoot(go);
    }
    // In a batch the object is linked but only queued, so its active state is not refreshed here.
    if (runtime_->InBatch()) {
        runtime_->batchObjects_.push_back(go);
    } else {
        go->RefreshActive(parent ? parent->GetGameObject().ActiveInHierarchy() : true);
    }
    return go;
}

// Walks depth first with an explicit stack. Pushing in reverse keeps hierarchy order: roots A and
// B, with C under A, are tried as A, C, B. An inactive object drops out with its whole subtree,
// while the children of a hidden one are still searched.
GameObject* Scene::Find(std::string_view name, bool includeInactive) const {
    std::vector<Transform*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        stack.push_back(&(*it)->GetTransform());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject& go = t->GetGameObject();
        if (!includeInactive && !go.ActiveInHierarchy()) continue;
        if (!go.Hidden() && go.Name() == name) return &go;
        auto& ch = t->Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

void Scene::RemoveRoot(GameObject* go) {
    auto it = std::find(roots_.begin(), roots_.end(), go);
    if (it != roots_.end()) roots_.erase(it);
}

}  // namespace engine
