#pragma once
// Base of the trigger shapes. A collider takes part in the physics world
// while it is enabled on an active object: it joins in OnEnable and leaves in
// OnDisable, so disabling, deactivating or destroying it ends its contacts
// without an exit callback.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;

class Collider : public Component {
public:
    ~Collider() override;

    // Trigger events need at least one trigger in the pair; two solid
    // colliders touching report nothing (there are no collision callbacks).
    bool isTrigger = false;

    void OnEnable() final;
    void OnDisable() final;

    // In the world right now (enabled, on an active object).
    bool Registered() const { return world_ != nullptr; }

    // The box in the transform's local space.
    virtual void Shape(Vector3& center, Vector3& size) const = 0;

protected:
    Collider() = default;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t serial_ = 0;  // registration number; a new one on every enable
};

}  // namespace engine
