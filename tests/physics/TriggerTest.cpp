// Trigger callbacks driven through the runtime's fixed step.
#include "PhysicsFixture.h"

namespace physics_test {
namespace {

// Each rt.Frame(kStep) must run a physics step, as the tests read the log right after a single
// call.
constexpr float kStep = 0.02f;

using Triggers = PhysicsFixture;

TEST_F(Triggers, EnterOnceThenExitOnceToBothObjects) {
    GameObject* a = Box("A");
    GameObject* b = Box("B", {.position = {0.5f, 0, 0}});
    rt.Frame(kStep);
    EXPECT_EQ(Take(), (Events{"A+B", "B+A"}));
    rt.Frame(kStep);
    EXPECT_TRUE(Take().empty()) << "staying inside sends nothing";
    // B now starts at x = 2.5 while A ends at 0.5.
    b->GetTransform().SetPosition({3, 0, 0});
    rt.Frame(kStep);
    EXPECT_EQ(Take(), (Events{"A-B", "B-A"}));
    rt.Frame(kStep);
    EXPECT_TRUE(Take().empty());
    (void)a;
}

// Box already gives A one listener, so A ends up with two live ones and one disabled. Both live
// ones hear the event before B's does, and the disabled one adds no third "A+B".
TEST_F(Triggers, EveryLiveTriggerComponentOfBothObjectsHearsIt) {
    GameObject* a = Box("A");
    Box("B", {.position = {0.5f, 0, 0}});
    auto* second = a->AddComponent<TriggerLog>();
    second->log = &log;
    auto* disabled = a->AddComponent<TriggerLog>();
    disabled->log = &log;
    disabled->SetEnabled(false);
    rt.Frame(kStep);
    EXPECT_EQ(Take(), (Events{"A+B", "A+B", "B+A"}));
}

// Unit boxes 1.0 apart share the plane x = 0.5, which counts as contact; moving B by 0.001 more
// opens a gap and must end it.
TEST_F(Triggers, TouchingFacesCountAndAGapDoesNot) {
    Box("A");
    GameObject* b = Box("B", {.position = {1.0f, 0, 0}});
    rt.Frame(kStep);
    EXPECT_EQ(Take().size(), 2u);
    b->GetTransform().SetPosition({1.001f, 0, 0});
    rt.Frame(kStep);
    EXPECT_EQ(Take(), (Events{"A-B", "B-A"}));
}

TEST_F(Triggers, TwoSolidCollidersReportNothing) {
    Box("A", {.trigger = false});
    GameObject* b = Box("B", {.position = {0.5f, 0, 0}, .trigger = false});
    rt.Frame(kStep);
    EXPECT_TRUE(Take().empty());
    // One trigger in the pair is enough. The flag is flipped with no re-enabling, so the change
    // has to be noticed by the next step.
    BoxOf(b).isTrigger = true;
    rt.Frame(kStep);
    EXPECT_EQ(Take(), (Events{"A+B", "B+A"}));
}

// Both colliders are triggers at the same place, a setup that would report contact between two
// objects; sharing the object is what rules the pair out.
TEST_F(Triggers, CollidersOfOneObjectNeverMeetEachOther) {
    GameObject* a = Box("A");
    a->AddComponent<BoxCollider>()->isTrigger = true;
    rt.Frame(kStep);
    EXPECT_TRUE(Take().empty());
}

// ---- ways a contact ends without an exit ----

enum class End {
    // The first three ways can be undone by the matching call; after the last three the collider
    // is gone for good.
    DisableCollider,
    DeactivateObject,
    DeactivateParent,
    DestroyObject,
    DestroyCollider,
    DestroyImmediate
};

struct EndCase {
    const char* name;
    End how;
    bool canReturn;  // can be undone, and then must enter afresh
};

// PhysicsFixture already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class ContactEnds : public PhysicsFixture, public ::testing::WithParamInterface<EndCase> {};

// A hangs under Parent so that deactivating the parent reaches its collider too.
TEST_P(ContactEnds, WithoutExitAndReturnEntersAgain) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* a = Box("A", {}, &parent->GetTransform());
    GameObject* b = Box("B", {.position = {0.5f, 0, 0}});
    rt.Frame(kStep);
    // Without a contact to end, the silence checked below would prove nothing.
    ASSERT_EQ(Take().size(), 2u);

