// Tween update cost: 10,000 running float tweens per frame, side by side with
// tweeny on the same workload; transform-position tweens; heap allocations
// per warm frame (global operator new is counted in this binary).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>  // before tweeny: GCC 12 no longer pulls it in for its headers
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <tweeny/tweeny.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenManager.h"

// ---- allocation counter -------------------------------------------------------

namespace {
std::atomic<uint64_t> g_allocations{0};
}

namespace {
void* CountedAlloc(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void CountedFree(void* p) noexcept {
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    return CountedAlloc(size);
}
void* operator new[](std::size_t size) {
    return CountedAlloc(size);
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    CountedFree(p);
}

namespace {

using engine::Ease;
using engine::LoopType;
using engine::TweenManager;

#ifndef KTWEENS
#define KTWEENS 10000
#endif
constexpr int kTweens = KTWEENS;  // -DKTWEENS=1000 to see the cost with everything in cache
constexpr float kFrame = 1.0f / 60.0f;
constexpr int32_t kFrameMs = 16;

// Both libraries: 0 -> 100 over 0.8..2.8 s with a quadratic out ease, one
// float written per tween per frame, restarted when it ends.
float Duration(int i) {
    return 0.8f + static_cast<float>(i % 200) * 0.01f;
}

// field: the tween writes the float in place, as tweeny's caller does with
// the value it returns; otherwise through a getter/setter pair (a call each).
// mixedEases: every tween's ease differs from its neighbours' (all of them in
// turn), the worst case for the loop that plays alike neighbours together.
struct OurWorkload {
    TweenManager tm;
    std::vector<float> values = std::vector<float>(kTweens, 0.0f);
    explicit OurWorkload(bool field, bool mixedEases = false) {
        constexpr int kEases = static_cast<int>(Ease::Flash) + 1;
        for (int i = 0; i < kTweens; ++i) {
            float* v = &values[i];
            (field
                 ? tm.To(v, 100.0f, Duration(i))
                 : tm.To<float>([v] { return *v; }, [v](float x) { *v = x; }, 100.0f, Duration(i)))
                .SetEase(mixedEases ? static_cast<Ease>(i % kEases) : Ease::OutQuad)
                .SetLoops(-1, LoopType::Restart);
        }
        tm.Update(kFrame, kFrame);  // start-up (reads start values) is not per-frame work
    }
    void Frame() { tm.Update(kFrame, kFrame); }
};

struct TweenyWorkload {
    std::vector<tweeny::tween<float>> tweens;
    std::vector<float> values = std::vector<float>(kTweens, 0.0f);
    TweenyWorkload() {
        tweens.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            tweens.push_back(tweeny::from(0.0f)
                                 .to(100.0f)
                                 .during(static_cast<uint32_t>(Duration(i) * 1000.0f))
                                 .via(tweeny::easing::quadraticOut));
        }
    }
    void Frame() {
        for (int i = 0; i < kTweens; ++i) {
            tweeny::tween<float>& t = tweens[i];
            if (t.progress() >= 1.0f) t.seek(0);
            values[i] = t.step(kFrameMs);
        }
    }
};

// Per-tween cost of one frame, in plain nanoseconds.
template <class F>
void TimeFrames(benchmark::State& state, F&& frame) {
    using Clock = std::chrono::steady_clock;
    double ns = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        frame();
        benchmark::ClobberMemory();
        ns += std::chrono::duration<double, std::nano>(Clock::now() - a).count();
    }
    state.counters["ns_per_tween"] = ns / (static_cast<double>(state.iterations()) * kTweens);
}

template <class W>
void RunFrames(benchmark::State& state, W& w) {
    TimeFrames(state, [&] {
        w.Frame();
        benchmark::DoNotOptimize(w.values.data());
    });
}

void BM_FloatTweens_OursField(benchmark::State& state) {
    auto w = std::make_unique<OurWorkload>(true);
    RunFrames(state, *w);
}
BENCHMARK(BM_FloatTweens_OursField)->Unit(benchmark::kMicrosecond);

void BM_FloatTweens_OursSetter(benchmark::State& state) {
    auto w = std::make_unique<OurWorkload>(false);
    RunFrames(state, *w);
}
BENCHMARK(BM_FloatTweens_OursSetter)->Unit(benchmark::kMicrosecond);

// Costlier curves on average than OutQuad, so not a match for tweeny: it shows
// what tweens whose neighbours cannot share their loop cost.
void BM_FloatTweens_OursSetterMixedEases(benchmark::State& state) {
    auto w = std::make_unique<OurWorkload>(false, true);
    RunFrames(state, *w);
}
BENCHMARK(BM_FloatTweens_OursSetterMixedEases)->Unit(benchmark::kMicrosecond);

void BM_FloatTweens_Tweeny(benchmark::State& state) {
    auto w = std::make_unique<TweenyWorkload>();
    RunFrames(state, *w);
}
BENCHMARK(BM_FloatTweens_Tweeny)->Unit(benchmark::kMicrosecond);

// The workloads timed in alternating blocks of frames in one run, so clock
// and machine load are shared; a block is long enough for each to have its
// own data in cache, as a game frame would. Reports each cost and the ratios.
void BM_FloatTweens_SideBySide(benchmark::State& state) {
    auto field = std::make_unique<OurWorkload>(true);
    auto setter = std::make_unique<OurWorkload>(false);
    auto peer = std::make_unique<TweenyWorkload>();
    using Clock = std::chrono::steady_clock;
    double fieldNs = 0, setterNs = 0, peerNs = 0;
    int64_t frames = 0;
    constexpr int kBlock = 20;
    auto timed = [](auto& w) {
        w.Frame();  // untimed: brings this workload's data back into cache
        auto a = Clock::now();
        for (int f = 0; f < kBlock; ++f) {
            w.Frame();
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double, std::nano>(Clock::now() - a).count();
    };
    for (auto _ : state) {
        fieldNs += timed(*field);
        setterNs += timed(*setter);
        peerNs += timed(*peer);
        frames += kBlock;
    }
    const double per = static_cast<double>(frames) * kTweens;
    state.counters["field_ns"] = fieldNs / per;
    state.counters["setter_ns"] = setterNs / per;
    state.counters["tweeny_ns"] = peerNs / per;
    state.counters["tweeny_over_field"] = peerNs / fieldNs;
    state.counters["tweeny_over_setter"] = peerNs / setterNs;
}
BENCHMARK(BM_FloatTweens_SideBySide)->Unit(benchmark::kMillisecond);

// ---- transform position --------------------------------------------------------

struct TransformWorkload {
    engine::Runtime rt;
    std::vector<engine::GameObject*> objects;
    explicit TransformWorkload(bool world) {
        engine::tween::Manager().Reset();
        for (int i = 0; i < kTweens; ++i) {
            engine::GameObject* go = engine::GameObject::Create("unit");
            objects.push_back(go);
            engine::Transform& t = go->GetTransform();
            engine::Vector3 to(static_cast<float>(i % 7), 0.5f, static_cast<float>(i % 13));
            (world ? engine::tween::Move(t, to, Duration(i))
                   : engine::tween::LocalMove(t, to, Duration(i)))
                .SetEase(Ease::OutBack)
                .SetLoops(-1, LoopType::Yoyo);
        }
        engine::tween::Manager().Update(kFrame, kFrame);
    }
    ~TransformWorkload() { engine::tween::Manager().Reset(); }
};

void TransformBench(benchmark::State& state, bool world) {
    auto w = std::make_unique<TransformWorkload>(world);
    TweenManager& tm = engine::tween::Manager();
    TimeFrames(state, [&] { tm.Update(kFrame, kFrame); });
}
void BM_TransformLocalPosition(benchmark::State& state) {
    TransformBench(state, false);
}
void BM_TransformWorldPosition(benchmark::State& state) {
    TransformBench(state, true);
}
BENCHMARK(BM_TransformLocalPosition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformWorldPosition)->Unit(benchmark::kMicrosecond);

// ---- heap allocations per warm frame --------------------------------------------

// A game-like frame on a warm pool: the 10,000 running tweens, plus short
// tweens and sequences with callbacks made and finished every frame.
void BM_AllocationsPerWarmFrame(benchmark::State& state) {
    auto w = std::make_unique<OurWorkload>(false);
    TweenManager& tm = w->tm;
    float scratch[64] = {};
    int fired = 0;
    auto churn = [&] {
        for (int i = 0; i < 16; ++i) {
            float* v = &scratch[i];
            tm.To<float>([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.05f)
                .SetEase(Ease::OutBounce)
                .OnComplete([&fired, v] { fired += *v > 0; })
                .OnKill([&fired] { ++fired; });
        }
        for (int i = 0; i < 4; ++i) {
            float* a = &scratch[32 + i];
            float* b = &scratch[48 + i];
            tm.NewSequence()
                .Append(tm.To<float>([a] { return *a; }, [a](float x) { *a = x; }, 2.0f, 0.03f))
                .Join(tm.To<float>([b] { return *b; }, [b](float x) { *b = x; }, 3.0f, 0.05f))
                .AppendCallback([&fired] { ++fired; })
                .AppendInterval(0.01f)
                .OnComplete([&fired] { ++fired; });
        }
        tm.Update(kFrame, kFrame);
    };
    for (int i = 0; i < 120; ++i) churn();  // warm the pool and every vector's capacity
    uint64_t frames = 0, allocations = 0;
    for (auto _ : state) {
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        churn();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    benchmark::DoNotOptimize(fired);
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["pool_nodes"] = static_cast<double>(tm.PoolSize());
}
BENCHMARK(BM_AllocationsPerWarmFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
