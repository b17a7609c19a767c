// An enemy group: its spiral and counter, and the pull towards the crowd.
#include <cmath>

#include "TrackFixture.h"
#include "engine/render/Renderers.h"
#include "game/track/EnemyManager.h"

using game::EnemyManager;

namespace {

// Builds one enemy group with its counter label afresh for each test and checks how the group
// fills, counts and moves. Tests call Init to make the children, may overwrite their positions by
// hand, and then hand AttackThem a crowd parent. Movement shows up only once a frame has run,
// while the counts, the label and the Attack flag are read straight after the call that changes
// them.
class EnemyGroup : public track_test::TrackFixture {
protected:
    EnemyGroup() {
        engine::GameObject* label = engine::GameObject::Create("Counter");
        counter = label->AddComponent<engine::TextMesh>();
        engine::GameObject* go = engine::GameObject::Create("Group");
        group = go->AddComponent<EnemyManager>();
        group->enemyPrefab = Template("Enemy");
        group->CounterTxt = counter;
        group->DistanceFactor = 1;
        group->Radius = 2.4f;
    }
    // A crowd parent with `n` units, the first at `first`.
    engine::Transform* Crowd(int n, engine::Vector3 first) {
        engine::GameObject* parent = engine::GameObject::Create("Chibis");
        for (int i = 0; i < n; ++i) {
            engine::GameObject* u = engine::GameObject::Create("Unit", &parent->GetTransform());
            // Units line up 0.5 apart towards smaller z, so Crowd(2, {0, 0.5f, 10}) stands at z 10
            // and 9.5.
            u->GetTransform().SetPosition(first + engine::Vector3(0, 0, -0.5f * i));
        }
        return &parent->GetTransform();
    }
    engine::Transform& G() { return group->GetTransform(); }

    engine::TextMesh* counter = nullptr;
    EnemyManager* group = nullptr;
};

TEST_F(EnemyGroup, InitFillsTheSpiralAndTheLabel) {
    group->Init(20);
    ASSERT_EQ(G().ChildCount(), 20u);
    EXPECT_EQ(group->enemyCount.Value(), 20);
    EXPECT_EQ(counter->text, "20");
    EXPECT_EQ(G().GetChild(0)->LocalPosition(), engine::Vector3(0, 2.5f, 0));
    const engine::Vector3 fourth = G().GetChild(4)->LocalPosition();
    // Child 4 sits at radius DistanceFactor * sqrt(4) = 2 and angle 4 * Radius = 9.6 radians.
    EXPECT_NEAR(fourth.x, 2 * std::cos(9.6f), 1e-5f);
    EXPECT_EQ(fourth.y, 2.5f);
    EXPECT_NEAR(fourth.z, 2 * std::sin(9.6f), 1e-5f);

    // Each kill lowers the label.
    group->enemyCount = group->enemyCount.Value() - 1;
    // No frame runs in between, so the assignment to enemyCount itself has to refresh the label.
    EXPECT_EQ(counter->text, "19");
}

TEST_F(EnemyGroup, EmptyOrBrokenGroupsStillShowTheirCount) {
    // The old text makes sure that the "0" below was written by Init.
    counter->text = "stale";
    group->Init(0);
    EXPECT_EQ(G().ChildCount(), 0u);
    EXPECT_EQ(counter->text, "0");

    group->enemyPrefab = nullptr;
    group->Init(5);
    EXPECT_EQ(G().ChildCount(), 0u);
    EXPECT_TRUE(Logged("has no enemyPrefab"));
    group->Init(-3);  // nothing made, nothing logged as a crash
    EXPECT_EQ(counter->text, "0");
}

TEST_F(EnemyGroup, OnlyEnemiesWithinReachCloseTheGapEachFrame) {
    group->Init(3);
    G().GetChild(0)->SetPosition({0, 0.5f, 10});
    G().GetChild(1)->SetPosition({0, 0.5f, 14});  // 4 from the first unit
    G().GetChild(2)->SetPosition({0, 0.5f, 15});  // 5 away
    engine::Transform* crowd = Crowd(2, {0, 0.5f, 10});
    group->AttackThem(crowd);
    EXPECT_TRUE(group->Attack);

    const float dt = 0.1f;
    rt.Frame(dt);
    // The expected step uses the delta the engine reports, not the dt passed in.
    const float t = engine::Time::DeltaTime();
    // The enemy covers gap * t in a frame: with t = 0.1 the gap of 4 shrinks by 0.4, to z 13.6.
    EXPECT_NEAR(G().GetChild(1)->Position().z, 14 - 4 * t, 1e-4f);
    EXPECT_EQ(G().GetChild(2)->Position().z, 15);
    EXPECT_EQ(G().GetChild(0)->Position().z, 10);  // already there
}

TEST_F(EnemyGroup, NoPullAgainstALastUnitOrWhenIdle) {
    group->Init(3);
    G().GetChild(1)->SetPosition({0, 0.5f, 13});
    // The lone unit is 3 away, within reach, so distance cannot be what keeps the enemy still.
    engine::Transform* lone = Crowd(1, {0, 0.5f, 10});
    rt.Frame(0.1f);
    EXPECT_EQ(G().GetChild(1)->Position().z, 13);  // not attacking yet
    group->AttackThem(lone);
    rt.Frame(0.1f);
    EXPECT_EQ(G().GetChild(1)->Position().z, 13);  // one unit left: nobody moves
}

TEST_F(EnemyGroup, StopAttackingEndsTheFightAndStopsTheRoad) {
    group->Init(3);
    // Set to true first, so that the false below can only come from the fight.
    Gm().State = true;
    group->AttackThem(Crowd(2, {0, 0.5f, 0}));
    group->StopAttacking();
    EXPECT_FALSE(group->Attack);
    EXPECT_FALSE(Gm().State);
}

}  // namespace
