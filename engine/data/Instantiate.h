#pragma once
// Deep copies of object trees: templates from Resources::Load or live objects.
//
// A copy keeps: names, tags, layers, active flags, hidden flags, local
// position/rotation/scale (exactly), every component with its enabled flag
// and every listed field. References to objects inside the copied tree point
// at their copies; references to anything outside are kept as they are.
// A copy drops: whatever a component holds outside its field list (it gets
// its constructor's value), routines, children already marked for
// destruction, and components of classes that are not registered (logged as
// an error). The copy is made in one Runtime batch: no Awake runs
// until the whole tree and its fields are in place.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class Scene;

// The most objects one copy, one template or one scene file may make. Far
// above what the game builds (a few thousand for its largest scene), low
// enough that a template holding copies of copies fails with a message
// instead of exhausting memory.
inline constexpr size_t kMaxObjectsPerBuild = 50000;

// Under `parent` (keeping the original's local values) or as a root of the
// active scene. Null, with an error line, when the tree holds more than
// kMaxObjectsPerBuild objects: nothing is copied then.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
// Placed at a world position and rotation.
GameObject* Instantiate(const GameObject& original, const Vector3& position,
                        const Quaternion& rotation, Transform* parent = nullptr);
// Into a given scene (the loaders build scenes and templates this way).
GameObject* InstantiateInScene(const GameObject& original, Scene& scene, Transform* parent);

// `count` copies under `parent` (or as roots), made and woken one after
// another exactly as `count` calls of Instantiate would be: each copy's Awake
// and OnEnable run before the next copy exists. The difference is the cost:
// the tree, its classes and its fields are read once, before the first copy,
// and the parent's child list grows once. So a copy's callback that edits the
// original reaches none of the later copies of the same call. Stops early if
// a callback destroys the original or the parent outright. Returns how many
// were made (0 for a tree over kMaxObjectsPerBuild, logged); their roots are
// appended to `made` when given.
size_t InstantiateMany(const GameObject& original, Transform* parent, size_t count,
                       std::vector<GameObject*>* made = nullptr);

// Room for `count` more copies of `original` under `parent`, made now so
// that the frame which makes them (InstantiateMany) grows no list: the
// parent's child list, the runtime's object table, the table behind Ref and
// the object memory for each copy's objects and components. Makes nothing
// and wakes nothing.
void ReserveCopies(const GameObject& original, Transform* parent, size_t count);

// Copies the object holding `original` and returns the copy's matching component.
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T& original,
                                                        Transform* parent = nullptr);

namespace detail {
Component* InstantiateComponent(const Component& original, Transform* parent);
}

template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T& original, Transform* parent) {
    return static_cast<T*>(detail::InstantiateComponent(original, parent));
}

}  // namespace engine
