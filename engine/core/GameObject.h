#pragma once
// A named node of a scene: tag, physics layer, active flag, one Transform and
// its components. Made through Scene or GameObject::Create, never with new.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
void DontDestroyOnLoad(GameObject* object);

class GameObject final : public Object {
public:
    // A new active object in the active scene, optionally under a parent.
    static GameObject* Create(std::string name = "", Transform* parent = nullptr);
    // The first active object with that name in the loaded scenes.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);

    ~GameObject() override;

    Transform& GetTransform() { return *transform_; }
    const Transform& GetTransform() const { return *transform_; }
    Scene* GetScene() const { return scene_; }

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Hidden objects are not saved with a scene nor found by name.
    bool Hidden() const { return hidden_; }
    void SetHidden(bool hidden) { hidden_ = hidden; }
    bool DestroyPending() const { return destroyPending_; }

    template <class T>
    T* AddComponent();
    // Takes a component made elsewhere (the component registry uses this).
    Component* AddComponent(std::unique_ptr<Component> component, uint16_t mask, int order);

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Its storage comes from the object memory, as the components themselves.
    using ComponentList =
        std::vector<std::unique_ptr<Component>, ObjectMemoryAllocator<std::unique_ptr<Component>>>;
    const ComponentList& Components() const { return components_; }
    // The object memory one object with room for `components` components (its
    // Transform counted) takes besides its other components: the object, its
    // Transform, its component list. Appended to `out` in bytes, for
    // ReserveObjectMemory.
    static void AppendMemoryBlocks(size_t components, std::vector<size_t>& out);
    // Every callback any of its components ever had (never narrowed): a bit
    // clear here means no component needs asking.
    uint16_t CallbacksEver() const { return callbacksEver_; }

    void SendApplicationPause(bool paused);

private:
    friend class Scene;
    friend class Runtime;
    friend class Transform;
    friend class Component;
    friend void Destroy(Object*);
    friend void DontDestroyOnLoad(GameObject*);
    GameObject(std::string name, Scene* scene, size_t componentCapacity);

    void RefreshActive(bool parentActive);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool hidden_ = false;
    bool destroyPending_ = false;
    bool destroyCounted_ = false;  // in Runtime::PendingObjectDestroys
    size_t runtimeSlot_ = 0;
    uint16_t callbacksEver_ = 0;
    ComponentList components_;
};

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    auto c = std::make_unique<T>();
    T* raw = c.get();
    AddComponent(std::move(c), Component::MaskOf<T>(), Component::OrderOf<T>());
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (!c->destroyPending_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->Children())
        if (auto* t = child->GetGameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (!c->destroyPending_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* child : transform_->Children())
        child->GetGameObject().GetComponentsInChildren(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const Transform* t = transform_; t; t = t->Parent()) {
        const GameObject& go = t->GetGameObject();
        if (!includeInactive && !go.activeInHierarchy_) continue;
        if (auto* c = go.GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

// Destruction happens at the end of the frame; until then the object still
// counts (as a child, in searches). Works on GameObjects and components.
void Destroy(Object* object);
// Destroys at once. For tools and tests; never from inside a callback walk.
void DestroyImmediate(Object* object);
// Keeps the object's root alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

}  // namespace engine
