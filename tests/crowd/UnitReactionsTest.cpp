// Each unit's own reactions, and the fight the crowd runs against an enemy
// group, on the real Game scene.
#include <cmath>

#include "engine/render/Renderers.h"
#include "game/core/KeyStore.h"
#include "game/track/EnemyManager.h"
#include "game/ui/UIManager.h"
#include "tests/crowd/CrowdFixture.h"

namespace crowd_test {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

class UnitReactions : public CrowdScene {
protected:
    // A crowd of n units, settled in its layout, spaced widely so that a small
    // box touches one unit only.
    void Crowd(int n, float spacing = 1.0f) {
        store.SetInt(KeyStore::TeamSizeKey, n);
        Load();
        crowd->DistanceFactor = spacing;
        crowd->FormatChibi();
        Seconds(0.6f);
    }
    // An enemy zone at the crowd with a group whose enemies stand at `at`
    // (world), tagged and with their own trigger boxes.
    game::EnemyManager* Fight(std::initializer_list<Vector3> at) {
        zone = Box("EnemyZone", crowd->GetTransform().Position() + Vector3(0, 1, 0), {1, 1, 1});
        GameObject* group = GameObject::Create("Group", &zone->GetTransform());
        auto* enemies = group->AddComponent<game::EnemyManager>();
        for (const Vector3& p : at) Box("Enemy", p, {0.3f, 0.3f, 0.3f}, &group->GetTransform());
        enemies->enemyCount = static_cast<int>(at.size());
        return enemies;
    }
    GameObject* zone = nullptr;
};

TEST_F(UnitReactions, AUnitTradesItselfForExactlyOneEnemy) {
    Crowd(5);
    StartStill();
    // Both enemies far from every unit, then one moved onto unit 2.
    game::EnemyManager* enemies = Fight({{0, 0.5f, 40}, {1, 0.5f, 40}, {2, 0.5f, 40}});
    app.Step();
    app.Step();
    ASSERT_TRUE(crowd->Attack);
    EXPECT_EQ(gm->Speed, game::ChibiManager::kFightSpeed);
    Transform* target = enemies->GetTransform().GetChild(1);
    target->SetPosition(Unit(2)->Position());
    app.Step();
    app.Step();
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(parent->ChildCount(), 4u);
    EXPECT_EQ(enemies->enemyCount.Value(), 2);
    EXPECT_EQ(enemies->GetTransform().ChildCount(), 2u);
}

// Units closer than 4.5 to the first enemy are pulled towards it (at height
// 2.5); the others stay. The crowd drifts back to its starting lane.
TEST_F(UnitReactions, FightPullsOnlyUnitsWithinReach) {
    Crowd(2);
    StartStill();
    crowd->GetTransform().SetPosition({2, 0, 0});
    Unit(0)->SetPosition({2, 0.5f, -0.2f});
    Unit(1)->SetPosition({2, 0.5f, 0.2f});
    // First enemy 4.6 from unit 0 and 4.2 from unit 1; the second far away.
    game::EnemyManager* enemies = Fight({{2, 0.5f, 4.4f}, {3, 0.5f, 60}});
    ASSERT_TRUE(app.RunUntil([&] { return crowd->Attack; }, 5));
    // Depth only: the crowd drifts in x and the model's idle squash scales x and y.
    const float z0 = Unit(0)->Position().z;
    const float z1 = Unit(1)->Position().z;
    const float ez = enemies->GetTransform().GetChild(0)->Position().z;
    const float crowdX = crowd->GetTransform().Position().x;
    app.Step();
    EXPECT_FLOAT_EQ(Unit(0)->Position().z, z0) << "4.6 away: not pulled";
    EXPECT_NEAR(Unit(1)->Position().z, z1 + (ez - z1) * (kDt * 0.5f), 1e-5f) << "4.2 away: pulled";
    EXPECT_NEAR(crowd->GetTransform().Position().x, crowdX * (1 - kDt * 0.8f), 1e-5f);
}

TEST_F(UnitReactions, FightKeepsUnitsAtTheEnemiesHeight) {
    Crowd(1);
    StartStill();
    ASSERT_FLOAT_EQ(crowd->fightHeight, 0.5f) << "the shipped crowd fights on the road";
    Unit(0)->SetPosition({0, 0.5f, 0});
    Fight({{0, 0.5f, 3}, {1, 0.5f, 60}});
    ASSERT_TRUE(app.RunUntil([&] { return crowd->Attack; }, 5));
    app.Run(120);
    // The running hop lifts the whole crowd by up to 0.25; a pull to any other
    // height would have moved the unit more than a metre by now.
    EXPECT_NEAR(Unit(0)->Position().y, 0.5f, 0.3f) << "a pulled unit must not float off the road";
}

TEST_F(UnitReactions, FightEndsWhenTheGroupIsDownToOneChild) {
    Crowd(4, 0.3f);
    StartStill();
    game::EnemyManager* enemies = Fight({{0, 0.5f, 40}, {1, 0.5f, 40}});
    ASSERT_TRUE(app.RunUntil([&] { return crowd->Attack; }, 5));
    ASSERT_EQ(gm->Speed, 3.0f);
    // A unit far off its place: the re-layout at the end of the fight brings it back.
    Unit(3)->SetLocalPosition({3, 0.5f, 3});
    engine::Destroy(&enemies->GetTransform().GetChild(1)->GetGameObject());
    app.Step();  // destroyed at the end of this frame
    ASSERT_EQ(enemies->GetTransform().ChildCount(), 1u);
    app.Step();
    EXPECT_FALSE(crowd->Attack);
    EXPECT_EQ(gm->Speed, 8.0f);
    EXPECT_FALSE(zone->ActiveSelf());
    Seconds(0.6f);
    const float r = std::sqrt(3.0f) * 0.3f, a = crowd->Radius * 3;
    EXPECT_NEAR(Unit(3)->LocalPosition().x, r * std::cos(a), 1e-3f);
    EXPECT_NEAR(Unit(3)->LocalPosition().z, r * std::sin(a), 1e-3f);
}

// Nothing to trade: the fight stops at once, and the count rules decide what
// follows.
TEST_F(UnitReactions, AFightWithNoEnemiesIsOverInItsFirstFrameAndTheRunGoesOn) {
    Crowd(3);
    StartStill();
    Fight({});
    ASSERT_TRUE(app.RunUntil([&] { return !zone->ActiveSelf(); }, 5)) << "the fight never ended";
    EXPECT_FALSE(crowd->Attack);
    EXPECT_TRUE(gm->State);
    EXPECT_EQ(gm->Speed, 8.0f);
}

TEST_F(UnitReactions, AFightWhoseUnitsAreAllGoneStopsOnTheDiedPanel) {
    Crowd(3);
    StartStill();
    Fight({{0, 0.5f, 40}, {1, 0.5f, 40}, {2, 0.5f, 40}});  // far off
    ASSERT_TRUE(app.RunUntil([&] { return crowd->Attack; }, 5));
    for (size_t i = 0; i < parent->ChildCount(); ++i)
        Unit(i)->GetGameObject().GetComponent<game::Chibi>()->killChibi();
    app.Run(2);
    EXPECT_FALSE(crowd->Attack);
    EXPECT_FALSE(gm->State);
    EXPECT_TRUE(game::UIManager::Instance()->diedPanel->ActiveSelf());
}

TEST_F(UnitReactions, JumpPadLandingsReLayOutOnceAfterTheLast) {
    Crowd(6);
    // Three units meet a pad in turn, 0.3 s apart; the pad leaves at once so
    // that no unit lands on it again.
    GameObject* pad = Box("JumpPad", {0, 0.5f, -30});
    for (size_t i : {1, 3, 5}) {
        pad->GetTransform().SetPosition(Unit(i)->Position());
        app.Run(2);
        pad->GetTransform().SetPosition({0, 0.5f, -30});
        Seconds(0.3f - 2 * kDt);
    }
    EXPECT_EQ(crowd->JumpingChibi, 3);  // at about 0.9 s

    crowd->minChibiX = 123;  // any layout rewrites it
    Seconds(0.25f);          // the first landing, at about 1.0 s
    EXPECT_EQ(crowd->JumpingChibi, 2);
    EXPECT_EQ(crowd->minChibiX, 123);
    Seconds(0.3f);
    EXPECT_EQ(crowd->JumpingChibi, 1);
    EXPECT_EQ(crowd->minChibiX, 123);
    Seconds(0.3f);
    EXPECT_EQ(crowd->JumpingChibi, 0);
    EXPECT_NE(crowd->minChibiX, 123);
    EXPECT_EQ(Count(), 6);
}

class FinishWalls : public UnitReactions {
protected:
    GameObject* Wall(const char* name, Vector3 at) {
        GameObject* w = Box("FinishWall", at, {0.3f, 0.3f, 0.3f});
        w->SetName(name);
        w->AddComponent<engine::MeshRenderer>();
        return w;
    }
    // Brings the wall onto unit i until that unit has hit it.
    void Hit(GameObject* wall, size_t i) {
        Transform* unit = Unit(i);
        engine::Ref<GameObject> u(&unit->GetGameObject());
        wall->GetTransform().SetPosition(unit->Position());
        ASSERT_TRUE(app.RunUntil([&] { return !u; }, 5));
        wall->GetTransform().SetPosition({0, 0.5f, -30});
        app.Step();
    }
};

TEST_F(FinishWalls, EverySixthHitAcrossWallsKnocksOneDown) {
    game::Chibi::finishWallHitCount = 0;
    Crowd(12);
    GameObject* a = Wall("A", {-3, 0.5f, -30});
    GameObject* b = Wall("B", {3, 0.5f, -30});
    engine::Ref<GameObject> bRef(b);
    for (int hit = 0; hit < 4; ++hit) Hit(a, parent->ChildCount() - 1);
    EXPECT_EQ(game::Chibi::finishWallHitCount, 4);
    Hit(b, parent->ChildCount() - 1);
    EXPECT_EQ(game::Chibi::finishWallHitCount, 5);
    EXPECT_EQ(gm->WallCount, 0);
    EXPECT_TRUE(b->GetComponent<engine::BoxCollider>()->Enabled());

    Hit(b, parent->ChildCount() - 1);  // the sixth
    EXPECT_EQ(game::Chibi::finishWallHitCount, 0);
    EXPECT_EQ(gm->WallCount, 1);
    EXPECT_EQ(Count(), 6);
    EXPECT_FALSE(b->GetComponent<engine::BoxCollider>()->Enabled());
    EXPECT_TRUE(a->GetComponent<engine::BoxCollider>()->Enabled());
    Seconds(0.5f);
    ASSERT_TRUE(bRef);
    EXPECT_LT(b->GetComponent<engine::MeshRenderer>()->color.a, 1.0f);
    Seconds(0.6f);
    EXPECT_FALSE(bRef) << "the knocked-off wall is gone after its 1 s fall";
}

TEST_F(FinishWalls, HitsLeftOverCarryIntoTheNextStage) {
    game::Chibi::finishWallHitCount = 0;
    Crowd(4);
    GameObject* a = Wall("A", {0, 0.5f, -30});
    for (int hit = 0; hit < 3; ++hit) Hit(a, parent->ChildCount() - 1);
    ASSERT_EQ(game::Chibi::finishWallHitCount, 3);

    gm->ReStart();
    app.Step();
    crowd = game::ChibiManager::Instance();
    gm = game::GameManager::Instance();
    parent = crowd->chibiParent.Get();
    ASSERT_EQ(game::Chibi::finishWallHitCount, 3);
    crowd->DistanceFactor = 1;
    crowd->FormatChibi();
    Seconds(0.6f);
    ASSERT_EQ(Count(), 4);

    GameObject* next = Wall("Next", {0, 0.5f, -30});
    Hit(next, 3);
    Hit(next, 2);
    EXPECT_EQ(gm->WallCount, 0);
    Hit(next, 1);  // the stage's third hit, the process's sixth
    EXPECT_EQ(gm->WallCount, 1);
    EXPECT_FALSE(next->GetComponent<engine::BoxCollider>()->Enabled());
}

TEST_F(UnitReactions, RampStartsTheCardProgressOnceAndKeepsTheUnitsCounted) {
    Crowd(3, 0.3f);
    StartStill();
    engine::Ref<GameObject> ramp(Box("SuperJump", {0, 0.5f, 0}, {8, 2, 8}));
    app.Step();
    app.Step();
    EXPECT_EQ(gm->Speed, game::Chibi::kSuperJumpSpeed);
    EXPECT_FALSE(FirstChild().ActiveSelf());
    ramp->SetActive(false);
    EXPECT_TRUE(gm->State);
    gm->Speed = 0;
    Seconds(2.0f);
    for (Transform* unit : parent->Children()) EXPECT_NEAR(unit->LocalScale().x, 0.0f, 1e-3f);
    Seconds(0.4f);  // past the 2.3 s jump
    EXPECT_FALSE(gm->State);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(parent->ChildCount(), 3u);
    // HUD issue: the grading of the stage card starts from here.
}

}  // namespace
}  // namespace crowd_test
