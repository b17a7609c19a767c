#pragma once
// A loaded scene: its root objects in order. The runtime owns the objects;
// a scene only groups them. A dormant scene (templates) never runs callbacks.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Runtime;

class Scene {
public:
    const std::string& Name() const { return name_; }
    bool Dormant() const { return dormant_; }
    const std::vector<GameObject*>& Roots() const { return roots_; }

    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // The same, with room for `components` components (its Transform counted),
    // so a copy that knows its count adds them without regrowing the list.
    GameObject* CreateObject(std::string name, Transform* parent, size_t components);
    // First object by name among the roots and their descendants (hidden ones skipped).
    GameObject* Find(std::string_view name, bool includeInactive = false) const;

    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (GameObject* root : roots_)
            if (!root->DestroyPending()) root->GetComponentsInChildren(out, includeInactive);
    }

private:
    friend class Runtime;
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;
    friend void DontDestroyOnLoad(GameObject*);
    Scene(Runtime& runtime, std::string name, bool dormant)
        : runtime_(&runtime), name_(std::move(name)), dormant_(dormant) {}

    void AddRoot(GameObject* go) { roots_.push_back(go); }
    void RemoveRoot(GameObject* go);

    Runtime* runtime_;
    std::string name_;
    bool dormant_;
    std::vector<GameObject*> roots_;
};

}  // namespace engine
