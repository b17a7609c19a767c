// The formation spawner: units matched to points, and the walk onto them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Instantiate.h"
#include "game/formations/ChibiBoxFormation.h"
#include "game/formations/ChibiFormation.h"
#include "game/formations/HexagonFormation.h"
#include "tests/formations/FieldNames.h"

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using namespace game;

namespace {

// Largest distance, in scene units, at which a unit still counts as standing on its point.
constexpr float kEps = 1e-5f;

// Stands in for an owner that wants the units to follow every frame.
class FormationDriver : public engine::Component {
public:
    // Update() dereferences this without a check, so it has to be set before the first frame runs;
    // SetUp() does so in the same statement that adds the driver.
    ChibiFormation* spawner = nullptr;
    void Update() override { spawner->SetFormation(); }
};

// One group object carries a box layout, the spawner and the driver. Each runtime.Frame() runs the
// driver's Update(), which calls SetFormation(); a test changes a setting, runs a frame and then
// reads _points and _spawnedUnits.
class Spawner : public testing::Test {
protected:
    void SetUp() override {
        // The template lives in a scene of its own, apart from the group, so it is never mistaken
        // for one of the spawned units.
        engine::Scene& templates = runtime.CreateDormantScene("Templates");
        prefab = templates.CreateObject("Unit");
        group = GameObject::Create("Group");
        group->GetTransform().SetPosition(kCentre);
        box = group->AddComponent<ChibiBoxFormation>();
        spawner = group->AddComponent<ChibiFormation>();
        spawner->_chibiPrefab = prefab;
        group->AddComponent<FormationDriver>()->spawner = spawner;
    }

    // Where unit i should stand once it has arrived.
    Vector3 Target(size_t i) const {
        // Uses the points left by the last frame, so run a frame after changing the layout before
        // calling this, and keep i below _points.size(). The group's rotation plays no part in the
        // sum.
        return group->GetTransform().Position() + spawner->_points[i];
    }
    Vector3 UnitPosition(size_t i) const {
        return spawner->_spawnedUnits[i]->GetTransform().Position();
    }

