#include "engine/render/ParticleBursts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/DrawList.h"

namespace engine {

ParticleBursts& ParticleBursts::Default() {
    static ParticleBursts pool;
    return pool;
}

ParticleBursts::ParticleBursts() : sparks_(kCapacity) {}

float ParticleBursts::Next() {
    // xorshift32: cheap, and independent of engine::Random.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleBursts::Burst(const BurstPreset& p, Vector3 at, Color color, int count,
                           Vector3 carry) {
    if (!(count > 0) || !(p.life > 0)) return;
    count = std::min(count, kCapacity);
    const double now = Runtime::Exists() ? Time::Now() : 0.0;
    const float up = math::Clamp01(p.upward);
    for (int i = 0; i < count; ++i) {
        Spark& s = sparks_[static_cast<size_t>(head_)];
        head_ = (head_ + 1) % kCapacity;
        // Even angles with a jitter, so small bursts still look round.
        float a =
            (static_cast<float>(i) + p.spread * Next()) * (6.2831853f / static_cast<float>(count));
        float lift = math::Clamp01(up + p.spread * (Next() - 0.5f));
        float speed = p.speed * (1.0f - p.spread * 0.5f + p.spread * Next());
        float flat = std::sqrt(std::max(0.0f, 1.0f - lift * lift));
        s.from = at;
        s.velocity = Vector3(std::cos(a) * flat, lift, std::sin(a) * flat) * speed + carry;
        s.color = color;
        s.size = p.size * (0.75f + 0.5f * Next());
        s.life = p.life * (0.8f + 0.4f * Next());
        s.gravity = p.gravity;
        s.born = now;
    }
    ++bursts_;
}

int ParticleBursts::Live(double now) const {
    int n = 0;
    for (const Spark& s : sparks_) n += (s.life > 0 && now - s.born < s.life) ? 1 : 0;
    return n;
}

void ParticleBursts::Emit(BillboardBatch& batch, double now) {
    // Room for every spark the pool holds, so a burst's frame does not grow
    // the list (the pool itself is sized by the first bursts of a session).
    const size_t need = batch.items.size() + sparks_.size();
    if (batch.items.capacity() < need)
        batch.items.reserve(std::max(need, 2 * batch.items.capacity()));
    for (Spark& s : sparks_) {
        if (!(s.life > 0)) continue;
        float age = static_cast<float>(now - s.born);
        if (age < 0 || age >= s.life) {
            s.life = -1;  // also drops sparks of an earlier runtime, whose clock ran further
            continue;
        }
        float t = age / s.life;
        BillboardInstance b;
        b.center = s.from + s.velocity * age + Vector3(0, -0.5f * s.gravity * age * age, 0);
        float r = s.size * (1.0f - 0.5f * t);
        b.offsetMin = {-r, -r};
        b.offsetMax = {r, r};
        b.uv = {0, 0, 1, 1};
        b.color = s.color;
        b.color.a *= 1.0f - t * t;
        batch.items.push_back(b);
    }
}

void ParticleBursts::Clear() {
    for (Spark& s : sparks_) s.life = -1;
    head_ = 0;
}

}  // namespace engine
