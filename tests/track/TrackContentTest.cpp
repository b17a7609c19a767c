// The shipped track templates: what the other parts rely on them to carry.
#include <string>

#include "TrackFixture.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "game/track/CoinManager.h"
#include "game/track/EnemyManager.h"
#include "game/track/FinishWallManager.h"
#include "game/track/Gate.h"
#include "game/track/GateManager.h"
#include "game/track/RoadWidth.h"
#include "game/track/TrackManager.h"
#include "game/track/obstacles/CactusWithJumpPad.h"
#include "game/track/obstacles/Obstacle.h"

namespace {

// Loads the shipped templates by name and checks the tags, triggers, references and measures that
// game code depends on. Most checks read the template itself. The track is copied first, because
// its wall lists are filled at run time. A failure here points at the template data or at a
// constant it has to agree with, such as roadWidth or kStandHeight, rather than at the logic of a
// single component.
class TrackContent : public track_test::TrackFixture {
protected:
    // Records a failure but still returns the null, because gtest's ASSERT macros work only in
    // functions that return void. A caller that goes on to use the root needs an ASSERT_TRUE of
    // its own.
    engine::GameObject* Load(const char* name) {
        std::string error;
        engine::GameObject* root = engine::Resources::Load(name, error);
        EXPECT_TRUE(root) << name << ": " << error;
        return root;
    }
    // An object without a BoxCollider counts as no trigger, so a missing box fails the same check
    // as a solid one.
    static bool IsTrigger(const engine::GameObject& go) {
        auto* box = go.GetComponent<engine::BoxCollider>();
        return box && box->isTrigger;
    }
};

TEST_F(TrackContent, ObstacleTemplatesCarryTheirHazardsAndMotions) {
    struct Kind {
        const char* name;
        bool moves;
        bool blade;
    } kinds[] = {
        {"AroundSawBlade", true, true},     {"Cactus", false, false}, {"Hammer", true, false},
        {"HorizontalSawBlade", true, true}, {"Knife", true, false},   {"Spine", false, false},
        {"CactusWithJumpPad", false, false}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        engine::GameObject* root = Load(k.name);
        ASSERT_TRUE(root);
        auto* obstacle = root->GetComponent<game::Obstacle>();
        ASSERT_TRUE(obstacle);
        // The template name and the component's type name must agree, so a template carrying the
        // wrong obstacle component is caught.
        EXPECT_EQ(std::string(obstacle->TypeName()), k.name);
        EXPECT_TRUE(root->CompareTag("Obstacle"));
        EXPECT_TRUE(IsTrigger(*root));
        // Standing kinds are not held to a speed.
        if (k.moves) {
            EXPECT_GT(obstacle->Speed, 0);
        }
        if (k.blade) {
            // The blade has to be the first child; the count is asserted so that GetChild(0) has
            // something to return.
            ASSERT_GE(root->GetTransform().ChildCount(), 1u);
            auto* mesh = root->GetTransform()
                             .GetChild(0)
                             ->GetGameObject()
                             .GetComponent<engine::MeshRenderer>();
            ASSERT_TRUE(mesh);
            EXPECT_EQ(mesh->mesh, "blade");
        }
        // roadWidth is measured from the middle to one edge, so the template may stand anywhere
        // from -roadWidth to roadWidth.
        EXPECT_LE(std::fabs(root->GetTransform().LocalPosition().x), game::roadWidth);
    }
    auto* pad = Load("CactusWithJumpPad")->GetComponent<game::CactusWithJumpPad>();
    ASSERT_TRUE(pad->ramp);
    // The ramp is an object apart from the root, with its own tag and trigger: the root counts as
    // an Obstacle while the ramp counts as a JumpPad.
    EXPECT_TRUE(pad->ramp.Get()->GetGameObject().CompareTag("JumpPad"));
    EXPECT_TRUE(IsTrigger(pad->ramp.Get()->GetGameObject()));
}

TEST_F(TrackContent, GateElementHoldsAPairAZoneAndAGroup) {
    engine::GameObject* root = Load("GateElement");
    ASSERT_TRUE(root);
    auto* pair = root->GetComponent<game::GateManager>();
    ASSERT_TRUE(pair);
    ASSERT_EQ(pair->gateList.size(), 2u);
    engine::Transform* parent = pair->gateList[0].Get()->GetTransform().Parent();
    for (size_t i = 0; i < 2; ++i) {
        game::Gate* gate = pair->gateList[i].Get();
        ASSERT_TRUE(gate);
        EXPECT_EQ(parent->GetChild(i), &gate->GetTransform());  // the pair's first two children
        EXPECT_TRUE(gate->GetGameObject().CompareTag("Gate"));
        EXPECT_TRUE(IsTrigger(gate->GetGameObject()));
        EXPECT_TRUE(gate->gateText);
    }
    engine::Transform* zone = root->GetTransform().Find("EnemyZone");
    ASSERT_TRUE(zone);
    EXPECT_TRUE(zone->GetGameObject().CompareTag("EnemyZone"));
    EXPECT_TRUE(IsTrigger(zone->GetGameObject()));
    auto* group = zone->GetGameObject().GetComponentInChildren<game::EnemyManager>(true);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetTransform().ChildCount(), 0u);  // the label must not count as an enemy
    ASSERT_TRUE(group->CounterTxt);
    EXPECT_TRUE(group->tweener);
    engine::GameObject* enemy = group->enemyPrefab.Get();
    ASSERT_TRUE(enemy);
    // The tag and trigger belong on the prefab, since the group holds no enemies until Init copies
    // it.
    EXPECT_TRUE(enemy->CompareTag("Enemy"));
    EXPECT_TRUE(IsTrigger(*enemy));
    // Enemies stand where the crowd's units run.
    EXPECT_NEAR(group->GetTransform().Position().y + game::EnemyManager::kStandHeight, 0.5f, 1e-5f);
}