    // Away from the origin, so a unit placed on the bare layout point, without the group's
    // position added, would miss its target by far more than kEps.
    const Vector3 kCentre{10, 0, 20};
    engine::Runtime runtime;
    GameObject* prefab = nullptr;
    GameObject* group = nullptr;
    // Plain pointers that own nothing. A test that destroys box must not use it again, because
    // unlike a Ref it does not turn null.
    ChibiBoxFormation* box = nullptr;
    ChibiFormation* spawner = nullptr;
};

TEST_F(Spawner, FirstUpdateSpawnsOneUnitOnEachPoint) {
    box->SetUnitCount(5);
    // No further frames follow, so the units must already be on their points when this one ends.
    runtime.Frame(0.5f);

    ASSERT_EQ(spawner->_points.size(), 5u);
    ASSERT_EQ(spawner->_spawnedUnits.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const GameObject& unit = *spawner->_spawnedUnits[i];
        EXPECT_EQ(unit.GetTransform().Parent(), &group->GetTransform()) << i;
        const Vector3 p = UnitPosition(i);
        EXPECT_NEAR(glm::length(p - Target(i)), 0, kEps) << i;
    }
}

TEST_F(Spawner, ShrinkingLayoutRemovesTheNewestUnits) {
    box->SetUnitCount(7);
    runtime.Frame(0.02f);
    // A copy of the Refs, because the spawner's own list is about to shrink. A Ref to a destroyed
    // object tests false, which is how the removed units are recognised below.
    const std::vector<Ref<GameObject>> before = spawner->_spawnedUnits;
    ASSERT_EQ(before.size(), 7u);

    box->SetUnitCount(4);
    runtime.Frame(0.02f);

    ASSERT_EQ(spawner->_spawnedUnits.size(), 4u);
    // Compares identity, not only the count: units 0 to 3 must be the same objects as before, so
    // removal has to come off the end of the list.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(spawner->_spawnedUnits[i], before[i]) << i;
    for (size_t i = 4; i < 7; ++i) EXPECT_FALSE(before[i]) << "unit " << i << " still alive";

    // The survivors walk towards the smaller box's points, not their old ones.
    runtime.RunFrames(200, 0.05f);
    // 200 frames of 0.05 s are ten simulated seconds at the default speed. Target() reads the
    // four-unit layout here, since _points was refreshed along the way.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(glm::length(UnitPosition(i) - Target(i)), 0, kEps);
}

TEST_F(Spawner, GrowingLayoutKeepsUnitsAndAddsForNewPoints) {
    box->SetUnitCount(2);
    runtime.Frame(0.02f);
    const std::vector<Ref<GameObject>> before = spawner->_spawnedUnits;

    box->SetUnitCount(6);
    runtime.Frame(0.02f);
    ASSERT_EQ(spawner->_spawnedUnits.size(), 6u);
    // Growth appends: the first two entries stay the same objects at the same indexes, and new
    // units are added only for points 2 to 5.
    EXPECT_EQ(spawner->_spawnedUnits[0], before[0]);
    EXPECT_EQ(spawner->_spawnedUnits[1], before[1]);
}

TEST_F(Spawner, StepIsBoundedBySpeedTimesFrameTime) {
    const struct {
        const char* name;
        // expectedLeft is away minus speed * dt, but never below zero: 10 - 2 * 0.5 = 9, while 0.5
        // - 1 would be negative and gives 0, so a unit lands instead of overshooting.
        float away, speed, dt, expectedLeft;
    } cases[] = {
        {"far: moves one unit", 10, 2, 0.5f, 9},
        {"within reach: lands", 0.5f, 2, 0.5f, 0},
        {"exactly one step: lands", 1, 2, 0.5f, 0},
        {"standing still", 3, 0, 0.5f, 3},
        {"no time passed", 3, 2, 0, 3},
    };
    box->SetUnitCount(1);
    // This frame only creates the unit; the cases below place it by hand.
    runtime.Frame(0.02f);
    ASSERT_EQ(spawner->_spawnedUnits.size(), 1u);
    engine::Transform& unit = spawner->_spawnedUnits[0]->GetTransform();
    // Normalises to (0.6, 0, -0.8), so the walk crosses both axes and a step taken along x or z
    // alone would show.
    const Vector3 dir = glm::normalize(Vector3(3, 0, -4));

    for (const auto& c : cases) {
        spawner->_unitSpeed = c.speed;
        // Placed afresh for each case, so no case depends on where the previous one left the unit.
        unit.SetPosition(Target(0) + dir * c.away);
        runtime.Frame(c.dt);
        const Vector3 left = UnitPosition(0) - Target(0);
        EXPECT_NEAR(glm::length(left), c.expectedLeft, kEps) << c.name;
        // A unit that has landed leaves a vector of about zero length, which has no usable
        // direction to normalise.
        if (c.expectedLeft > 0) {
            // along the straight line, not sideways
            EXPECT_NEAR(glm::length(glm::normalize(left) - dir), 0, 1e-4f) << c.name;
        }
    }
}

TEST_F(Spawner, UnitsFollowTheObjectButNotItsRotation) {
    box->SetUnitCount(4);
    runtime.Frame(0.02f);
    group->GetTransform().SetPosition(kCentre + Vector3(0, 0, 5));
    group->GetTransform().SetRotation(engine::math::Euler(0, 90, 0));
    // 1000 * 0.02 s allows a step of 20 units, well over the 5 the group moved, so one frame is
    // enough to arrive.
    spawner->_unitSpeed = 1000;
    runtime.Frame(0.02f);
    for (size_t i = 0; i < 4; ++i) {
        // Built from the known new centre and the raw point. A spawner that turned the points by
        // the group's 90 degrees would put the units elsewhere.
        EXPECT_NEAR(
            glm::length(UnitPosition(i) - (kCentre + Vector3(0, 0, 5) + spawner->_points[i])), 0,
            kEps);
    }
}

TEST_F(Spawner, HexagonOfTwentyGivesNineteenUnits) {
    engine::DestroyImmediate(box);
    auto* hex = group->AddComponent<HexagonFormation>();
    // Empties the layout reference so that the next lookup starts from nothing and can find the
    // hexagon just added.
    spawner->_formation.Reset();
    hex->_unitCount = 20;
    runtime.Frame(0.02f);
    // Rings hold 1 + 6 + 12 = 19 points, and the twentieth unit would need a whole further ring of
    // 18.
    EXPECT_EQ(spawner->_spawnedUnits.size(), 19u);
    EXPECT_EQ(spawner->Formation(), hex);
}

TEST_F(Spawner, FormationIsLookedUpOnceThenKept) {
    // The field is empty until Formation() is first called; that call finds the layout on the same
    // object and stores it.
    EXPECT_FALSE(spawner->_formation);
    EXPECT_EQ(spawner->Formation(), box);
    EXPECT_EQ(spawner->_formation.Get(), box);

    // An explicitly set layout on another object wins over the own one.
    GameObject* other = GameObject::Create("Other");
    auto* hex = other->AddComponent<HexagonFormation>();
    hex->_unitCount = 7;
    // The box is still on the group, so a count of 7 can only come from the assigned hexagon on
    // the other object.
    spawner->_formation = hex;
    runtime.Frame(0.02f);
    EXPECT_EQ(spawner->_spawnedUnits.size(), 7u);
}

TEST_F(Spawner, UnitDestroyedElsewhereIsReplaced) {
    box->SetUnitCount(3);
    runtime.Frame(0.02f);
    // Leaves a dead Ref in the middle of the list, not at its end. Checking the size alone would
    // not notice it, so the loop below also tests that every entry is alive.
    engine::DestroyImmediate(spawner->_spawnedUnits[1].Get());
    runtime.Frame(0.02f);
    ASSERT_EQ(spawner->_spawnedUnits.size(), 3u);
    for (const auto& unit : spawner->_spawnedUnits) EXPECT_TRUE(unit);
}

TEST_F(Spawner, MissingLayoutOrTemplateIsLoggedOnceNotACrash) {
    engine::LogCapture log;
    engine::DestroyImmediate(box);
    runtime.RunFrames(3, 0.02f);
    EXPECT_TRUE(spawner->_spawnedUnits.empty());
    // Three frames ran without a layout; logging on each of them would give three errors.
    EXPECT_EQ(log.Errors().size(), 1u);

    log.Clear();
    auto* hex = group->AddComponent<HexagonFormation>();
    hex->_unitCount = 7;
    // A layout is present again and only the template is missing. This second problem gets its own
    // message, and again just one over three frames.
    spawner->_chibiPrefab.Reset();
    runtime.RunFrames(3, 0.02f);
    EXPECT_TRUE(spawner->_spawnedUnits.empty());
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Spawner, CopyOfAGroupOwnsItsOwnUnits) {
    box->SetUnitCount(3);
    runtime.Frame(0.02f);
    // The test driver is not a registered class; the copy needs none.
    engine::DestroyImmediate(group->GetComponent<FormationDriver>());
    // Copied after a frame has run, so the unit list and the stored layout are already filled and
    // have to be redirected to the copy's own objects.
    GameObject* copy = engine::Instantiate(*group);
    ASSERT_NE(copy, nullptr);
    auto* copied = copy->GetComponent<ChibiFormation>();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->_spawnedUnits.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(copied->_spawnedUnits[i]) << i;
        EXPECT_NE(copied->_spawnedUnits[i], spawner->_spawnedUnits[i]) << i;
        EXPECT_EQ(copied->_spawnedUnits[i]->GetTransform().Parent(), &copy->GetTransform()) << i;
    }
    // The original had already stored its own box, so a reference copied as it stood would still
    // lead to the first group.
    EXPECT_EQ(copied->Formation(), copy->GetComponent<ChibiBoxFormation>());
}

TEST(FormationRegistry, ClassesRegisterUnderTheirSceneNames) {
    using Names = std::vector<std::string>;
    for (const char* name : {"ChibiBoxFormation", "HexagonFormation", "ChibiFormation"}) {
        EXPECT_NE(engine::ComponentRegistry::Instance().Find(name), nullptr) << name;
    }
    engine::Runtime runtime;
    auto* spawner = GameObject::Create("Group")->AddComponent<ChibiFormation>();
    // The comparison covers order as well as spelling, so a renamed, added or dropped field fails
    // here.
    EXPECT_EQ(FieldNames::Of(*spawner),
              (Names{"_formation", "_chibiPrefab", "_unitSpeed", "_spawnedUnits", "_points"}));
}

}  // namespace
