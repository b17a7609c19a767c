// A warm world must not touch the heap per step, even with everything moving.
#include "PhysicsFixture.h"
#include "tests/common/CountingNew.h"

using counting_new::g_allocations;

namespace physics_test {
namespace {

TEST_F(PhysicsFixture, WarmStepsDoNotAllocate) {
    Physics::IgnoreLayerCollision(3, 3);
    std::vector<GameObject*> units;
    for (int i = 0; i < 500; ++i)
        units.push_back(Box(
            "U", {.position = {float(i % 20), 0, float(i / 20)}, .trigger = false, .layer = 3}));
    for (int v = 0; v < 30; ++v) Box("V", {.position = {float(v % 5) * 4, 0, float(v) * 2}});
    log.reserve(100000);
    auto move = [&](float t) {
        for (size_t i = 0; i < units.size(); ++i)
            units[i]->GetTransform().SetPosition({float(i % 20), 0, float(i / 20) + t});
    };
    // Warm up over the whole path, twice (the jump back to the start is a
    // step of its own), so every buffer reaches its size.
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < 80; ++s) {
            move(s * 0.5f);
            world.Step();
        }
    long before = g_allocations.load();
    size_t events = log.size();
    for (int s = 0; s < 80; ++s) {
        move(s * 0.5f);
        world.Step();
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_GT(log.size(), events) << "the steps measured must have sent callbacks";
}

// Destruction never needs memory: a program out of memory can still take its
// objects down (an allocation there would throw from a destructor and abort).
TEST_F(PhysicsFixture, DestroyingObjectsDoesNotAllocate) {
    std::vector<GameObject*> roots;
    for (int i = 0; i < 300; ++i) {
        GameObject* root = Box("R", {.position = {float(i), 0, 0}});
        for (int c = 0; c < 3; ++c)
            Box("C", {.position = {float(i), 1, float(c)}}, &root->GetTransform());
        roots.push_back(root);
    }
    world.Step();
    const long before = g_allocations.load();
    for (GameObject* root : roots) DestroyImmediate(root);
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(world.ColliderCount(), 0u);
}

}  // namespace
}  // namespace physics_test