    switch (GetParam().how) {
        case End::DisableCollider:
            BoxOf(a).SetEnabled(false);
            break;
        case End::DeactivateObject:
            a->SetActive(false);
            break;
        case End::DeactivateParent:
            parent->SetActive(false);
            break;
        case End::DestroyObject:
            Destroy(a);
            break;
        case End::DestroyCollider:
            // Here the object and its TriggerLog live on, so A still has a listener that would
            // record a wrongly sent exit.
            Destroy(&BoxOf(a));
            break;
        case End::DestroyImmediate:
            DestroyImmediate(a);
            break;
    }
    // Several frames let a deferred destroy finish and would catch an exit that arrives late.
    rt.RunFrames(3, kStep);
    EXPECT_TRUE(Take().empty()) << "no exit for " << GetParam().name;
    // The contact itself must be gone, not just its messages.
    EXPECT_EQ(world.ContactCount(), 0u);
    // The destroy cases have to stop here: the code below uses a again.
    if (!GetParam().canReturn) return;

    switch (GetParam().how) {
        case End::DisableCollider:
            BoxOf(a).SetEnabled(true);
            break;
        case End::DeactivateObject:
            a->SetActive(true);
            break;
        case End::DeactivateParent:
            parent->SetActive(true);
            break;
        default:
            break;
    }
    rt.Frame(kStep);
    EXPECT_EQ(Take(), (Events{"B+A", "A+B"})) << "re-enabled collider registers after B";
    (void)b;
}

INSTANTIATE_TEST_SUITE_P(Ways, ContactEnds,
                         ::testing::Values(EndCase{"DisableCollider", End::DisableCollider, true},
                                           EndCase{"DeactivateObject", End::DeactivateObject, true},
                                           EndCase{"DeactivateParent", End::DeactivateParent, true},
                                           EndCase{"DestroyObject", End::DestroyObject, false},
                                           EndCase{"DestroyCollider", End::DestroyCollider, false},
                                           EndCase{"DestroyImmediate", End::DestroyImmediate,
                                                   false}),
                         [](const auto& p) { return std::string(p.param.name); });

// No step runs while A is off, yet the old contact must not survive unnoticed. The fresh enter
// shows it was dropped, and B now comes first because A registered again behind it.
TEST_F(Triggers, DisabledAndEnabledBetweenStepsEntersAfresh) {
    GameObject* a = Box("A");
    Box("B", {.position = {0.5f, 0, 0}});
    rt.Frame(kStep);
    Take();
    BoxOf(a).SetEnabled(false);
    BoxOf(a).SetEnabled(true);
    rt.Frame(kStep);
    EXPECT_EQ(Take(), (Events{"B+A", "A+B"}));
}

// ---- layers ----

struct LayerCase {
    int layerA, layerB;
    std::vector<std::pair<int, int>> ignored;
    bool touch;
};

class Layers : public PhysicsFixture, public ::testing::WithParamInterface<LayerCase> {};

// One contact means two log entries, one from each object, hence 2 or 0.
TEST_P(Layers, IgnoreMatrixDecides) {
    const LayerCase& c = GetParam();
    for (auto [x, y] : c.ignored) Physics::IgnoreLayerCollision(x, y);
    Box("A", {.layer = c.layerA});
    Box("B", {.position = {0.5f, 0, 0}, .layer = c.layerB});
    rt.Frame(kStep);
    EXPECT_EQ(Take().size(), c.touch ? 2u : 0u);
}

// Ignoring 3 with 3 must leave 3 with 0 alone, and ignoring 5 and 6 each with itself must leave 5
// with 6. The 3 and 8 cases name the pair in either order, and 31 covers the top layer.
INSTANTIATE_TEST_SUITE_P(
    Matrix, Layers,
    ::testing::Values(LayerCase{0, 0, {}, true}, LayerCase{3, 3, {{3, 3}}, false},
                      LayerCase{3, 0, {{3, 3}}, true}, LayerCase{3, 8, {{8, 3}}, false},
                      LayerCase{8, 3, {{3, 8}}, false}, LayerCase{31, 0, {{31, 1}}, true},
                      LayerCase{31, 31, {{31, 31}}, false},
                      LayerCase{5, 6, {{5, 5}, {6, 6}}, true}));

// The pair is set as (2, 9) and read as (9, 2), then cleared in the other order. Layers run from 0
// to 31, so 32 and -1 each log an error, and the bad query answers false.
TEST_F(Triggers, IgnoreMatrixIsSymmetricAndRejectsBadLayers) {
    Physics::IgnoreLayerCollision(2, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 2));
    Physics::IgnoreLayerCollision(9, 2, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(2, 9));
    LogCapture capture;
    Physics::IgnoreLayerCollision(32, 0);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(-1, 0));
    EXPECT_EQ(capture.Errors().size(), 2u);
}