TEST_F(TrackContent, TrackHasLinesWallsInOneLaneAndTheRamp) {
    engine::GameObject* tmpl = Load("Track");
    ASSERT_TRUE(tmpl);
    // FinishWallManager fills its lists on a live object, so the checks below need a copy and not
    // the template.
    engine::GameObject* track = engine::Instantiate(*tmpl);
    engine::Transform& t = track->GetTransform();
    EXPECT_TRUE(t.Find("FinishLine")->GetGameObject().CompareTag("Finish"));
    EXPECT_TRUE(IsTrigger(t.Find("FinishLine")->GetGameObject()));
    engine::Transform* ramp = t.Find("Ramp");
    EXPECT_TRUE(ramp->GetGameObject().CompareTag("SuperJump"));
    EXPECT_TRUE(IsTrigger(ramp->GetGameObject()));
    EXPECT_TRUE(engine::MeshLibrary::Has("road"));

    auto* manager = track->GetComponent<game::TrackManager>();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->obstaclePrefabs.size(), 7u);
    const float finish = manager->finishLineZPosition;
    EXPECT_EQ(manager->startLineZPosition, 0);

    auto* walls = t.Find("FinishWalls")->GetGameObject().GetComponent<game::FinishWallManager>();
    ASSERT_TRUE(walls);
    ASSERT_EQ(walls->walls.size(), 20u);
    const float z0 = walls->walls[0].Get()->GetTransform().Position().z;
    // The walls begin beyond the finish line.
    EXPECT_GT(z0, finish);
    for (size_t i = 0; i < 20; ++i) {
        engine::GameObject& wall = *walls->walls[i].Get();
        EXPECT_TRUE(wall.CompareTag("FinishWall"));
        EXPECT_TRUE(IsTrigger(wall));
        const engine::Vector3 p = wall.GetTransform().Position();
        // Sharing the first wall's x is what puts all the walls in one lane.
        EXPECT_EQ(p.x, walls->walls[0].Get()->GetTransform().Position().x);
        EXPECT_FLOAT_EQ(p.z, z0 + 2.5f * i);
        // Twenty walls run from "#20" down to "#1", so no label reaches zero.
        EXPECT_EQ(walls->texts[i].Get()->text, "#" + std::to_string(20 - static_cast<int>(i)));
        // The hue advances by 1/20 a wall. Wall 1 has hue 0.05, which gives a green of 0.3; the
        // green channel is the one compared.
        const engine::Color want = engine::math::HSVToRGB(i / 20.0f, 1, 1);
        EXPECT_NEAR(walls->materials[i].Get()->color.g, want.g, 1e-5f);
    }
    // The lane: a crowd of 60 hugging the right edge (spiral step 0.3, units
    // 0.4 wide) keeps clear of it.
    const engine::Transform& w = walls->walls[0].Get()->GetTransform();
    // The wall's x is its centre, so half its world width gives the edge nearer the crowd.
    const float laneRight = w.Position().x + 0.5f * w.LossyScale().x;
    // The outermost of 60 units is at radius 0.3 * sqrt(59), about 2.30. A crowd against the right
    // edge spans twice that, about 4.61. Half a unit (0.2) and a gap of 0.5 bring it to about
    // 5.31, and the lane must end further left than that. A wider wall, a larger spiral step or a
    // narrower road uses up this room.
    EXPECT_LT(laneRight, game::roadWidth - 2 * 0.3f * std::sqrt(59.0f) - 0.2f - 0.5f);
    // The other side of the lane stays on the road; the small slack absorbs float rounding.
    EXPECT_GE(w.Position().x - 0.5f * w.LossyScale().x, -game::roadWidth - 1e-4f);
    // The ramp comes after the last wall, so a run passes the whole row before reaching it.
    EXPECT_GT(ramp->Position().z, walls->walls[19].Get()->GetTransform().Position().z);
}

TEST_F(TrackContent, CoinTemplatesFit) {
    engine::GameObject* group = Load("CoinGroup");
    ASSERT_TRUE(group);
    auto* coins = group->GetComponent<game::CoinManager>();
    ASSERT_TRUE(coins && coins->coinPrefab);
    // As with enemies, the trigger has to be on the prefab that gets copied.
    EXPECT_TRUE(IsTrigger(*coins->coinPrefab.Get()));
    // The fullest group stays near the road: centre within 2.4, spiral radius small.
    EXPECT_LE(0.6f * game::roadWidth + coins->DistanceFactor * std::sqrt(50.0f),
              game::roadWidth + 0.25f);
}

}  // namespace
