// The grid broad phase against brute force on randomised worlds: after every
// step the contact sets must match, and the callbacks must be exactly the
// difference between one step's set and the next.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

using PairSet = std::set<std::pair<uint64_t, uint64_t>>;

uint64_t Key(const engine::Object* c) {
    return uint64_t(c->Id().index) << 32 | c->Id().generation;
}

PairSet ToSet(const std::vector<PhysicsWorld::Pair>& pairs) {
    PairSet s;
    for (auto [a, b] : pairs) s.emplace(std::min(Key(a), Key(b)), std::max(Key(a), Key(b)));
    return s;
}

// The pairs of `before` whose colliders are both still in the world: the
// others dropped out between steps, silently.
PairSet StillThere(const PairSet& before) {
    auto live = [](uint64_t k) {
        auto* c = static_cast<engine::Collider*>(Object::Resolve({uint32_t(k >> 32), uint32_t(k)}));
        return c && c->Registered();
    };
    PairSet out;
    for (auto p : before)
        if (live(p.first) && live(p.second)) out.insert(p);
    return out;
}

// Records callbacks as pairs of collider keys (one collider per object here).
class PairLog : public Component {
public:
    PairSet* entered = nullptr;
    PairSet* exited = nullptr;
    void OnTriggerEnter(engine::Component& other) override { Note(entered, other); }
    void OnTriggerExit(engine::Component& other) override { Note(exited, other); }

private:
    void Note(PairSet* set, engine::Component& other) {
        uint64_t self = Key(GetComponent<BoxCollider>()), them = Key(&other);
        set->emplace(std::min(self, them), std::max(self, them));
    }
};

struct World {
    explicit World(unsigned seed) : rng(seed) {}
    std::mt19937 rng;
    std::vector<GameObject*> parents, objects;
    PairSet entered, exited;

