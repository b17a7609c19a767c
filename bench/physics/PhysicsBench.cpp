// Trigger step cost per crowd unit: units on a layer that ignores itself
// (layer 3, as in the game) against 300 trigger volumes along a road.
// "per_unit" is wall time per unit per step; "allocs" is heap allocations
// per step (counted by a replaced operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "BenchScene.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace engine;
using physics_bench::Scene;

void Report(benchmark::State& state, int units, long allocations) {
    state.counters["per_unit"] = benchmark::Counter(
        double(units), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = double(allocations) / double(state.iterations());
}

void BM_TriggerStep(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n);
    long before = g_allocations.load();
    for (auto _ : state) scene.world.Step();
    Report(state, n, g_allocations.load() - before);
    state.counters["contacts"] = double(scene.world.ContactCount());
}
BENCHMARK(BM_TriggerStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The crowd advances along the road: one root move changes every unit's world box.
void BM_TriggerStepCrowdAdvances(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n);
    float z = 0;
    for (int warm = 0; warm < 3000; ++warm) {  // a full pass down the road sizes every buffer
        z = z > 560 ? 0 : z + 0.2f;
        scene.crowd->GetTransform().SetPosition({0, 0, z});
        scene.world.Step();
    }
    long before = g_allocations.load();
    const uint32_t swept = scene.world.SweptSteps();
    for (auto _ : state) {
        z = z > 560 ? 0 : z + 0.2f;
        scene.crowd->GetTransform().SetPosition({0, 0, z});
        scene.world.Step();
    }
    Report(state, n, g_allocations.load() - before);
    // The share of steps the sweeps alone brought up to date (no search).
    state.counters["swept"] = double(scene.world.SweptSteps() - swept) / double(state.iterations());
}
BENCHMARK(BM_TriggerStepCrowdAdvances)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Every unit steers on its own (SetLocalPosition each), as the formation settles.
void BM_TriggerStepUnitsSteer(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n);
    std::vector<Vector3> base;
    for (GameObject* go : scene.units) base.push_back(go->GetTransform().LocalPosition());
    int frame = 0;
    auto steer = [&] {
        float dx = 0.01f * float(frame++ % 50);
        for (size_t i = 0; i < scene.units.size(); ++i)
            scene.units[i]->GetTransform().SetLocalPosition(base[i] + Vector3(dx, 0, 0));
    };
    for (int warm = 0; warm < 100; ++warm) {
        steer();
        scene.world.Step();
    }
    long before = g_allocations.load();
    for (auto _ : state) {
        steer();
        scene.world.Step();
    }
    Report(state, n, g_allocations.load() - before);
}
BENCHMARK(BM_TriggerStepUnitsSteer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The steering alone, to subtract from the one above.
void BM_UnitsSteerOnly(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n);
    std::vector<Vector3> base;
    for (GameObject* go : scene.units) base.push_back(go->GetTransform().LocalPosition());
    int frame = 0;
    for (auto _ : state) {
        float dx = 0.01f * float(frame++ % 50);
        for (size_t i = 0; i < scene.units.size(); ++i)
            scene.units[i]->GetTransform().SetLocalPosition(base[i] + Vector3(dx, 0, 0));
    }
    Report(state, n, 0);
}
BENCHMARK(BM_UnitsSteerOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Brute force over the same world boxes: every unit against every volume
// (bounds first, then the box test). Already skips unit pairs, so it is the
// kindest brute force there is.
void BM_BruteForceUnitsTimesVolumes(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n);
    auto boxOf = [](GameObject* go) {
        auto* c = go->GetComponent<BoxCollider>();
        return OrientedBox::FromMatrix(go->GetTransform().LocalToWorld(), c->center, c->size);
    };
    std::vector<OrientedBox> units, volumes;
    std::vector<Aabb> unitBounds, volumeBounds;
    for (GameObject* go : scene.units) units.push_back(boxOf(go));
    for (GameObject* go : scene.volumes) volumes.push_back(boxOf(go));
    for (auto& b : units) unitBounds.push_back(b.Bounds());
    for (auto& b : volumes) volumeBounds.push_back(b.Bounds());
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (size_t i = 0; i < units.size(); ++i)
            for (size_t j = 0; j < volumes.size(); ++j)
                if (unitBounds[i].Overlaps(volumeBounds[j]) && Overlaps(units[i], volumes[j]))
                    ++found;
        benchmark::DoNotOptimize(found);
    }
    Report(state, n, 0);
    state.counters["contacts"] = double(found);
}
BENCHMARK(BM_BruteForceUnitsTimesVolumes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The world's own reference: all pairs of colliders, boxes rebuilt from scratch.
void BM_BruteForceAllPairs(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n);
    std::vector<PhysicsWorld::Pair> pairs;
    for (auto _ : state) scene.world.BruteForceContacts(pairs);
    Report(state, n, 0);
    state.counters["contacts"] = double(pairs.size());
}
BENCHMARK(BM_BruteForceAllPairs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
