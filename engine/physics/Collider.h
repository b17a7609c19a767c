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

    void OnEnable() final;
    void OnDisable() final;

    // In the world right now (enabled, on an active object).
    bool Registered() const { return world_ != nullptr; }

    // The box in the transform's local space.
    const Vector3& LocalCenter() const { return *center_; }
    const Vector3& LocalSize() const { return *size_; }

protected:
    // The derived class owns the shape fields; the world reads them through
    // these pointers each step, without a virtual call.
    Collider(const Vector3* center, const Vector3* size) : center_(center), size_(size) {}

private:
    friend class PhysicsWorld;
    const Vector3* center_;
    const Vector3* size_;
    PhysicsWorld* world_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t serial_ = 0;  // registration number; a new one on every enable

public:
    // Trigger events need at least one trigger in the pair; two solid
    // colliders touching report nothing (there are no collision callbacks).
    // Declared last, next to the derived class's shape: the world reads them
    // together every step.
    bool isTrigger = false;
};

}  // namespace engine
