#pragma once
// Base of every behaviour attached to a GameObject. Override only the
// callbacks you use: the runtime records which ones a class overrides, so a
// component without Update costs nothing per frame.
#include <cstdint>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class FieldVisitor;
void Destroy(Object* object);

namespace callbacks {
enum : uint16_t {
    Awake = 1 << 0,
    OnEnable = 1 << 1,
    OnDisable = 1 << 2,
    Start = 1 << 3,
    Update = 1 << 4,
    LateUpdate = 1 << 5,
    FixedUpdate = 1 << 6,
    OnDestroy = 1 << 7,
    Trigger = 1 << 8,
    Pause = 1 << 9,
};
}

class Component : public Object {
public:
    ~Component() override;

    GameObject& GetGameObject() const { return *gameObject_; }
    Transform& GetTransform() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, and its object is active in the hierarchy of a live scene.
    bool IsActiveAndEnabled() const { return live_; }

    template <class T>
    T* GetComponent() const;

    // Routines belong to this component and stop with it.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Lifecycle, called by the runtime.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    // `other` is the trigger shape touched; core does not know shape kinds.
    virtual void OnTriggerEnter(Component& other) {}
    virtual void OnTriggerExit(Component& other) {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnDestroy() {}

    // The serialised fields, listed once for scene files, copies and dumps.
    virtual void Fields(FieldVisitor& visitor) {}
    // The registered class name ("" for classes that are never serialised).
    virtual const char* TypeName() const { return ""; }

    uint16_t CallbackMask() const { return callbacks_; }
    int ExecutionOrder() const { return order_; }
    uint64_t Sequence() const { return sequence_; }

    // Which callbacks T overrides, known at compile time.
    template <class T>
    static constexpr uint16_t MaskOf();
    template <class T>
    static constexpr int OrderOf() {
        if constexpr (requires { T::kExecutionOrder; })
            return T::kExecutionOrder;
        else
            return 0;
    }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Runtime;
    friend void Destroy(Object*);

    GameObject* gameObject_ = nullptr;
    uint16_t callbacks_ = 0;
    int order_ = 0;
    uint64_t sequence_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable has run and OnDisable has not
    bool destroyPending_ = false;
    int32_t listSlot_[3] = {-1, -1, -1};  // positions in the Update/LateUpdate/FixedUpdate lists
};

template <class T>
constexpr uint16_t Component::MaskOf() {
    uint16_t m = 0;
    using B = Component;
    if constexpr (!std::is_same_v<decltype(&T::Awake), void (B::*)()>) m |= callbacks::Awake;
    if constexpr (!std::is_same_v<decltype(&T::OnEnable), void (B::*)()>) m |= callbacks::OnEnable;
    if constexpr (!std::is_same_v<decltype(&T::OnDisable), void (B::*)()>)
        m |= callbacks::OnDisable;
    if constexpr (!std::is_same_v<decltype(&T::Start), void (B::*)()>) m |= callbacks::Start;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (B::*)()>) m |= callbacks::Update;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (B::*)()>)
        m |= callbacks::LateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (B::*)()>)
        m |= callbacks::FixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnDestroy), void (B::*)()>)
        m |= callbacks::OnDestroy;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (B::*)(Component&)> ||
                  !std::is_same_v<decltype(&T::OnTriggerExit), void (B::*)(Component&)>)
        m |= callbacks::Trigger;
    if constexpr (!std::is_same_v<decltype(&T::OnApplicationPause), void (B::*)(bool)>)
        m |= callbacks::Pause;
    return m;
}

}  // namespace engine
