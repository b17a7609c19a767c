// What one frame of drawing costs on the CPU: gathering the live drawables
// into batches (the part every renderer pays), with the draw calls it needs.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/data/Sprite.h"
#include "engine/render/DrawList.h"
#include "engine/render/ParticleBursts.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

namespace {

// A stage-like scene: a road, a few dozen obstacle meshes, scenery, labels, bursts of
// sparks, and `units` sprites with their ground shadows.
void BuildScene(int units) {
    GameObject* cam = GameObject::Create("camera");
    cam->AddComponent<Camera>();
    cam->GetTransform().SetLocalPosition({0, 12, -14});
    cam->GetTransform().SetLocalEulerAngles({35, 0, 0});
    auto sprite = std::make_shared<Sprite>();
    sprite->imagePath = "unit.png";
    auto enemy = std::make_shared<Sprite>();
    enemy->imagePath = "enemy.png";
    GameObject* crowd = GameObject::Create("crowd");
    for (int i = 0; i < units; ++i) {
        GameObject* u = GameObject::Create("unit", &crowd->GetTransform());
        auto* sr = u->AddComponent<SpriteRenderer>();
        sr->sprite = sprite;
        sr->shadowSize = 0.9f;
        float r = 0.3f * std::sqrt(static_cast<float>(i)), a = 2.4f * i;
        u->GetTransform().SetLocalPosition({r * std::cos(a), 0, r * std::sin(a)});
    }
    for (int i = 0; i < 60; ++i) {
        GameObject* e = GameObject::Create("enemy");
        auto* sr = e->AddComponent<SpriteRenderer>();
        sr->sprite = enemy;
        sr->shadowSize = 0.9f;
        e->GetTransform().SetLocalPosition({static_cast<float>(i % 8) - 4, 0, 40.0f + i / 8});
    }
    const char* meshes[] = {"cube", "cylinder", "cone", "blade", "ramp", "sphere"};
    for (int i = 0; i < 40; ++i) {
        GameObject* m = GameObject::Create("mesh");
        m->AddComponent<MeshRenderer>()->mesh = meshes[i % 6];
        m->GetTransform().SetLocalPosition({static_cast<float>(i % 5) - 2, 0.5f, 10.0f + i * 3});
    }
    for (int i = 0; i < 20; ++i) {
        GameObject* w = GameObject::Create("wall");
        auto* mr = w->AddComponent<MeshRenderer>();
        mr->color = {1, 0.5f, 0.2f, i < 3 ? 0.5f : 1.0f};  // a few fading walls
        w->GetTransform().SetLocalPosition({-2, 1, 150.0f + i});
    }
    // Scenery beside the road: trees (trunk and crown), rocks, lane dashes, rails, water, signs.
    const char* scenery[] = {"cylinder", "cone", "sphere", "cube"};
    for (int i = 0; i < 480; ++i) {
        GameObject* s = GameObject::Create("scenery");
        auto* mr = s->AddComponent<MeshRenderer>();
        mr->mesh = scenery[i % 4];
        float side = (i % 2) ? 1.0f : -1.0f;
        s->GetTransform().SetLocalPosition({side * (6.0f + (i % 7)), 0.5f, static_cast<float>(i)});
    }
    for (int i = 0; i < 8; ++i) {
        GameObject* s = GameObject::Create("sign");
        auto* mr = s->AddComponent<MeshRenderer>();
        mr->unlit = true;
        s->GetTransform().SetLocalPosition(
            {static_cast<float>(i % 2) * 4 - 2, 1.5f, 30.0f + i * 10});
    }
    for (int i = 0; i < 6; ++i) {
        GameObject* t = GameObject::Create("label");
        t->AddComponent<TextMesh>()->text = "X3";
        t->GetTransform().SetLocalPosition({-2, 2, 30.0f + i * 20});
    }
}

void BM_BuildDrawList(benchmark::State& state) {
    Runtime rt;
    rt.SetScreen(1080, 1920);
    int units = static_cast<int>(state.range(0));
    BuildScene(units);
    // Bursts going off: gates, losses and coins at once (about 600 sparks).
    BurstPreset preset;
    preset.life = 1000;  // alive for the whole measurement
    for (int i = 0; i < 20; ++i)
        ParticleBursts::Default().Burst(preset, {static_cast<float>(i % 5) - 2, 1, 5.0f + i},
                                        Color::White(), 30);
    FrameBuilder builder;
    DrawList list;
    builder.Build(1080, 1920, list);  // warm: capacities settle
    for (auto _ : state) {
        builder.Build(1080, 1920, list);
        benchmark::DoNotOptimize(list.billboards.data());
    }
    state.counters["draw_calls"] = list.DrawCalls();
    state.counters["shadows"] = static_cast<double>(list.shadows.items.size());
    ParticleBursts::Default().Clear();
    state.counters["ns_per_unit"] = benchmark::Counter(
        static_cast<double>(units),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildDrawList)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Regrouping a UI's overlay into runs: `labels` rows of a plain box, ten
// glyphs on it and an icon beside it (from one of three pictures), as a HUD
// or a panel's list draws them. The copy of the quads into the list is
// part of each iteration.
void BM_MergeOverlayRuns(benchmark::State& state) {
    const int labels = static_cast<int>(state.range(0));
    const uint32_t icons[] = {16, 17, 18};
    std::vector<Quad2D> quads;
    for (int i = 0; i < labels; ++i) {
        const float y = 40.0f + 90.0f * static_cast<float>(i % 20);
        const float x = 40.0f + 520.0f * static_cast<float>(i / 20 % 2);
        quads.push_back(
            {{x, y}, {x + 400, y + 80}, {0, 0, 1, 1}, Color::White(), textures::kWhite});
        for (int g = 0; g < 10; ++g) {
            const float gx = x + 20 + 30.0f * static_cast<float>(g);
            quads.push_back(
                {{gx, y + 20}, {gx + 26, y + 60}, {0, 0, 1, 1}, Color::White(), textures::kFont});
        }
        quads.push_back(
            {{x + 410, y}, {x + 490, y + 80}, {0, 0, 1, 1}, Color::White(), icons[i % 3]});
    }
    DrawList list;
    list.overlay = quads;
    state.counters["draw_calls_before"] = list.DrawCalls();
    list.MergeOverlayRuns();
    for (auto _ : state) {
        list.overlay.assign(quads.begin(), quads.end());
        list.MergeOverlayRuns();
        benchmark::DoNotOptimize(list.overlay.data());
    }
    state.counters["draw_calls"] = list.DrawCalls();
}
BENCHMARK(BM_MergeOverlayRuns)->Arg(12)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
