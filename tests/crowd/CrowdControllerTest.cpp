// The crowd controller on the real Game scene: count, gates, layout, steering,
// and the ends of a run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Input.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/KeyStore.h"
#include "game/track/EnemyManager.h"
#include "game/track/Gate.h"
#include "game/track/RoadWidth.h"
#include "tests/crowd/CrowdFixture.h"

namespace crowd_test {
namespace {

using engine::Vector3;

// Where the layout puts unit i (before any road-edge clamp), in chibiParent's frame.
Vector3 Spiral(const game::ChibiManager& c, int i, float y0) {
    float r = std::sqrt(static_cast<float>(i)) * c.DistanceFactor;
    float a = c.Radius * static_cast<float>(i);
    return {r * std::cos(a), y0, r * std::sin(a)};
}

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

using CrowdController = CrowdScene;

TEST_F(CrowdController, StartsWithSavedTeamSizeAndSelectedCharacter) {
    store.SetInt(KeyStore::TeamSizeKey, 5);
    store.SetInt(KeyStore::SelectedChibiKey, 2);
    Load();
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(parent->ChildCount(), 5u);
    EXPECT_EQ(crowd->CounterTxt->text, "5");
    auto selected = crowd->chibiTable->ChibiDatas()[2].Sprite;
    for (engine::Transform* unit : parent->Children()) {
        EXPECT_EQ(unit->GetGameObject().GetComponent<engine::SpriteRenderer>()->sprite, selected);
        EXPECT_EQ(unit->GetGameObject().Layer(), 3);
        EXPECT_TRUE(unit->GetGameObject().CompareTag("Chibi"));
    }
    // Unit-unit contacts never happen, whatever the crowd's size.
    EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(3, 3));
}

TEST_F(CrowdController, SelectedIndexOutsideTheTableKeepsTheTemplateAndLogs) {
    store.SetInt(KeyStore::SelectedChibiKey, 99);
    Load();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Unit(0)->GetGameObject().GetComponent<engine::SpriteRenderer>()->sprite,
              crowd->chibiTable->ChibiDatas()[0].Sprite);
    EXPECT_FALSE(log.Errors().empty());
}

struct GateCase {
    const char* name;
    bool multiply;
    int value;
    int expected;
};

class GateArithmetic : public CrowdScene, public ::testing::WithParamInterface<GateCase> {};

// A pair of gates on the road just ahead, the crowd running into the first.
TEST_P(GateArithmetic, FirstTouchSetsTheCountAndSwitchesOffBothGates) {
    const GateCase& c = GetParam();
    store.SetInt(KeyStore::TeamSizeKey, 10);
    Load();
    ASSERT_EQ(Count(), 10);
    engine::Transform* road = gm->Road.Get();
    engine::GameObject* pair = engine::GameObject::Create("Pair", road);
    pair->GetTransform().SetPosition({0, 0, 3});
    engine::GameObject* touched = Box("Gate", {0, 1, 3}, {3.5f, 2, 0.3f}, &pair->GetTransform());
    engine::GameObject* other = Box("Gate", {8, 1, 3}, {3.5f, 2, 0.3f}, &pair->GetTransform());
    for (engine::GameObject* g : {touched, other}) {
        auto* gate = g->AddComponent<game::Gate>();
        gate->multiply = c.multiply;
        gate->randomNumber = c.value;
    }
    gm->GameStart();  // speed 8: the gate meets the crowd's volume within a few frames
    ASSERT_TRUE(app.RunUntil([&] { return !touched->ActiveSelf(); }, 60));
    app.Step();
    EXPECT_EQ(Count(), c.expected);
    EXPECT_EQ(static_cast<int>(parent->ChildCount()), c.expected);
    EXPECT_EQ(crowd->CounterTxt->text, std::to_string(c.expected));
    EXPECT_FALSE(other->GetComponent<engine::BoxCollider>()->Enabled());
    EXPECT_TRUE(other->ActiveSelf());

    // Steering into the second gate of the pair changes nothing.
    crowd->GetTransform().SetPosition({8, 0, 0});
    Seconds(0.6f);
    EXPECT_EQ(Count(), c.expected);

    // Every unit settles in its spiral place (no clamp at these sizes).
    const float y0 = crowd->chibiPrefab->GetTransform().Position().y;
    for (int i : {0, 1, c.expected - 1})
        ExpectNear(Unit(static_cast<size_t>(i))->LocalPosition(), Spiral(*crowd, i, y0));
}

