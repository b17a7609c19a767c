#pragma once
// A box trigger volume: `center` and `size` in the transform's local space,
// so the world box follows the object's position, rotation and scale.
#include "engine/core/FieldVisitor.h"
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(&center, &size) {}

    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};  // negative sides are mirrored (logged once)

    void Fields(FieldVisitor& v) override {
        v.Field("center", center);
        v.Field("size", size);
        v.Field("isTrigger", isTrigger);
    }
    const char* TypeName() const override { return "BoxCollider"; }
};

}  // namespace engine
