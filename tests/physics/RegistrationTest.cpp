// BoxCollider made by class name, as scene files do, behaves like one added in code.
#include "PhysicsFixture.h"
#include "engine/data/ComponentRegistry.h"

namespace physics_test {
namespace {

TEST_F(PhysicsFixture, BoxColliderMadeByNameTakesPart) {
    GameObject* a = Box("A");
    GameObject* b = GameObject::Create("B");
    b->AddComponent<TriggerLog>()->log = &log;
    Component* made = AddComponentByName(*b, "BoxCollider");
    ASSERT_NE(dynamic_cast<BoxCollider*>(made), nullptr);
    EXPECT_STREQ(made->TypeName(), "BoxCollider");
    world.Step();
    EXPECT_EQ(Take(), (Events{"A+B", "B+A"})) << "registered in OnEnable like any collider";
    (void)a;
}

}  // namespace
}  // namespace physics_test