INSTANTIATE_TEST_SUITE_P(Gates, GateArithmetic,
                         ::testing::Values(GateCase{"TimesThree", true, 3, 30},
                                           GateCase{"PlusFifteen", false, 15, 25}),
                         [](const auto& param) { return std::string(param.param.name); });

struct ClampCase {
    const char* name;
    float radius;  // angle step; unit 1 stands at angle `radius`
    float x;       // unit 1's clamped x
};

class LayoutClamp : public CrowdScene, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(LayoutClamp, UnitPastTheRoadEdgeStandsOnItMovedBackByTheOvershoot) {
    Load();
    crowd->DistanceFactor = 5.0f;  // unit 1's spiral x is +-5.0
    crowd->Radius = GetParam().radius;
    crowd->CreateChibi(2);
    Seconds(0.6f);
    const float y0 = crowd->chibiPrefab->GetTransform().Position().y;
    ExpectNear(Unit(0)->LocalPosition(), {0, y0, 0});
    // z = 5 sin(radius) - (5.0 - 4.0): sin is 0 for both angles.
    ExpectNear(Unit(1)->LocalPosition(), {GetParam().x, y0, -1.0f});
    EXPECT_FLOAT_EQ(crowd->minChibiX, std::min(0.0f, GetParam().x));
    EXPECT_FLOAT_EQ(crowd->maxChibiX, std::max(0.0f, GetParam().x));
}

INSTANTIATE_TEST_SUITE_P(Edges, LayoutClamp,
                         ::testing::Values(ClampCase{"Right", 0.0f, 4.0f},
                                           ClampCase{"Left", engine::math::kPi, -4.0f}),
                         [](const auto& param) { return std::string(param.param.name); });

struct SteerCase {
    const char* name;
    float dragPixels;  // from the screen's centre, on a 1080 px wide screen
    float x;           // where the crowd ends
};

class Steering : public CrowdScene, public ::testing::WithParamInterface<SteerCase> {};

// Units spanning -1.5 .. +2.0 (scaled) on a road of half-width 4 steer within -2.5 .. +2.0.
TEST_P(Steering, DragMovesTheCrowdInsideTheRoad) {
    Load();
    ASSERT_EQ(game::roadWidth, 4.0f);
    StartStill();
    crowd->swipeSensitivity = 2.0f;  // a full-width swipe: 8 units
    crowd->minChibiX = -1.5f;
    crowd->maxChibiX = 2.0f;
    app.Drag({540, 900}, {540 + GetParam().dragPixels, 900}, 10);
    EXPECT_NEAR(crowd->GetTransform().LocalPosition().x, GetParam().x, 1e-4f);
    EXPECT_FALSE(crowd->isTouching);
}

