// Peer comparison: Bullet's dynamic-tree broad phase fed the same boxes.
// Units are filtered from each other by collision groups, the closest Bullet
// has to a self-ignoring layer. This measures the broad phase only (pairs
// of overlapping bounds, no box test and no enter/exit), so it flatters the peer.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "BenchScene.h"

namespace {

using namespace engine;
using physics_bench::Scene;

// Bullet keeps a pair only when each side's group is in the other's mask. Unit against unit gives
// 2 & 1 = 0, so it is dropped; unit against volume gives 2 & 3 and 1 & 1, so it is kept. Volumes
// have both bits in their mask and also pair with each other.
constexpr short kUnitGroup = 2;
constexpr short kVolumeGroup = 1;

btVector3 Bt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}

// `dispatcher` holds a pointer to `config`, so `config` must stay declared first: built before it,
// destroyed after it.
struct BulletPeer {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::vector<btBroadphaseProxy*> units;
    std::vector<Aabb> unitBounds;

    explicit BulletPeer(const Scene& scene) {
        int id = 0;
        for (GameObject* go : scene.volumes) {
            Aabb b = physics_bench::BoundsOf(go);
            broadphase.createProxy(Bt(b.min), Bt(b.max), 0, reinterpret_cast<void*>(intptr_t(++id)),
                                   kVolumeGroup, kVolumeGroup | kUnitGroup, &dispatcher);
        }
        for (GameObject* go : scene.units) {
            Aabb b = physics_bench::BoundsOf(go);
            unitBounds.push_back(b);
            units.push_back(broadphase.createProxy(Bt(b.min), Bt(b.max), 0,
                                                   reinterpret_cast<void*>(intptr_t(++id)),
                                                   kUnitGroup, kVolumeGroup, &dispatcher));
        }
        // The first pass over the new proxies runs here, outside the timed loops.
        broadphase.calculateOverlappingPairs(&dispatcher);
    }
    // `dz` is the offset from the starting bounds, not from the last call, so repeated moves
    // gather no rounding error. Volumes stay put.
    void Move(float dz) {
        for (size_t i = 0; i < units.size(); ++i) {
            Vector3 d(0, 0, dz);
            broadphase.setAabb(units[i], Bt(unitBounds[i].min + d), Bt(unitBounds[i].max + d),
                               &dispatcher);
        }
    }
    int Pairs() { return broadphase.getOverlappingPairCache()->getNumOverlappingPairs(); }
};

void ReportPeer(benchmark::State& state, int n) {
    // Inverted rate, so time per unit per iteration: 1000 units over 10 iterations in 0.02 s give
    // 2 us.
    state.counters["per_unit"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BulletDbvtStill(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n);
    BulletPeer peer(scene);
    for (auto _ : state) {
        // A zero offset still sends every unit through setAabb, so the per-unit update call is
        // part of the cost.
        peer.Move(0);
        peer.broadphase.calculateOverlappingPairs(&peer.dispatcher);
    }
    ReportPeer(state, n);
    state.counters["pairs"] = peer.Pairs();
}
BENCHMARK(BM_BulletDbvtStill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BulletDbvtCrowdAdvances(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n);
    BulletPeer peer(scene);
    float z = 0;
    for (auto _ : state) {
        // About 2,800 steps of 0.2 make one pass, then the crowd jumps back to the start.
        z = z > 560 ? 0 : z + 0.2f;
        peer.Move(z);
        peer.broadphase.calculateOverlappingPairs(&peer.dispatcher);
    }
    ReportPeer(state, n);
}
BENCHMARK(BM_BulletDbvtCrowdAdvances)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
