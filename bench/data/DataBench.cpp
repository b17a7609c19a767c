// Instantiate of a five-object template (root, two arms, two hands; a
// component with inner and outer references on each), in ns per copy.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Instantiate.h"

namespace {

// Compares two ways of producing the same five-object unit with a BenchPart on each object:
// building it call by call, and copying a finished template with Instantiate. Both benchmarks set
// up a Runtime first and then a World object outside the unit, so each part holds one reference to
// its own root and one to an object beyond it. Finished units pile up in a vector and are
// destroyed a thousand at a time with the clock paused, which keeps teardown out of the reported
// time.
class BenchPart : public engine::Component {
public:
    STAMPEDE_COMPONENT(BenchPart)
    float speed = 1;
    int hp = 10;
    engine::Vector3 offset{0, 1, 0};
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::GameObject> outside;
    void Fields(engine::FieldVisitor& v) override {
        v.Field("speed", speed);
        v.Field("hp", hp);
        v.Field("offset", offset);
        v.Field("target", target);
        v.Field("outside", outside);
    }
};

}  // namespace

STAMPEDE_REGISTER_COMPONENT(BenchPart)

// The same five objects made and wired by hand: the floor Instantiate is measured against.
static void BM_BuildFiveObjectsByHand(benchmark::State& state) {
    engine::Runtime rt;
    engine::GameObject* world = engine::GameObject::Create("World");
    constexpr int kBatch = 1000;
    std::vector<engine::GameObject*> made;
    // Reserved so that push_back never reallocates inside the timed loop; the vector is emptied on
    // reaching kBatch, and clear keeps its capacity.
    made.reserve(kBatch);
    for (auto _ : state) {
        // The batch opens before the root exists and closes after the last reference is set, so
        // creation and wiring of the whole unit fall inside it.
        rt.BeginBatch();
        engine::GameObject* root = engine::GameObject::Create("Unit");
        // Ends up as root, ArmL, Hand, ArmR, Hand: 1 + 2 * 2 = 5 entries.
        std::vector<engine::GameObject*> parts{root};
        for (const char* arm : {"ArmL", "ArmR"}) {
            engine::GameObject* a = engine::GameObject::Create(arm, &root->GetTransform());
            parts.push_back(a);
            parts.push_back(engine::GameObject::Create("Hand", &a->GetTransform()));
        }
        for (engine::GameObject* p : parts) {
            auto* c = p->AddComponent<BenchPart>();
            c->target = &root->GetTransform();
            c->outside = world;
        }
        rt.EndBatch();
        made.push_back(root);
        if (made.size() == kBatch) {
            state.PauseTiming();
            for (engine::GameObject* c : made) engine::DestroyImmediate(c);
            made.clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BuildFiveObjectsByHand);

static void BM_InstantiateFiveObjectTemplate(benchmark::State& state) {
    engine::Runtime rt;
    engine::Scene& templates = rt.CreateDormantScene("Templates");
    engine::GameObject* world = engine::GameObject::Create("World");
    engine::GameObject* root = templates.CreateObject("Unit");
    std::vector<engine::GameObject*> parts{root};
    for (const char* arm : {"ArmL", "ArmR"}) {
        engine::GameObject* a = templates.CreateObject(arm, &root->GetTransform());
        engine::GameObject* h = templates.CreateObject("Hand", &a->GetTransform());
        parts.push_back(a);
        parts.push_back(h);
    }
    // Components are attached and wired once, ahead of the loop, so an iteration pays for the copy
    // and not for building the template.
    for (engine::GameObject* p : parts) {
        auto* c = p->AddComponent<BenchPart>();
        c->target = &root->GetTransform();
        c->outside = world;
    }

    constexpr int kBatch = 1000;
    std::vector<engine::GameObject*> copies;
    copies.reserve(kBatch);
    for (auto _ : state) {
        copies.push_back(engine::Instantiate(*root));
        if (copies.size() == kBatch) {
            state.PauseTiming();
            for (engine::GameObject* c : copies) engine::DestroyImmediate(c);
            copies.clear();
            state.ResumeTiming();
        }
    }
    state.counters["objects_per_copy"] = 5;
}
BENCHMARK(BM_InstantiateFiveObjectTemplate);
