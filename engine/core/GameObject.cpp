/*
 * Builds objects, searches for them, and keeps the active state of a tree in step with the
 * callbacks its components receive. SetActive and re-parenting lead to RefreshActive, which walks
 * the components and then the children; each component goes through ActivateComponent or
 * DeactivateComponent, which also keep the Runtime's registration in line with live_. Callbacks
 * run in the middle of these walks and may change the same state, so flags are set before a call
 * and checked again after it.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(std::string name, Scene* scene, size_t componentCapacity)
    : Object(std::move(name)), scene_(scene) {
    // At least one slot, for the Transform added below. AppendMemoryBlocks uses the same minimum,
    // so the two must change together.
    components_.reserve(std::max<size_t>(componentCapacity, 1));
    auto t = std::unique_ptr<Transform>(new Transform());
    transform_ = t.get();
    t->gameObject_ = this;
    t->sequence_ = 0;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::AppendMemoryBlocks(size_t components, std::vector<size_t>& out) {
    out.push_back(sizeof(GameObject));
    out.push_back(sizeof(Transform));
    out.push_back(std::max<size_t>(components, 1) * sizeof(std::unique_ptr<Component>));
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    Runtime& rt = Runtime::Current();
    // A parent decides the scene, and it must belong to one, since its scene pointer is
    // dereferenced.
    Scene& scene = parent ? *parent->GetGameObject().GetScene() : rt.TargetScene();
    return scene.CreateObject(std::move(name), parent);
}

static GameObject* FindIn(Transform& t, std::string_view name, std::string_view tag) {
    GameObject& go = t.GetGameObject();
    // An inactive object ends the search for its whole subtree, while a hidden one is only passed
    // over and its children are still searched.
    if (!go.ActiveInHierarchy() || go.DestroyPending()) return nullptr;
    if (!go.Hidden() && (name.empty() || go.Name() == name) && (tag.empty() || go.Tag() == tag))
        return &go;
    for (Transform* c : t.Children())
        if (GameObject* f = FindIn(*c, name, tag)) return f;
    return nullptr;
}

GameObject* GameObject::Find(std::string_view name) {
    for (auto& s : Runtime::Current().Scenes().Scenes()) {
        if (s->Dormant()) continue;
        for (GameObject* root : s->Roots())
            if (GameObject* f = FindIn(root->GetTransform(), name, {})) return f;
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (auto& s : Runtime::Current().Scenes().Scenes()) {
        if (s->Dormant()) continue;
        for (GameObject* root : s->Roots())
            if (GameObject* f = FindIn(root->GetTransform(), {}, tag)) return f;
    }
    return nullptr;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component, uint16_t mask,
                                    int order) {
    Runtime& rt = Runtime::Current();
    Component* c = component.get();
    c->gameObject_ = this;
    c->callbacks_ = mask;
    callbacksEver_ |= mask;
    c->order_ = order;
    c->sequence_ = rt.nextSequence_++;
    components_.push_back(std::move(component));
    // Awake and OnEnable can therefore run before AddComponent returns.
    if (activeInHierarchy_ && !rt.InBatch()) ActivateComponent(*c);
    return c;
}

void GameObject::ActivateComponent(Component& c) {
    if (!activeInHierarchy_ || c.destroyPending_) return;
    Runtime& rt = Runtime::Current();
    if (!c.awoken_) {
        // Set before the call, so that an Awake which toggles its own enabled flag and lands here
        // again does not run twice.
        c.awoken_ = true;
        if (c.callbacks_ & callbacks::Awake) c.Awake();
        // Awake may have deactivated the object or destroyed the component.
        if (!activeInHierarchy_ || c.destroyPending_) return;
    }
    // Awake has run even for a disabled component. The live_ test stops a second OnEnable when
    // Awake already brought the component live through SetEnabled.
    if (!c.enabled_ || c.live_) return;
    c.live_ = true;
    rt.Register(c);
    if (c.callbacks_ & callbacks::OnEnable) c.OnEnable();
}

void GameObject::DeactivateComponent(Component& c) {
    if (!c.live_) return;
    // Cleared before OnDisable, so StartRoutine called from there returns an empty handle and
    // leaves no routine behind.
    c.live_ = false;
    Runtime& rt = Runtime::Current();
    rt.Unregister(c);
    rt.Routines().StopAllOf(c.Id());
    if (c.callbacks_ & callbacks::OnDisable) c.OnDisable();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_->Parent();
    // A root has no parent to hold it back, so it counts as having an active one.
    RefreshActive(p ? p->GetGameObject().activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
    Runtime& rt = Runtime::Current();
    bool want = activeSelf_ && parentActive && scene_ && !scene_->Dormant() && !rt.InBatch();
    if (rt.InBatch()) return;  // woken together at the end of the batch
    if (want == activeInHierarchy_) {
        // Children may still differ (a child just re-parented under us).
        for (size_t i = 0; i < transform_->children_.size(); ++i) {
            GameObject& child = transform_->children_[i]->GetGameObject();
            bool childWant = child.activeSelf_ && want && !child.scene_->Dormant();
            if (childWant != child.activeInHierarchy_) child.RefreshActive(want);
        }
        return;
    }
    activeInHierarchy_ = want;
    // Index loops: callbacks may add components or children.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (want)
            ActivateComponent(c);
        else
            DeactivateComponent(c);
        // The nested call has already applied the newer state, so going on would spread an
        // outdated one to the remaining components and children.
        if (activeInHierarchy_ != want) return;  // a callback flipped us again
    }
    for (size_t i = 0; i < transform_->children_.size(); ++i)
        transform_->children_[i]->GetGameObject().RefreshActive(want);
}

void GameObject::SendApplicationPause(bool paused) {
    // The size is read again on each pass, so a pause callback may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.live_ && (c.callbacks_ & callbacks::Pause)) c.OnApplicationPause(paused);
    }
}

}  // namespace engine