INSTANTIATE_TEST_SUITE_P(Clamp, Steering,
                         ::testing::Values(SteerCase{"SmallRight", 135, 1.0f},
                                           SteerCase{"SmallLeft", -135, -1.0f},
                                           SteerCase{"FarRight", 540, 2.0f},
                                           SteerCase{"FarLeft", -540, -2.5f}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CrowdController, SteeringIsInertBeforeTheRunAndWhileOffline) {
    Load();
    app.Drag({540, 900}, {900, 900}, 5);  // before GameStart
    EXPECT_EQ(crowd->GetTransform().LocalPosition().x, 0.0f);

    StartStill();
    engine::Platform::SetInternetReachability(engine::NetworkReachability::NotReachable);
    app.Step();
    ASSERT_FALSE(gm->isConnected);
    app.Drag({540, 900}, {900, 900}, 5);
    EXPECT_EQ(crowd->GetTransform().LocalPosition().x, 0.0f);
    EXPECT_FALSE(crowd->isTouching);

    // A press begun online and released offline: the release goes unseen, but
    // without a new press back online, moving the pointer steers nothing.
    engine::Platform::SetInternetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    app.Step();
    app.PointerDown({540, 900});
    app.Step();
    ASSERT_TRUE(crowd->isTouching);
    engine::Platform::SetInternetReachability(engine::NetworkReachability::NotReachable);
    app.Step();
    app.PointerUp({540, 900});
    app.Step();
    EXPECT_TRUE(crowd->isTouching);
    engine::Platform::SetInternetReachability(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    app.Step();
    app.PointerMove({800, 900});
    app.Step();
    EXPECT_EQ(crowd->GetTransform().LocalPosition().x, 0.0f);
}

// What the scene looks like at the moment the count reaches 0, seen by a
// subscriber after the crowd's own handler (what follows belongs to the panels).
struct ZeroWatch {
    game::ChibiManager* crowd = nullptr;
    game::EnemyManager* enemies = nullptr;
    int seen = 0;
    bool state = true, firstChildActive = true, fighting = true;
    void OnCount() {
        if (crowd->ChibiCount.Value() != 0) return;
        ++seen;
        state = game::GameManager::Instance()->State;
        firstChildActive = crowd->GetTransform().GetChild(0)->GetGameObject().ActiveSelf();
        fighting = enemies && enemies->Attack;
    }
};

TEST_F(CrowdController, CountZeroBeforeTheFinishEndsTheRunAndStopsTheFight) {
    store.SetInt(KeyStore::TeamSizeKey, 3);
    Load();
    StartStill();
    engine::GameObject* zone = Box("EnemyZone", {0, 1, 0}, {1, 1, 1});
    engine::GameObject* group = engine::GameObject::Create("Group", &zone->GetTransform());
    auto* enemies = group->AddComponent<game::EnemyManager>();
    for (int i = 0; i < 3; ++i)
        engine::GameObject::Create("Enemy", &group->GetTransform())
            ->GetTransform()
            .SetPosition({0, 0, 30.0f + i});
    app.Step();
    app.Step();
    ASSERT_TRUE(crowd->Attack);
    ASSERT_TRUE(enemies->Attack);

    ZeroWatch watch{crowd, enemies};
    crowd->ChibiCount.Subscribe(game::Callback::Bind<&ZeroWatch::OnCount>(&watch));
    Box("Obstacle", {0, 0.5f, 0}, {8, 2, 8});  // everything dies on one wide hazard
    ASSERT_TRUE(app.RunUntil([&] { return watch.seen > 0; }, 5));
    EXPECT_EQ(watch.seen, 1);
    EXPECT_FALSE(watch.state);
    EXPECT_FALSE(watch.fighting);
    EXPECT_FALSE(watch.firstChildActive);
    // HUD issue: the died panel opens once; advertising issue: no interstitial here.
}

TEST_F(CrowdController, CountZeroPastTheFinishClearsTheRun) {
    store.SetInt(KeyStore::TeamSizeKey, 4);
    Load();
    StartStill();
    Box("Finish", {0, 1, 0}, {8, 2, 0.5f});
    app.Step();
    app.Step();
    ASSERT_TRUE(gm->Finish);
    EXPECT_EQ(gm->Speed, game::GameManager::kFinishSpeed);
    EXPECT_TRUE(gm->State);
    gm->Speed = 0;

    ZeroWatch watch{crowd, nullptr};
    crowd->ChibiCount.Subscribe(game::Callback::Bind<&ZeroWatch::OnCount>(&watch));
    Box("Obstacle", {0, 0.5f, 0}, {8, 2, 8});
    ASSERT_TRUE(app.RunUntil([&] { return watch.seen > 0; }, 5));
    EXPECT_EQ(watch.seen, 1);
    EXPECT_FALSE(watch.state);
    EXPECT_FALSE(watch.firstChildActive);
    // Advertising and HUD issues: the interstitial and the non-advancing completed panel.
}

TEST_F(CrowdController, LeavingAnObstacleClosesTheGaps) {
    store.SetInt(KeyStore::TeamSizeKey, 8);
    Load();
    Seconds(0.6f);
    // A hazard on unit 3 alone, then taken away past the crowd's volume.
    // A small box: the crowd stands close enough that a larger one would touch neighbours.
    engine::GameObject* hazard = Box("Obstacle", Unit(3)->Position(), {0.05f, 0.05f, 0.05f});
    app.Step();
    app.Step();
    ASSERT_EQ(Count(), 7);
    ASSERT_EQ(parent->ChildCount(), 7u);
    hazard->GetTransform().SetPosition({0, 0.5f, -20});
    Seconds(0.7f);
    const float y0 = crowd->chibiPrefab->GetTransform().Position().y;
    for (size_t i = 0; i < parent->ChildCount(); ++i)
        ExpectNear(Unit(i)->LocalPosition(), Spiral(*crowd, static_cast<int>(i), y0));
}

// Runs a check in its Update: after the frame's physics, before its destructions.
class AtUpdate : public engine::Component {
public:
    std::function<void()> fn;
    void Update() override {
        if (fn) fn();
    }
};

TEST_F(CrowdController, GateInTheFrameOfADeathCreatesForTheLiveUnitsOnly) {
    // Dying units stay children until the frame ends; a gate met in that frame
    // must not count them, or the count would never reach 0 again.
    store.SetInt(KeyStore::TeamSizeKey, 10);
    Load();
    Seconds(0.6f);
    Box("Obstacle", Unit(5)->Position(), {0.05f, 0.05f, 0.05f});
    Box("Obstacle", Unit(7)->Position(), {0.05f, 0.05f, 0.05f});
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<AtUpdate>();
    bool fired = false;
    probe->fn = [&] {
        if (fired || Count() != 8) return;
        fired = true;
        EXPECT_EQ(parent->ChildCount(), 10u);  // the two dead are still there
        crowd->CreateChibi(Count() * 2);       // what a x2 gate does
    };
    ASSERT_TRUE(app.RunUntil([&] { return fired; }, 10));
    app.Step();
    EXPECT_EQ(Count(), 16);
    EXPECT_EQ(parent->ChildCount(), 16u);
}

TEST_F(CrowdController, ALayoutStartsWhereUnitsStandAndANewOneTakesOver) {
    store.SetInt(KeyStore::TeamSizeKey, 6);
    Load();
    Seconds(0.6f);
    const float y0 = crowd->chibiPrefab->GetTransform().Position().y;
    Unit(4)->SetLocalPosition({3, y0, -3});
    crowd->FormatChibi();
    app.Step();
    // One frame of 0.5 s OutBack: on its way from where it stood, far from the end.
    const Vector3 start(3, y0, -3);
    const float whole = glm::distance(start, Spiral(*crowd, 4, y0));
    const float gone = glm::distance(Unit(4)->LocalPosition(), start);
    EXPECT_GT(gone, 0.0f);
    EXPECT_LT(gone, 0.3f * whole);
    Seconds(0.2f);
    engine::Destroy(&Unit(2)->GetGameObject());  // dies midway
    crowd->ChibiCount = crowd->ChibiCount.Value() - 1;
    crowd->FormatChibi();
    Seconds(0.6f);
    ASSERT_EQ(parent->ChildCount(), 5u);
    for (size_t i = 0; i < parent->ChildCount(); ++i)
        ExpectNear(Unit(i)->LocalPosition(), Spiral(*crowd, static_cast<int>(i), y0));
}

TEST_F(CrowdController, AUnitGoneMidLayoutLeavesTheOthersOnTheirWay) {
    store.SetInt(KeyStore::TeamSizeKey, 6);
    Load();
    Seconds(0.6f);
    const float y0 = crowd->chibiPrefab->GetTransform().Position().y;
    for (size_t i = 0; i < parent->ChildCount(); ++i) Unit(i)->SetLocalPosition({3, y0, -3});
    crowd->FormatChibi();
    app.Step();
    // One dies and one more is made while the layout runs, with no new layout.
    engine::Destroy(&Unit(2)->GetGameObject());
    app.Step();
    ASSERT_EQ(parent->ChildCount(), 5u);
    engine::GameObject* extra = engine::GameObject::Create("Extra", parent);
    extra->GetTransform().SetLocalPosition({-3, y0, 3});
    Seconds(0.6f);
    // The survivors end on the places they were given, the hole stays; the
    // newcomer is no part of this layout.
    const int places[] = {0, 1, 3, 4, 5};
    for (size_t i = 0; i < 5; ++i)
        ExpectNear(Unit(i)->LocalPosition(), Spiral(*crowd, places[i], y0));
    ExpectNear(extra->GetTransform().LocalPosition(), {-3, y0, 3});
}

TEST_F(CrowdController, ARelayoutTouchesOnlyUnitsOutOfPlaceAndStillHoldsTheRest) {
    store.SetInt(KeyStore::TeamSizeKey, 6);
    Load();
    Seconds(0.6f);
    const float y0 = crowd->chibiPrefab->GetTransform().Position().y;
    // Every unit in its place already: a new layout has nothing to write, so
    // no unit's box or the rig's grid is redone.
    std::vector<uint32_t> versions;
    for (size_t i = 0; i < parent->ChildCount(); ++i) versions.push_back(Unit(i)->LocalVersion());
    crowd->FormatChibi();
    app.Step();
    app.Step();
    for (size_t i = 0; i < parent->ChildCount(); ++i)
        EXPECT_EQ(Unit(i)->LocalVersion(), versions[i]) << "unit " << i;
    // A unit pushed off its place while the layout runs is put back each frame, as before.
    Unit(1)->SetLocalPosition({2, y0, 2});
    app.Step();
    ExpectNear(Unit(1)->LocalPosition(), Spiral(*crowd, 1, y0));
    Seconds(0.6f);
    for (size_t i = 0; i < parent->ChildCount(); ++i)
        ExpectNear(Unit(i)->LocalPosition(), Spiral(*crowd, static_cast<int>(i), y0));
}

TEST_F(CrowdController, ALayoutOfTheSameUnitsAgainKeepsUpWithTheirOrder) {
    store.SetInt(KeyStore::TeamSizeKey, 6);
    Load();
    Seconds(0.6f);
    const float y0 = crowd->chibiPrefab->GetTransform().Position().y;
    auto expectAllPlaced = [&] {
        for (size_t i = 0; i < parent->ChildCount(); ++i)
            ExpectNear(Unit(i)->LocalPosition(), Spiral(*crowd, static_cast<int>(i), y0));
    };
    // The same children as the last layout: it keeps its units, and each
    // still goes to the place of its index.
    for (size_t i = 0; i < parent->ChildCount(); ++i) Unit(i)->SetLocalPosition({3, y0, -3});
    crowd->FormatChibi();
    Seconds(0.6f);
    expectAllPlaced();
    // The same units on the same places again keep the steering bounds, and
    // new spacing between two layouts moves them and the places.
    const float lo = crowd->minChibiX, hi = crowd->maxChibiX;
    EXPECT_LT(lo, hi);
    crowd->FormatChibi();
    EXPECT_EQ(crowd->minChibiX, lo);
    EXPECT_EQ(crowd->maxChibiX, hi);
    for (size_t i = 0; i < parent->ChildCount(); ++i) Unit(i)->SetLocalPosition({3, y0, -3});
    Seconds(0.6f);
    expectAllPlaced();
    crowd->DistanceFactor *= 0.5f;
    crowd->FormatChibi();
    EXPECT_FLOAT_EQ(crowd->minChibiX, lo * 0.5f);
    EXPECT_FLOAT_EQ(crowd->maxChibiX, hi * 0.5f);
    Seconds(0.6f);
    expectAllPlaced();
    // The same units in another order: the places follow the new order.
    engine::Transform* first = Unit(0);
    first->SetAsLastSibling();
    crowd->FormatChibi();
    Seconds(0.6f);
    ASSERT_EQ(Unit(5), first);
    expectAllPlaced();
    // One more child between two layouts takes part in the second.
    engine::GameObject* extra = engine::GameObject::Create("Extra", parent);
    extra->GetTransform().SetLocalPosition({-3, y0, 3});
    crowd->FormatChibi();
    Seconds(0.6f);
    ASSERT_EQ(parent->ChildCount(), 7u);
    expectAllPlaced();
}

// A gate's relayout keeps what the last pass saw of the old units and reads
// only the new ones: every frame of the move must leave every unit where a
// walk reading each one leaves it, bit for bit, with the same units written
// in the same order, whatever happens to the old units in between.
struct RelayoutCase {
    const char* name;
    // Called before each recorded frame, with its number.
    std::function<void(CrowdScene&, engine::Transform&, int)> before;
};

class GateRelayout : public CrowdScene, public ::testing::WithParamInterface<RelayoutCase> {
protected:
    struct Frame {
        std::vector<Vector3> at;
        std::vector<size_t> written;  // units written this frame, in write order
        float lo = 0, hi = 0;
    };

    std::vector<Frame> Record(bool memory) {
        game::ChibiManager::SetLayoutMemory(memory);
        if (crowd) {
            // Again from the start: the scene loaded afresh, the same seed.
            engine::TweenManager::Default().Reset();
            engine::Random::Seed(5);
        }
        store.SetInt(KeyStore::TeamSizeKey, 12);
        Load();
        Seconds(0.6f);
        std::vector<Frame> frames;
        for (int f = 0; f < 60; ++f) {
            std::vector<uint32_t> versions;
            for (engine::Transform* u : parent->Children()) versions.push_back(u->LocalVersion());
            GetParam().before(*this, *parent, f);
            const size_t had = versions.size();
            app.Step();
            Frame fr;
            std::vector<std::pair<uint32_t, size_t>> order;
            for (size_t i = 0; i < parent->ChildCount(); ++i) {
                fr.at.push_back(Unit(i)->LocalPosition());
                if (i >= had || Unit(i)->LocalVersion() != versions[i])
                    order.push_back({Unit(i)->LocalVersion(), i});
            }
            std::sort(order.begin(), order.end());
            for (const auto& o : order) fr.written.push_back(o.second);
            fr.lo = crowd->minChibiX;
            fr.hi = crowd->maxChibiX;
            frames.push_back(std::move(fr));
        }
        game::ChibiManager::SetLayoutMemory(true);
        return frames;
    }
};

TEST_P(GateRelayout, KeptPositionsMoveEveryUnitAsAWalkOfEachWould) {
    const std::vector<Frame> kept = Record(true);
    const std::vector<Frame> walked = Record(false);
    ASSERT_EQ(kept.size(), walked.size());
    for (size_t f = 0; f < kept.size(); ++f) {
        ASSERT_EQ(kept[f].at.size(), walked[f].at.size()) << "frame " << f;
        for (size_t i = 0; i < kept[f].at.size(); ++i)
            ASSERT_EQ(std::memcmp(&kept[f].at[i], &walked[f].at[i], sizeof(Vector3)), 0)
                << "frame " << f << ", unit " << i;
        EXPECT_EQ(kept[f].written, walked[f].written) << "frame " << f;
        EXPECT_EQ(kept[f].lo, walked[f].lo) << "frame " << f;
        EXPECT_EQ(kept[f].hi, walked[f].hi) << "frame " << f;
    }
    // The gate's units all reached their places.
    const float y0 = crowd->chibiPrefab->GetTransform().Position().y;
    EXPECT_GT(parent->ChildCount(), 12u);
    ExpectNear(Unit(parent->ChildCount() - 1)->LocalPosition(),
               Spiral(*crowd, static_cast<int>(parent->ChildCount() - 1), y0));
}

void Gate(CrowdScene& s, int to) {
    game::ChibiManager::Instance()->CreateChibi(to);
    (void)s;
}
void Push(engine::Transform& unit) {
    unit.SetLocalPosition(unit.LocalPosition() + Vector3(0.25f, 0, -0.5f));
}
void Die(engine::Transform& parent, size_t i) {
    engine::Destroy(&parent.GetChild(i)->GetGameObject());
    auto* crowd = game::ChibiManager::Instance();
    crowd->ChibiCount = crowd->ChibiCount.Value() - 1;
}

INSTANTIATE_TEST_SUITE_P(Cases, GateRelayout,
                         ::testing::Values(
                             RelayoutCase{"a_x2_gate",
                                          [](CrowdScene& s, engine::Transform&, int f) {
                                              if (f == 0) Gate(s, 24);
                                          }},
                             RelayoutCase{"a_death_mid_move_then_a_relayout",
                                          [](CrowdScene& s, engine::Transform& p, int f) {
                                              if (f == 0) Gate(s, 24);
                                              if (f == 8) Die(p, 3);
                                              if (f == 12)
                                                  game::ChibiManager::Instance()->FormatChibi();
                                          }},
                             RelayoutCase{"a_death_in_the_gates_frame",
                                          [](CrowdScene& s, engine::Transform& p, int f) {
                                              if (f == 0) {
                                                  Die(p, 4);
                                                  Gate(s, 22);
                                              }
                                          }},
                             RelayoutCase{"a_death_then_a_gate_next_frame",
                                          [](CrowdScene& s, engine::Transform& p, int f) {
                                              if (f == 0) Die(p, 4);
                                              if (f == 1) Gate(s, 22);
                                          }},
                             RelayoutCase{"an_old_unit_pushed_before_the_gate",
                                          [](CrowdScene& s, engine::Transform& p, int f) {
                                              if (f == 0) {
                                                  Push(*p.GetChild(2));
                                                  Gate(s, 24);
                                              }
                                          }},
                             RelayoutCase{"an_old_unit_pushed_before_the_first_pass",
                                          [](CrowdScene& s, engine::Transform& p, int f) {
                                              if (f == 0) {
                                                  Gate(s, 24);
                                                  Push(*p.GetChild(2));
                                              }
                                          }},
                             RelayoutCase{"an_old_unit_pushed_mid_move",
                                          [](CrowdScene& s, engine::Transform& p, int f) {
                                              if (f == 0) Gate(s, 24);
                                              if (f == 6) Push(*p.GetChild(1));
                                          }},
                             RelayoutCase{"a_new_unit_pushed_mid_move",
                                          [](CrowdScene& s, engine::Transform& p, int f) {
                                              if (f == 0) Gate(s, 24);
                                              if (f == 6) Push(*p.GetChild(20));
                                          }},
                             RelayoutCase{"a_unit_made_elsewhere_then_a_gate",
                                          [](CrowdScene& s, engine::Transform& p, int f) {
                                              if (f == 0) {
                                                  engine::GameObject::Create("Extra", &p)
                                                      ->GetTransform()
                                                      .SetLocalPosition({-3, 0, 3});
                                                  Gate(s, 24);
                                              }
                                          }},
                             RelayoutCase{"a_unit_out_and_back_in_its_place",
                                          [](CrowdScene& s, engine::Transform& p, int f) {
                                              if (f == 0) {
                                                  engine::Transform* u = p.GetChild(3);
                                                  u->SetParent(nullptr);
                                                  u->SetParent(&p);
                                                  u->SetSiblingIndex(3);
                                                  Push(*u);
                                                  Gate(s, 24);
                                              }
                                          }},
                             RelayoutCase{"a_gate_during_another_move",
                                          [](CrowdScene& s, engine::Transform& p, int f) {
                                              if (f == 0) {
                                                  for (engine::Transform* u : p.Children())
                                                      Push(*u);
                                                  game::ChibiManager::Instance()->FormatChibi();
                                              }
                                              if (f == 6) Gate(s, 24);
                                          }},
                             RelayoutCase{"two_gates",
                                          [](CrowdScene& s, engine::Transform&, int f) {
                                              if (f == 0) Gate(s, 18);
                                              if (f == 8) Gate(s, 30);
                                              if (f == 24) Gate(s, 31);
                                          }},
                             RelayoutCase{"two_gates_in_one_frame",
                                          [](CrowdScene& s, engine::Transform&, int f) {
                                              if (f == 0) {
                                                  Gate(s, 18);
                                                  Gate(s, 30);
                                              }
                                          }}),
                         [](const ::testing::TestParamInfo<RelayoutCase>& info) {
                             return info.param.name;
                         });

TEST_F(CrowdController, UpgradeTeamSizeAddsAUnitAndSavesIt) {
    Load();
    crowd->UpgradeChibiTeamSize();
    app.Step();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(parent->ChildCount(), 2u);
    EXPECT_EQ(store.GetInt(KeyStore::TeamSizeKey, 0), 2);
}

}  // namespace
}  // namespace crowd_test