// Unlike disabling or destroying a collider, this does send an exit: both colliders are still
// live, and just their right to touch has ended.
TEST_F(Triggers, IgnoringALayerPairLaterEndsItsContactsWithExit) {
    Box("A", {.layer = 1});
    Box("B", {.position = {0.5f, 0, 0}, .layer = 2});
    rt.Frame(kStep);
    Take();
    Physics::IgnoreLayerCollision(1, 2);
    rt.Frame(kStep);
    EXPECT_EQ(Take(), (Events{"A-B", "B-A"}));
}

// The boxes never move, so each event comes from the layer alone: 3 with 3 is ignored, 3 with 4 is
// not, and going back to 3 ends the contact with an exit.
TEST_F(Triggers, ChangingLayerMovesTheColliderBetweenGroups) {
    Physics::IgnoreLayerCollision(3, 3);
    Box("A", {.layer = 3});
    GameObject* b = Box("B", {.position = {0.5f, 0, 0}, .layer = 3});
    rt.Frame(kStep);
    EXPECT_TRUE(Take().empty());
    b->SetLayer(4);
    rt.Frame(kStep);
    EXPECT_EQ(Take(), (Events{"A+B", "B+A"}));
    b->SetLayer(3);
    rt.Frame(kStep);
    EXPECT_EQ(Take(), (Events{"A-B", "B-A"}));
}

// ---- callbacks that change the world ----

TEST_F(Triggers, ColliderMadeInACallbackJoinsFromTheNextStep) {
    GameObject* a = Box("A");
    Box("B", {.position = {0.5f, 0, 0}});
    bool made = false;
    Listener(a).onEnter = [&](engine::Collider&) {
        // A's listener runs again when A meets C in the second step; without this guard that call
        // would make yet another box.
        if (made) return;
        made = true;
        Box("C", {.position = {0.25f, 0, 0}});
    };
    // Calling Step directly runs exactly one step, which a test about the very next step depends
    // on.
    world.Step();
    EXPECT_EQ(Take(), (Events{"A+B", "B+A"})) << "C must not take part in the step that made it";
    world.Step();
    // C overlaps both A and B and registered last, so it is the second to hear in both of its
    // pairs.
    EXPECT_EQ(Take(), (Events{"A+C", "C+A", "B+C", "C+B"}));
}

TEST_F(Triggers, DestroyInsideACallbackDropsThatColliderEvents) {
    // Serial order A, B, C: events A-B, A-C, B-C, each sent to the lower first.
    GameObject* a = Box("A");
    GameObject* b = Box("B", {.position = {0.2f, 0, 0}});
    Box("C", {.position = {0.4f, 0, 0}});
    // The log line is written before onEnter runs, so "A+B" appears even though B dies in that
    // call. B's own "B+A" and the whole B and C pair are then dropped, while A and C go on as
    // usual.
    Listener(a).onEnter = [&](engine::Collider& other) {
        if (&other.GetGameObject() == b) DestroyImmediate(b);
    };
    world.Step();
    EXPECT_EQ(Take(), (Events{"A+B", "A+C", "C+A"}));
    world.Step();
    EXPECT_TRUE(Take().empty()) << "no exit for the destroyed B";
}

