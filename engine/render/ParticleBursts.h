#pragma once
// Short bursts of round sparks (a gate taken, a unit lost, a coin picked up):
// one fixed pool for the whole process, filled as a ring, so a burst never
// allocates and the oldest sparks give way when the pool is full. Sparks move
// on their own (start, velocity, gravity) and are drawn with the particle
// batch, so any number of bursts costs no extra draw call. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct BillboardBatch;

// How a burst looks; the colour and the count are given per burst.
struct BurstPreset {
    float speed = 4.0f;    // initial speed, world units per second
    float upward = 0.6f;   // 0 flat ring .. 1 straight up
    float spread = 0.4f;   // random share of the speed and direction
    float gravity = 9.8f;  // downward pull
    float size = 0.22f;    // radius at birth; shrinks to half
    float life = 0.7f;     // seconds
};

class ParticleBursts {
public:
    static constexpr int kCapacity = 4096;

    static ParticleBursts& Default();

    // `carry` moves the whole burst (a burst on the sliding road slides with it).
    void Burst(const BurstPreset& preset, Vector3 at, Color color, int count,
               Vector3 carry = {0, 0, 0});
    // Live sparks at that game time (scaled: a paused game holds its sparks).
    int Live(double now) const;
    // Appends the live sparks as camera-facing dots.
    void Emit(BillboardBatch& batch, double now);
    void Clear();

    // For tests: where the pool's storage is (it never moves).
    const void* Storage() const { return sparks_.data(); }
    int Bursts() const { return bursts_; }

private:
    ParticleBursts();

    struct Spark {
        Vector3 from, velocity;
        Color color;
        float size = 0, life = -1, gravity = 0;
        double born = 0;
    };
    float Next();  // 0..1 from the pool's own generator, so bursts never move the game's draws

    std::vector<Spark> sparks_;
    int head_ = 0;
    int bursts_ = 0;
    uint32_t seed_ = 0x9E3779B9u;
};

}  // namespace engine
