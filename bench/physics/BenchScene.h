#pragma once
// The benchmark world: a crowd of units under one root on a layer that
// ignores itself, and trigger volumes along a road (gates, coins, turning
// hazards). Shared by our benchmarks and the peer comparison.
#include <random>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace physics_bench {

using namespace engine;

constexpr int kUnitLayer = 3;
constexpr int kVolumes = 300;

// A crowd of units under one root, and road volumes: gates, coins, hazards.
struct Scene {
    Runtime rt;
    PhysicsWorld& world = PhysicsWorld::Install(rt);
    GameObject* crowd = nullptr;
    std::vector<GameObject*> units;
    std::vector<GameObject*> volumes;

    explicit Scene(int unitCount) {
        Physics::IgnoreLayerCollision(kUnitLayer, kUnitLayer);
        std::mt19937 rng(12345);
        auto u = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
        crowd = GameObject::Create("Crowd");
        // About 20 units per square metre, the density of a packed crowd.
        const float depth = unitCount / (20.0f * 10.0f);
        for (int i = 0; i < unitCount; ++i) {
            GameObject* go = GameObject::Create("Unit", &crowd->GetTransform());
            go->SetLayer(kUnitLayer);
            go->GetTransform().SetLocalPosition({u(-5, 5), 0.5f, u(0, depth)});
            go->AddComponent<BoxCollider>()->size = {0.4f, 1.0f, 0.4f};
            units.push_back(go);
        }
        for (int v = 0; v < kVolumes; ++v) {
            GameObject* go = GameObject::Create("Volume");
            Transform& t = go->GetTransform();
            t.SetPosition({u(-5, 5), 0.5f, u(-20, 600)});
            auto* box = go->AddComponent<BoxCollider>();
            box->isTrigger = true;
            int kind = v % 3;
            if (kind == 0) box->size = {10, 2, 0.5f};       // gate across the road
            if (kind == 1) box->size = {0.8f, 0.8f, 0.8f};  // coin
            if (kind == 2) {                                // turning hazard
                box->size = {3, 1, 0.6f};
                t.SetEulerAngles({0, u(0, 180), 0});
            }
            volumes.push_back(go);
        }
        world.Step();
        world.Step();
    }
};

// World bounds of a collider, as the world computes them.
inline Aabb BoundsOf(GameObject* go) {
    auto* c = go->GetComponent<BoxCollider>();
    return OrientedBox::FromMatrix(go->GetTransform().LocalToWorld(), c->center, c->size).Bounds();
}

}  // namespace physics_bench
