#include "engine/physics/Collider.h"

#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Collider::~Collider() {
    // Normally OnDisable already left; this covers teardown paths that skip it.
    if (world_) world_->Unregister(*this);
}

void Collider::OnEnable() {
    PhysicsWorld::Install(Runtime::Current()).Register(*this);
}

void Collider::OnDisable() {
    if (world_) world_->Unregister(*this);
}

}  // namespace engine