    float U(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    int I(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }

    void Place(GameObject* go) {
        Transform& t = go->GetTransform();
        t.SetLocalPosition({U(-12, 12), U(-1, 1), U(-12, 12)});
        if (I(0, 2) == 0) t.SetLocalEulerAngles({U(0, 360), U(0, 360), U(0, 360)});
        if (I(0, 4) == 0) t.SetLocalScale({U(0.3f, 2), U(0.3f, 2), U(0.3f, 2)});
    }
    void Shape(BoxCollider& box) {
        int kind = I(0, 9);
        if (kind == 0)
            box.size = {U(8, 30), U(0.5f, 3), U(0.5f, 3)};  // spans many cells
        else if (kind == 1)
            box.size = {U(0.5f, 3), 0, U(0.5f, 3)};  // flat
        else
            box.size = {U(0.2f, 2.5f), U(0.2f, 2.5f), U(0.2f, 2.5f)};
        box.center = {U(-0.5f, 0.5f), 0, U(-0.5f, 0.5f)};
        box.isTrigger = I(0, 3) != 0;
    }
    void Build(int count) {
        for (int p = 0; p < 4; ++p) {
            GameObject* parent = GameObject::Create("P" + std::to_string(p));
            Place(parent);
            parents.push_back(parent);
        }
        for (int i = 0; i < count; ++i) {
            Transform* parent = I(0, 2) == 0 ? &parents[I(0, 3)]->GetTransform() : nullptr;
            GameObject* go = GameObject::Create("O" + std::to_string(i), parent);
            go->SetLayer(I(0, 5));
            Place(go);
            Shape(*go->AddComponent<BoxCollider>());
            auto* log = go->AddComponent<PairLog>();
            log->entered = &entered;
            log->exited = &exited;
            objects.push_back(go);
        }
        // Draws go to locals in a fixed order: compilers evaluate a call's
        // arguments in different orders (x86-64 and aarch64 GCC do), and the
        // world must be the same on both to reproduce a failure.
        for (int k = 0; k < 6; ++k) {
            const int b = I(0, 5), a = I(0, 5);
            Physics::IgnoreLayerCollision(a, b);
        }
    }
    void Stir() {
        for (GameObject* go : objects) {
            int roll = I(0, 19);
            if (roll < 4)
                Place(go);
            else if (roll == 4)
                go->SetLayer(I(0, 5));
            else if (roll == 5)
                go->SetActive(!go->ActiveSelf());
            else if (roll == 6) {
                auto* box = go->GetComponent<BoxCollider>();
                box->SetEnabled(!box->Enabled());
            } else if (roll == 7)
                Shape(*go->GetComponent<BoxCollider>());
        }
        Place(parents[I(0, 3)]);
        if (I(0, 1)) {
            const bool ignore = I(0, 1);
            const int b = I(0, 5), a = I(0, 5);
            Physics::IgnoreLayerCollision(a, b, ignore);
        }
    }
};

// One step checked against brute force: the contacts, and the enters and exits
// they imply since `before` (pairs that dropped out between steps excepted).
// Returns the contacts; `changes` counts the enters and exits. Unless `read`,
// the world's list of contacts is not asked for (so nothing makes it bring
// the list up to date between steps), only their count.
PairSet CheckedStep(PhysicsWorld& world, World& w, const PairSet& before, const std::string& where,
                    size_t& changes, bool read = true) {
    const PairSet stillThere = StillThere(before);
    w.entered.clear();
    w.exited.clear();
    world.Step();
    std::vector<PhysicsWorld::Pair> fast, slow;
    world.BruteForceContacts(slow);
    PairSet now = ToSet(slow);
    if (read) {
        world.GetContacts(fast);
        EXPECT_EQ(ToSet(fast), now) << where;
    } else {
        EXPECT_EQ(world.ContactCount(), slow.size()) << where;
    }
    PairSet enters, exits;
    std::set_difference(now.begin(), now.end(), stillThere.begin(), stillThere.end(),
                        std::inserter(enters, enters.end()));
    std::set_difference(stillThere.begin(), stillThere.end(), now.begin(), now.end(),
                        std::inserter(exits, exits.end()));
    EXPECT_EQ(w.entered, enters) << where;
    EXPECT_EQ(w.exited, exits) << where;
    changes += enters.size() + exits.size();
    return now;
}

class AgainstBruteForce : public PhysicsFixture, public ::testing::WithParamInterface<unsigned> {};

TEST_P(AgainstBruteForce, ContactsAndCallbacksMatchOnRandomWorlds) {
    World w(GetParam());
    w.Build(400);
    PairSet before;
    size_t seen = 0;
    for (int round = 0; round < 12; ++round) {
        if (round) w.Stir();
        size_t changes = 0;
        before = CheckedStep(
            world, w, before,
            "seed " + std::to_string(GetParam()) + " round " + std::to_string(round), changes);
        if (::testing::Test::HasFailure()) return;
        seen += before.size();
    }
    EXPECT_GT(seen, 200u) << "the worlds should be crowded enough to test something";
}

INSTANTIATE_TEST_SUITE_P(Seeds, AgainstBruteForce, ::testing::Values(7u, 8u, 2024u, 31337u, 4242u));

// A crowd under one root that mostly only translates, so its grid follows the
// root (or, on a layer that ignores itself, the whole crowd is searched in the
// root's space), with the moves that must end that: a turned, scaled or
// squashed root, a unit that steers, changes shape or parent, units leaving
// and coming back, the layer starting to meet itself.
struct CrowdCase {
    const char* name;
    unsigned seed;
    bool unitsMeetEachOther;  // the crowd's own layer pairs go through the followed grid too
    float stride;             // how far the root may jump in one step
    bool roadSlides;   // the volumes sit under a road that moves too, on a layer ignoring itself
    bool rigExpected;  // most steps must search the crowd in its root's space
};

class MovingCrowd : public PhysicsFixture, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(MovingCrowd, MatchesBruteForceStepAfterStep) {
    const CrowdCase& c = GetParam();
    World w(c.seed);
    if (!c.unitsMeetEachOther) Physics::IgnoreLayerCollision(3, 3);
    constexpr int kRoadLayer = 5;
    Physics::IgnoreLayerCollision(kRoadLayer, kRoadLayer);
    GameObject* root = GameObject::Create("Crowd");
    // The crowd's own volume shares the units' layer but not their parent.
    root->SetLayer(3);
    auto* own = root->AddComponent<BoxCollider>();
    own->size = {4, 1, 4};
    own->isTrigger = true;
    GameObject* stray = GameObject::Create("Stray");
    GameObject* road = GameObject::Create("Road");
    std::vector<GameObject*> units;
    auto listen = [&](GameObject* go) {
        auto* log = go->AddComponent<PairLog>();
        log->entered = &w.entered;
        log->exited = &w.exited;
    };
    for (int i = 0; i < 300; ++i) {
        GameObject* go = GameObject::Create("U" + std::to_string(i), &root->GetTransform());
        go->SetLayer(3);
        go->GetTransform().SetLocalPosition({w.U(-6, 6), w.U(0, 1), w.U(0, 12)});
        if (i % 7 == 0) go->GetTransform().SetLocalEulerAngles({0, w.U(0, 360), 0});
        auto* box = go->AddComponent<BoxCollider>();
        box->size = {w.U(0.2f, 0.8f), 1, w.U(0.2f, 0.8f)};
        box->isTrigger = i % 3 == 0;
        listen(go);
        units.push_back(go);
    }
    for (int v = 0; v < 60; ++v) {
        GameObject* go = GameObject::Create("V" + std::to_string(v),
                                            c.roadSlides ? &road->GetTransform() : nullptr);
        if (c.roadSlides) go->SetLayer(kRoadLayer);
        go->GetTransform().SetPosition({w.U(-6, 6), w.U(0, 1), w.U(-10, 60)});
        if (v % 3 == 0) go->GetTransform().SetEulerAngles({0, w.U(0, 180), 0});
        auto* box = go->AddComponent<BoxCollider>();
        if (v % 4 == 0) {
            box->size = Vector3(12, 2, 0.5f);
        } else {
            const float z = w.U(0.5f, 3), x = w.U(0.5f, 3);
            box->size = Vector3(x, 1, z);
        }
        box->isTrigger = true;
        listen(go);
    }
    listen(root);
    PairSet before;
    size_t changes = 0;
    int rigged = 0;
    Vector3 at(0, 0, -12);
    float roadAt = 0;
    for (int step = 0; step < 240; ++step) {
        const int roll = w.I(0, 29);
        const float forward = w.U(0, c.stride), sideways = w.U(-0.1f, 0.1f);
        at += Vector3(sideways, 0, forward);
        if (roll == 0) at = Vector3(0, 0, -12);  // back to the start in one jump
        root->GetTransform().SetPosition(at);
        if (c.roadSlides) road->GetTransform().SetPosition({0, 0, roadAt -= w.U(0, 0.2f)});
        if (roll == 1) root->GetTransform().SetEulerAngles({0, w.U(-20, 20), 0});
        if (roll == 2) root->GetTransform().SetLocalScale({w.U(0.8f, 1.2f), 1, w.U(0.8f, 1.2f)});
        if (roll == 11 || roll == 12) {  // upright and unscaled again: the root only translates
            root->GetTransform().SetLocalRotation({1, 0, 0, 0});
            root->GetTransform().SetLocalScale({1, 1, 1});
        }
        if (roll == 3) {
            Transform& t = units[w.I(0, 299)]->GetTransform();
            const float dz = w.U(-1, 1), dx = w.U(-1, 1);
            t.SetLocalPosition(t.LocalPosition() + Vector3(dx, 0, dz));
        }
        if (roll == 4) units[w.I(0, 299)]->SetActive(false);
        if (roll == 5) units[w.I(0, 299)]->SetActive(true);
        // A unit away under another parent, and a root too flat to search
        // inside, each for one step.
        for (Transform* t : std::vector<Transform*>(stray->GetTransform().Children()))
            t->SetParent(&root->GetTransform());
        if (root->GetTransform().LocalScale().y < 0.01f)
            root->GetTransform().SetLocalScale({1, 1, 1});
        if (roll == 6) units[w.I(0, 299)]->GetTransform().SetParent(&stray->GetTransform());
        if (roll == 8) root->GetTransform().SetLocalScale({1, 0.001f, 1});
        if (roll == 9) units[w.I(0, 299)]->GetComponent<BoxCollider>()->size.x = w.U(0.2f, 1.5f);
        if (roll == 10 && c.unitsMeetEachOther) Physics::IgnoreLayerCollision(3, 3, w.I(0, 3) == 0);
        before = CheckedStep(world, w, before,
                             std::string(c.name) + " step " + std::to_string(step), changes);
        if (::testing::Test::HasFailure()) return;  // later steps would only repeat it
        rigged += world.LayerRigged(3) ? 1 : 0;
    }
    EXPECT_GT(changes, 500u) << "the crowd should cross many volumes";
    if (c.rigExpected)
        EXPECT_GT(rigged, 120) << "the crowd should mostly be searched in its root's space";
    else {
        EXPECT_GT(rigged, 0) << "the steps ignoring itself should rig";
        EXPECT_LT(rigged, 240) << "the steps meeting itself cannot";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovingCrowd,
    ::testing::Values(CrowdCase{"IgnoresItself", 11u, false, 0.3f, false, true},
                      CrowdCase{"MeetsItselfAtTimes", 12u, true, 0.3f, false, false},
                      CrowdCase{"LongStrides", 13u, false, 2.5f, false, true},
                      CrowdCase{"RoadSlidesToo", 14u, false, 0.3f, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A crowd that runs on steadily, so most steps are brought up to date by the
// sweeps alone (no search), with one kind of disturbance now and then.
// Reverses and LongStrides change only how the root moves: back over the
// volumes it just crossed, or a jump far past the sweeps' windows.
enum class Disturb {
    None,
    RootTurns,
    RootScales,
    UnitReparented,
    VolumeMoves,
    UnitsComeAndGo,
    Reverses,
    LongStrides
};
struct SweepCase {
    const char* name;
    unsigned seed;
    Disturb disturb;
    bool drifts;  // the root also moves sideways and up and down
    // Without drift the root slides along z alone, so most steps should ride.
    bool rides;
    bool tilted;  // some volumes lean (not upright): their pairs are tested whenever near
};

class SweepingCrowd : public PhysicsFixture, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepingCrowd, MatchesBruteForceStepAfterStep) {
    const SweepCase& c = GetParam();
    World w(c.seed);
    Physics::IgnoreLayerCollision(3, 3);
    GameObject* root = GameObject::Create("Crowd");
    GameObject* stray = GameObject::Create("Stray");
    auto listen = [&](GameObject* go) {
        auto* log = go->AddComponent<PairLog>();
        log->entered = &w.entered;
        log->exited = &w.exited;
    };
    std::vector<GameObject*> units, volumes;
    auto addUnit = [&] {
        GameObject* go = GameObject::Create("U", &root->GetTransform());
        go->SetLayer(3);
        go->GetTransform().SetLocalPosition({w.U(-5, 5), w.U(0, 0.5f), w.U(0, 8)});
        if (units.size() % 5 == 0) go->GetTransform().SetLocalEulerAngles({0, w.U(0, 360), 0});
        auto* box = go->AddComponent<BoxCollider>();
        box->size = {w.U(0.2f, 0.6f), 1, w.U(0.2f, 0.6f)};
        box->isTrigger = units.size() % 4 == 0;
        listen(go);
        units.push_back(go);
    };
    for (int i = 0; i < 200; ++i) addUnit();
    for (int v = 0; v < 60; ++v) {
        GameObject* go = GameObject::Create("V");
        go->GetTransform().SetPosition({w.U(-5, 5), w.U(0, 1), w.U(0, 45)});
        if (v % 3 == 2) go->GetTransform().SetEulerAngles({0, w.U(0, 180), 0});
        if (c.tilted && v % 6 == 2) go->GetTransform().SetEulerAngles({w.U(5, 40), w.U(0, 180), 0});
        auto* box = go->AddComponent<BoxCollider>();
        box->size = v % 3 == 0 ? Vector3(10, 2, 0.5f) : Vector3(w.U(0.5f, 3), 1, w.U(0.5f, 2));
        box->isTrigger = true;
        listen(go);
        volumes.push_back(go);
    }
    PairSet before;
    size_t changes = 0;
    const uint32_t sweptBefore = world.SweptSteps(), riddenBefore = world.RiddenSteps();
    Vector3 at(0, 0, -8);
    for (int step = 0; step < 240; ++step) {
        float forward = w.U(0.05f, 0.25f);
        if (c.disturb == Disturb::Reverses && step % 40 >= 30) forward = -forward;
        if (c.disturb == Disturb::LongStrides && step % 11 == 5) forward = w.U(1, 3);
        at +=
            Vector3(c.drifts ? w.U(-0.05f, 0.05f) : 0, c.drifts ? w.U(-0.02f, 0.02f) : 0, forward);
        root->GetTransform().SetPosition(at);
        if (step % 11 == 5) {
            Transform& r = root->GetTransform();
            switch (c.disturb) {
                case Disturb::None:
                case Disturb::Reverses:
                case Disturb::LongStrides:
                    break;
                case Disturb::RootTurns:
                    r.SetEulerAngles({0, w.U(-25, 25), 0});
                    break;
                case Disturb::RootScales:
                    r.SetLocalScale({w.U(0.7f, 1.3f), 1, w.U(0.7f, 1.3f)});
                    break;
                case Disturb::UnitReparented: {
                    Transform& t = units[w.I(0, int(units.size()) - 1)]->GetTransform();
                    t.SetParent(t.Parent() == &r ? &stray->GetTransform() : &r);
                    break;
                }
                case Disturb::VolumeMoves: {
                    Transform& t = volumes[w.I(0, 59)]->GetTransform();
                    const float dz = w.U(-1, 1), dx = w.U(-1, 1);
                    t.SetPosition(t.Position() + Vector3(dx, 0, dz));
                    break;
                }
                case Disturb::UnitsComeAndGo: {
                    const int gone = w.I(0, int(units.size()) - 1);
                    DestroyImmediate(units[gone]);
                    units.erase(units.begin() + gone);
                    addUnit();
                    break;
                }
            }
        }
        before = CheckedStep(world, w, before,
                             std::string(c.name) + " step " + std::to_string(step), changes);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(changes, 300u) << "the crowd should cross many volumes";
    EXPECT_GT(world.SweptSteps() - sweptBefore, 100u) << "most steps should be swept";
    if (c.rides)
        EXPECT_GT(world.RiddenSteps() - riddenBefore, 100u) << "most steps should ride";
    else
        EXPECT_LT(world.RiddenSteps() - riddenBefore, 10u)
            << "a root that drifts, or stays turned or scaled, rides at most before that";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepingCrowd,
    ::testing::Values(SweepCase{"Straight", 21u, Disturb::None, false, true, false},
                      SweepCase{"Drifting", 22u, Disturb::None, true, false, false},
                      SweepCase{"RootTurns", 23u, Disturb::RootTurns, true, false, false},
                      SweepCase{"RootScales", 24u, Disturb::RootScales, false, false, false},
                      SweepCase{"UnitReparented", 25u, Disturb::UnitReparented, true, false, false},
                      SweepCase{"VolumeMoves", 26u, Disturb::VolumeMoves, false, true, false},
                      SweepCase{"UnitsComeAndGo", 27u, Disturb::UnitsComeAndGo, true, false, false},
                      SweepCase{"Reverses", 28u, Disturb::Reverses, true, false, false},
                      SweepCase{"LongStrides", 29u, Disturb::LongStrides, false, true, false},
                      // Riding: turning back over the volumes just crossed, a unit
                      // destroyed and another made mid-slide, leaning volumes.
                      SweepCase{"RidesBack", 30u, Disturb::Reverses, false, true, false},
                      SweepCase{"RidesWhileUnitsComeAndGo", 31u, Disturb::UnitsComeAndGo, false,
                                true, false},
                      SweepCase{"RidesPastLeaningVolumes", 32u, Disturb::None, false, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A crowd riding a long road as the benchmark's does: gates across it,
// boxes, turned and leaning hazards, some units turned or not triggers. The
// road and the strides are on a grid of quarter metres, so many bounds meet
// exactly at a step (touching counts), and the rides' slack is crossed both
// ways. The crowd runs on past the rides' limit, turns back over what it
// crossed, jumps back to the start and stands still a step.
struct RoadCase {
    const char* name;
    unsigned seed;
    float stride;
    bool onGrid;               // units, volumes and strides on quarter metres
    int readEvery;             // steps between readings of the contacts (their count every step)
    bool unitsGo;              // now and then a unit is destroyed between steps
    bool longVolumes = false;  // some volumes many metres long along the road
    bool uneven = false;       // the stride changes from step to step
};

class RidingCrowd : public PhysicsFixture, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(RidingCrowd, MatchesBruteForceStepAfterStep) {
    const RoadCase& c = GetParam();
    World w(c.seed);
    Physics::IgnoreLayerCollision(3, 3);
    GameObject* root = GameObject::Create("Crowd");
    auto listen = [&](GameObject* go) {
        auto* log = go->AddComponent<PairLog>();
        log->entered = &w.entered;
        log->exited = &w.exited;
    };
    auto grid = [&](float a, float b) {
        const float x = w.U(a, b);
        return c.onGrid ? std::round(x * 4) / 4 : x;
    };
    std::vector<GameObject*> units;
    for (int i = 0; i < 300; ++i) {
        GameObject* go = GameObject::Create("U", &root->GetTransform());
        units.push_back(go);
        go->SetLayer(3);
        go->GetTransform().SetLocalPosition({grid(-5, 5), 0.5f, grid(0, 6)});
        if (i % 9 == 0) go->GetTransform().SetLocalEulerAngles({0, w.U(0, 360), 0});
        auto* box = go->AddComponent<BoxCollider>();
        box->size =
            c.onGrid ? Vector3(0.5f, 1, 0.5f) : Vector3(w.U(0.2f, 0.6f), 1, w.U(0.2f, 0.6f));
        box->isTrigger = i % 11 == 0;
        listen(go);
    }
    for (int v = 0; v < 90; ++v) {
        GameObject* go = GameObject::Create("V");
        Transform& t = go->GetTransform();
        t.SetPosition({grid(-5, 5), 0.5f, grid(-5, 140)});
        auto* box = go->AddComponent<BoxCollider>();
        box->isTrigger = v % 10 != 9;  // a few plain boxes: only trigger units meet them
        const int kind = v % 5;
        if (kind == 0) box->size = {10, 2, 0.5f};          // a gate across the road
        if (kind == 1) box->size = {0.75f, 0.75f, 0.75f};  // a coin
        if (kind == 2 || kind == 3) {                      // a turned hazard
            box->size = {3, 1, 0.5f};
            t.SetEulerAngles({0, w.U(0, 180), 0});
        }
        if (kind == 4) {  // leaning: not upright, tested whenever near
            box->size = {2, 1, 1};
            t.SetEulerAngles({w.U(5, 40), w.U(0, 180), 0});
        }
        // A strip along the road: near the crowd long after it started.
        if (c.longVolumes && v % 4 == 0) box->size.z = w.U(4, 30);
        listen(go);
    }
    PairSet before;
    size_t changes = 0;
    const uint32_t riddenBefore = world.RiddenSteps();
    float z = -10;
    for (int step = 0; step < 420; ++step) {
        if (step == 330) {
            z = -10;  // back to the start in one jump
        } else if (step == 200) {
            // standing still a step
        } else {
            // Uneven: faster, slower and as before in turn, so the rides'
            // cursors do not move as far as they did the step before.
            const float pace = !c.uneven       ? 1.0f
                               : step % 7 == 3 ? 3.0f
                               : step % 5 == 0 ? 0.5f
                                               : 1.0f;
            z += (step >= 240 && step < 280 ? -c.stride : c.stride) * pace;
        }
        root->GetTransform().SetPosition({0.5f, 0, z});
        if (c.unitsGo && step % 31 == 30) {
            const int gone = w.I(0, int(units.size()) - 1);
            DestroyImmediate(units[gone]);
            units.erase(units.begin() + gone);
        }
        before =
            CheckedStep(world, w, before, std::string(c.name) + " step " + std::to_string(step),
                        changes, step % c.readEvery == 0);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(changes, 1000u) << "the crowd should cross many volumes";
    EXPECT_GT(world.RiddenSteps() - riddenBefore, 300u) << "most steps should ride";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RidingCrowd,
    ::testing::Values(RoadCase{"OnGrid", 41u, 0.25f, true, 1, false},
                      RoadCase{"Scattered", 42u, 0.2f, false, 1, false},
                      RoadCase{"LongStrides", 43u, 0.6f, false, 1, false},
                      // The rides keep their contacts unread
                      // for many steps, searches between.
                      RoadCase{"ReadNowAndThen", 44u, 0.2f, false, 23, false},
                      RoadCase{"UnitsGoUnread", 45u, 0.25f, true, 29, true},
                      RoadCase{"LongVolumes", 46u, 0.2f, false, 1, false, true},
                      RoadCase{"UnevenStrides", 47u, 0.2f, false, 1, false, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace physics_test