TEST_F(Triggers, DeferredDestroyInsideACallbackDropsTheRestAtOnce) {
    // A coin picked up by two units in one step must pay out once.
    GameObject* coin = Box("Coin");
    // U1 ends at x = -0.1 and U2 starts at 0.1, so both touch the coin but not each other, and
    // every event involves the coin.
    Box("U1", {.position = {-0.6f, 0, 0}});
    Box("U2", {.position = {0.6f, 0, 0}});
    Listener(coin).onEnter = [&](engine::Collider&) { Destroy(coin); };
    world.Step();
    EXPECT_EQ(Take(), (Events{"Coin+U1"}));
    // This step comes before any frame has run since Destroy was called, so a coin still waiting
    // for its removal must already count as gone. The frame after it covers the removal itself.
    world.Step();
    rt.Frame(kStep);
    EXPECT_TRUE(Take().empty()) << "a coin being destroyed neither exits nor enters again";
}

// Three listeners are due to hear this contact: A's first, A's late one and B's. Disabling B in
// the first must silence the other two, so the pair has to be checked again before each listener,
// not once per pair.
TEST_F(Triggers, DisablingTheOtherColliderMidDispatchStopsTheRest) {
    GameObject* a = Box("A");
    GameObject* b = Box("B", {.position = {0.2f, 0, 0}});
    auto* late = a->AddComponent<TriggerLog>();
    late->log = &log;
    Listener(a).onEnter = [&](engine::Collider&) { BoxOf(b).SetEnabled(false); };
    world.Step();
    EXPECT_EQ(Take(), (Events{"A+B"})) << "the pair died after the first listener";
}

// The inner call logs one error and does nothing else; the outer step carries on and still
// delivers "B+A".
TEST_F(Triggers, StepFromInsideACallbackIsRefused) {
    GameObject* a = Box("A");
    Box("B", {.position = {0.2f, 0, 0}});
    Listener(a).onEnter = [&](engine::Collider&) { world.Step(); };
    LogCapture capture;
    world.Step();
    EXPECT_EQ(capture.Errors().size(), 1u);
    EXPECT_EQ(Take(), (Events{"A+B", "B+A"}));
}

// M leaves P and Q and reaches R and S in one step. P with Q and R with S stay in contact
// throughout, so they add nothing to the second log.
TEST_F(Triggers, ExitsComeBeforeEntersAndEachInRegistrationOrder) {
    GameObject* mover = Box("M");
    Box("P", {.position = {0, 0, 0}});
    Box("Q", {.position = {0.3f, 0, 0}});
    Box("R", {.position = {10, 0, 0}});
    Box("S", {.position = {10.3f, 0, 0}});
    world.Step();
    Take();
    mover->GetTransform().SetPosition({10.1f, 0, 0});
    world.Step();
    EXPECT_EQ(Take(), (Events{"M-P", "P-M", "M-Q", "Q-M", "M+R", "R+M", "M+S", "S+M"}));
}

// ---- shape and placement ----

struct PoseCase {
    const char* name;
    Vector3 eulerA, eulerB;
    Vector3 positionB;
    bool touch;
};

class Poses : public PhysicsFixture, public ::testing::WithParamInterface<PoseCase> {};

// The turns are set after the boxes are made, so the step must use the current pose.
TEST_P(Poses, RotatedBoxesUseTheirTrueShape) {
    const PoseCase& c = GetParam();
    GameObject* a = Box("A");
    GameObject* b = Box("B", {.position = c.positionB});
    a->GetTransform().SetEulerAngles(c.eulerA);
    b->GetTransform().SetEulerAngles(c.eulerB);
    world.Step();
    EXPECT_EQ(world.ContactCount(), c.touch ? 1u : 0u);
}

