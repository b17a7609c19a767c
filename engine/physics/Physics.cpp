/*
 * Forwards static layer calls to the PhysicsWorld of the current Runtime, which Install finds or
 * creates as one of its services. Without a Runtime there is nowhere to keep a world, so each call
 * logs an error and returns with no effect.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!Runtime::Exists()) {
        Log::Error("Physics::IgnoreLayerCollision: no Runtime; create an engine::Runtime first");
        return;
    }
    PhysicsWorld::Install(Runtime::Current()).IgnoreLayerCollision(a, b, ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (!Runtime::Exists()) {
        Log::Error("Physics::GetIgnoreLayerCollision: no Runtime; create an engine::Runtime first");
        return false;
    }
    // Even this query creates the world if the runtime has none yet.
    return PhysicsWorld::Install(Runtime::Current()).GetIgnoreLayerCollision(a, b);
}

void Physics::Reserve(size_t more, int layer) {
    if (!Runtime::Exists()) {
        Log::Error("Physics::Reserve: no Runtime; create an engine::Runtime first");
        return;
    }
    PhysicsWorld::Install(Runtime::Current()).Reserve(more, layer);
}

}  // namespace engine