// The diamonds face each other across flat sides, so they meet up to a distance of 1. An offset of
// (1, 1) is 1.414 away and (0.6, 0.6) is 0.849. The crossed ridges each reach 0.707 towards the
// other, so 1.42 leaves a gap and 1.38 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Poses,
    ::testing::Values(
        // Diamonds side by side along their diagonal: bounds overlap, boxes don't.
        PoseCase{"ParallelDiamondsApart", {0, 45, 0}, {0, 45, 0}, {1.0f, 0, 1.0f}, false},
        PoseCase{"ParallelDiamondsTouch", {0, 45, 0}, {0, 45, 0}, {0.6f, 0, 0.6f}, true},
        // Corner of a diamond reaching towards a flat face (0.5 + 0.707).
        PoseCase{"CornerShort", {0, 0, 0}, {0, 45, 0}, {1.25f, 0, 0}, false},
        PoseCase{"CornerReaches", {0, 0, 0}, {0, 45, 0}, {1.15f, 0, 0}, true},
        // Ridge across ridge: only an edge-pair axis (or the bounds) separates them.
        PoseCase{"CrossedRidgesApart", {45, 0, 0}, {0, 0, 45}, {0, 1.42f, 0}, false},
        PoseCase{"CrossedRidgesTouch", {45, 0, 0}, {0, 0, 45}, {0, 1.38f, 0}, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The child reaches 2 along z and 0.5 along x. The probe's near side is at 1.85 both times, so it
// touches along z and misses along x; losing either the scale or the turn would break one of the
// two checks.
TEST_F(Triggers, ParentScaleAndRotationShapeTheWorldBox) {
    GameObject* root = GameObject::Create("Root");
    root->GetTransform().SetLocalScale({4, 1, 1});
    root->GetTransform().SetEulerAngles({0, 90, 0});  // the long side now runs along z
    Box("Child", {}, &root->GetTransform());
    GameObject* probe = Box("Probe", {.position = {0, 0, 2.1f}, .size = {0.5f, 0.5f, 0.5f}});
    world.Step();
    EXPECT_EQ(world.ContactCount(), 1u);
    probe->GetTransform().SetPosition({2.1f, 0, 0});
    world.Step();
    EXPECT_EQ(world.ContactCount(), 0u);
}

TEST_F(Triggers, EditingCenterOrSizeTakesEffectNextStep) {
    Box("A");
    GameObject* b = Box("B", {.position = {2, 0, 0}});
    world.Step();
    EXPECT_EQ(world.ContactCount(), 0u);
    // Moves the box, not the object: its middle goes from x = 2 to 0.5, so it spans 0 to 1 and
    // overlaps A.
    BoxOf(b).center = {-1.5f, 0, 0};
    world.Step();
    EXPECT_EQ(world.ContactCount(), 1u);
    BoxOf(b).center = {0, 0, 0};
    // With the center back at x = 2, the half width of 1.6 brings the near side to 0.4, just
    // inside A's face at 0.5.
    BoxOf(b).size = {3.2f, 1, 1};
    world.Step();
    EXPECT_EQ(world.ContactCount(), 1u);
}

// ---- bad data ----

TEST_F(Triggers, BadDataIsLoggedAndNeverCrashes) {
    // Starts before the boxes are made, so errors logged while setting them up are counted as
    // well.
    LogCapture capture;
    Box("A");
    GameObject* negative = Box("Negative", {.position = {0.5f, 0, 0}, .size = {-1, 1, 1}});
    GameObject* lost = Box("Lost", {.position = {0.1f, 0, 0}});
    // The NaN spreads into the world box, which then has no usable place or size.
    lost->GetTransform().SetLocalScale({std::nanf(""), 1, 1});
    GameObject* stray = Box("Stray", {.position = {0.3f, 0, 0}, .layer = 40});
    world.Step();
    std::vector<PhysicsWorld::Pair> pairs;
    world.GetContacts(pairs);
    // A touches the mirrored box and the stray (on layer 0); the lost box takes no part.
    EXPECT_EQ(pairs.size(), 3u);
    // One error each for the negative size, the NaN scale and layer 40. The third pair is the
    // mirrored box with the stray.
    EXPECT_EQ(capture.Errors().size(), 3u);
    world.Step();
    EXPECT_EQ(capture.Errors().size(), 3u) << "each bad collider is logged once";
    lost->GetTransform().SetLocalScale({1, 1, 1});
    world.Step();
    // All four boxes overlap one another, giving 4 * 3 / 2 = 6 pairs.
    EXPECT_EQ(world.ContactCount(), 6u) << "fixed data takes part again";
    (void)negative;
    (void)stray;
}

// Such coordinates are far beyond what an int can hold, so a plain conversion to a cell number
// would be undefined. Near and Wide make the one contact; Far is within Wide's reach in x but 1e30
// away in y and z.
TEST_F(Triggers, HugeCoordinatesStayInsideTheGrid) {
    Box("Near");
    Box("Far", {.position = {1e30f, -1e30f, 1e30f}});
    Box("Wide", {.size = {1e32f, 1, 1}});
    world.Step();
    EXPECT_EQ(world.ContactCount(), 1u);
}

}  // namespace
}  // namespace physics_test
