// Template copies: what a copy keeps, what it drops, where references point,
// and when the copy wakes.
#include <cstring>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/Instantiate.h"
#include "tests/data/TestComponents.h"

using namespace engine;
using datatest::Mover;
using datatest::Witness;

namespace {

// Counts messages, not occurrences: each comparison adds 0 or 1, so a message that holds the text
// twice still counts once.
int ErrorsContaining(const LogCapture& log, const std::string& text) {
    int n = 0;
    for (const std::string& e : log.Errors()) n += e.find(text) != std::string::npos;
    return n;
}

// Compares raw bytes, so a value that was rebuilt on the way and came out one rounding step away
// fails, and so does -0 in place of 0, which == on floats would let through.
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool SameBits(const Vector3& a, const Vector3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The runtime must be declared before the scene reference, because members are initialised in
// declaration order and the scene is made by that runtime. Objects built in the dormant scene act
// as templates, while Instantiate puts its copies in the runtime's target scene, where they can
// wake.
class InstantiateTest : public ::testing::Test {
protected:
    Runtime rt;
    Scene& templates = rt.CreateDormantScene("Templates");
    LogCapture log;

    // The journal is reached through a static call and outlives a single test, so entries left by
    // an earlier one would upset the exact comparisons below.
    void SetUp() override { Witness::Journal().clear(); }
};

TEST_F(InstantiateTest, CopyKeepsFieldsAndRemapsInnerReferencesOnly) {
    // Stands apart from the tree under root, so references to it must come through the copy
    // unchanged.
    GameObject* outside = GameObject::Create("Outside");
    Mover* outsideMover = outside->AddComponent<Mover>();

    GameObject* root = templates.CreateObject("Root");
    root->SetTag("Enemy");
    root->SetLayer(5);
    root->GetTransform().SetLocalPosition({1.25f, -2, 3.5f});
    root->GetTransform().SetLocalRotation(math::Euler(10, 20, 30));
    root->GetTransform().SetLocalScale({2, 0.5f, 1});
    GameObject* child = templates.CreateObject("Child", &root->GetTransform());
    child->SetActive(false);
    // Angles that leave uneven fractions in the quaternion: a copy that went through Euler angles
    // and back would be likely to differ in some bits, which the byte comparison further down
    // would show.
    child->GetTransform().SetLocalRotation(math::Euler(33.3f, 271, 0.1f));

    auto sprite = std::make_shared<Sprite>();
    Mover* m = root->AddComponent<Mover>();
    Mover* m2 = child->AddComponent<Mover>();
    // This class is not registered, so the copy has to go on without it and log one error instead
    // of failing.
    root->AddComponent<datatest::Unlisted>();
    m->Speed = 4.5f;
    m->lane = -3;
    m->loop = true;
    m->label = "boss";
    m->size = {3, 4};
    m->offset = {1, 2, 3};
    m->spin = math::Euler(0, 90, 0);
    m->tint = Color(0.1f, 0.2f, 0.3f, 0.4f);
    m->kind = datatest::Kind::Flyer;
    m->range = {2, 8};
    m->prices = {10, 20, 30};
    // One reference into the tree and one out of it in the same list, so remapping has to be
    // decided element by element, not once for the whole field.
    m->points = {&child->GetTransform(), &outside->GetTransform()};
    m->target = &child->GetTransform();
    m->other = root;
    m->buddy = m2;
    m->icon = sprite;
    // Differs from the 0 expected in the copy, which makes it visible that the value was left
    // behind.
    m->notListed = 7;
    // The same field on the root's Mover points inward, so the outcome depends on where the target
    // lies and not on the field.
    m2->buddy = outsideMover;
    m2->SetEnabled(false);

    GameObject* copy = Instantiate(*root);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, root);
    // The template lives in the dormant scene, yet the copy must land in the target scene, or it
    // would stay asleep.
    EXPECT_EQ(copy->GetScene(), &rt.TargetScene());
    EXPECT_EQ(copy->Name(), "Root");
    EXPECT_EQ(copy->Tag(), "Enemy");
    EXPECT_EQ(copy->Layer(), 5);
    EXPECT_TRUE(
        SameBits(copy->GetTransform().LocalPosition(), root->GetTransform().LocalPosition()));
    EXPECT_TRUE(
        SameBits(copy->GetTransform().LocalRotation(), root->GetTransform().LocalRotation()));
    EXPECT_TRUE(SameBits(copy->GetTransform().LocalScale(), root->GetTransform().LocalScale()));

    ASSERT_EQ(copy->GetTransform().ChildCount(), 1u);
    GameObject& childCopy = copy->GetTransform().GetChild(0)->GetGameObject();
    EXPECT_FALSE(childCopy.ActiveSelf());
    EXPECT_TRUE(
        SameBits(childCopy.GetTransform().LocalRotation(), child->GetTransform().LocalRotation()));

    Mover* c = copy->GetComponent<Mover>();
    Mover* c2 = childCopy.GetComponent<Mover>();
    ASSERT_TRUE(c && c2);
    EXPECT_EQ(c->Speed, 4.5f);
    EXPECT_EQ(c->lane, -3);
    EXPECT_TRUE(c->loop);
    EXPECT_EQ(c->label, "boss");
    EXPECT_EQ(c->size, Vector2(3, 4));
    EXPECT_EQ(c->offset, Vector3(1, 2, 3));
    EXPECT_TRUE(SameBits(c->spin, m->spin));
    EXPECT_EQ(c->tint, m->tint);
    EXPECT_EQ(c->kind, datatest::Kind::Flyer);
    EXPECT_EQ(c->range.max, 8);
    EXPECT_EQ(c->prices, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(c->icon, sprite) << "assets are shared, not copied";

    // Inside the tree: the copy's own objects.
    EXPECT_EQ(c->target.Get(), &childCopy.GetTransform());
    EXPECT_EQ(c->other.Get(), copy);
    EXPECT_EQ(c->buddy.Get(), c2);
    ASSERT_EQ(c->points.size(), 2u);
    EXPECT_EQ(c->points[0].Get(), &childCopy.GetTransform());
    // Outside the tree: kept.
    EXPECT_EQ(c->points[1].Get(), &outside->GetTransform());
    EXPECT_EQ(c2->buddy.Get(), outsideMover);

    // Dropped: state outside the field list, and classes that are not registered.
    EXPECT_EQ(c->notListed, 0);
    EXPECT_EQ(copy->GetComponent<datatest::Unlisted>(), nullptr);
    EXPECT_EQ(ErrorsContaining(log, "not a registered component class"), 1);

    EXPECT_FALSE(c2->Enabled());
    // Both Movers have the same enabled flag and an active object; what separates them is the
    // scene they are in, live for the copy and dormant for the template.
    EXPECT_TRUE(c->IsActiveAndEnabled());
    EXPECT_FALSE(m->IsActiveAndEnabled()) << "the template stays asleep";
    // The template itself is untouched.
    EXPECT_EQ(m->target.Get(), &child->GetTransform());
    EXPECT_EQ(m->notListed, 7);
}

TEST_F(InstantiateTest, AwakeRunsOnceTheWholeCopyAndItsFieldsExist) {
    GameObject* root = templates.CreateObject("Root");
    GameObject* mid = templates.CreateObject("Mid", &root->GetTransform());
    GameObject* leaf = templates.CreateObject("Leaf", &mid->GetTransform());
    // The partners form a ring, Root to Leaf, Mid to Root, Leaf to Mid, so some point at an object
    // created later. Filling in references while objects are still being created would leave Root
    // without its Leaf.
    root->AddComponent<Witness>()->partner = &leaf->GetTransform();
    mid->AddComponent<Witness>()->partner = &root->GetTransform();
    leaf->AddComponent<Witness>()->partner = &mid->GetTransform();
    EXPECT_TRUE(Witness::Journal().empty()) << "templates never wake";

    // A journal entry reads own name, partner's name, then the number of objects in the whole tree
    // at that moment. "Root>Leaf#3" therefore says that the first Awake already saw all three
    // objects and a finished reference.
    GameObject* copy = Instantiate(*root);
    // Creation order, every object present, every reference already set.
    EXPECT_EQ(Witness::Journal(),
              (std::vector<std::string>{"Root>Leaf#3", "Mid>Root#3", "Leaf>Mid#3"}));
    Transform* leafCopy = copy->GetTransform().Find("Mid/Leaf");
    ASSERT_NE(leafCopy, nullptr);
    EXPECT_EQ(copy->GetComponent<Witness>()->partner.Get(), leafCopy);
}

TEST_F(InstantiateTest, InactiveTemplateGivesInactiveCopyThatWakesWhenActivated) {
    GameObject* root = templates.CreateObject("Sleeper");
    root->AddComponent<Witness>();
    // The copy takes over the root's own active flag, so its Awake is put off until
    // SetActive(true). The entry then shows - for the empty partner and a tree of one object.
    root->SetActive(false);
    GameObject* copy = Instantiate(*root);
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_TRUE(Witness::Journal().empty());
    copy->SetActive(true);
    EXPECT_EQ(Witness::Journal(), (std::vector<std::string>{"Sleeper>-#1"}));
}

TEST_F(InstantiateTest, PlacementAndParent) {
    GameObject* root = templates.CreateObject("Thing");
    root->GetTransform().SetLocalPosition({1, 0, 0});
    GameObject* holder = GameObject::Create("Holder");
    holder->GetTransform().SetLocalPosition({0, 10, 0});

    // With a parent alone the template's local values stay as they are: local (1, 0, 0) under a
    // holder at (0, 10, 0) ends up at (1, 10, 0) in the world.
    GameObject* under = Instantiate(*root, &holder->GetTransform());
    EXPECT_EQ(under->GetTransform().Parent(), &holder->GetTransform());
    EXPECT_EQ(under->GetTransform().LocalPosition(), Vector3(1, 0, 0)) << "local values kept";

    Quaternion turn = math::Euler(0, 90, 0);
    // A given position and rotation are world values even with a parent. Under the holder at (0,
    // 10, 0) the copy needs the local position (5, -4, 7) to stand at (5, 6, 7).
    GameObject* placed = Instantiate(*root, Vector3(5, 6, 7), turn, &holder->GetTransform());
    Vector3 p = placed->GetTransform().Position();
    EXPECT_NEAR(p.x, 5, 1e-5f);
    EXPECT_NEAR(p.y, 6, 1e-5f);
    EXPECT_NEAR(p.z, 7, 1e-5f);
    // A quaternion and its negative are the same rotation, so the dot product may come out as 1 or
    // -1; the absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(placed->GetTransform().Rotation(), turn)), 1, 1e-5f);
}

TEST_F(InstantiateTest, LaterCopiesShowTemplateEditsAndLiveObjectsCopyToo) {
    GameObject* root = templates.CreateObject("Unit");
    GameObject* hand = templates.CreateObject("Hand", &root->GetTransform());
    Mover* m = root->AddComponent<Mover>();
    m->target = &hand->GetTransform();

    // Passing a component copies its whole object with the children and returns the matching
    // component of the copy. The target's parent being the copy's own transform proves that Hand
    // came along.
    Mover* first = Instantiate(*m);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&first->GetGameObject().GetTransform(), first->target->Parent())
        << "component overload";
    // Changed between the two copies: the first keeps the 1 it was made with, the second reads the
    // template as it is now.
    m->Speed = 9;
    GameObject* second = Instantiate(*root);
    EXPECT_EQ(first->Speed, 1);
    EXPECT_EQ(second->GetComponent<Mover>()->Speed, 9);

    // A copy of a live copy remaps against the live tree.
    GameObject* third = Instantiate(*second);
    EXPECT_EQ(third->GetComponent<Mover>()->target.Get(), third->GetTransform().Find("Hand"));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(InstantiateTest, LargeTreesRemapEveryInnerReference) {
    GameObject* root = templates.CreateObject("Root");
    std::vector<GameObject*> nodes{root};
    // Node i hangs under entry i / 2 of the list, which exists already, so N0 and N1 go under
    // Root, N2 and N3 under N0. The result is 61 objects on several levels.
    for (int i = 0; i < 60; ++i)
        nodes.push_back(
            templates.CreateObject("N" + std::to_string(i), &nodes[i / 2]->GetTransform()));
    // Steps of 7 through 61 entries, a prime number, give each node a different target: node 0
    // points at 3, node 9 at 66 % 61 = 5, and node 17 at 122 % 61 = 0, the root itself.
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->AddComponent<Mover>()->target =
            &nodes[(i * 7 + 3) % nodes.size()]->GetTransform();
    GameObject* copy = Instantiate(*root);
    std::vector<Transform*> copies{&copy->GetTransform()};
    // Walks the copy level by level while the list grows. It has to go by index, since push_back
    // may move the storage and would invalidate iterators.
    for (size_t i = 0; i < copies.size(); ++i)
        for (Transform* c : copies[i]->Children()) copies.push_back(c);
    ASSERT_EQ(copies.size(), nodes.size());
    for (Transform* t : copies) {
        Transform* target = t->GetGameObject().GetComponent<Mover>()->target.Get();
        ASSERT_NE(target, nullptr);
        // One target is the root of the copy, so this relies on IsChildOf counting a transform as
        // a child of itself.
        EXPECT_TRUE(target->IsChildOf(copy->GetTransform())) << t->GetGameObject().Name();
    }
}

// Many copies in one call: the same objects, fields and wake order as as many
// single calls, each copy woken before the next exists.
TEST_F(InstantiateTest, ManyCopiesMatchSingleCopiesAndWakeOneByOne) {
    GameObject* root = templates.CreateObject("Root");
    GameObject* leaf = templates.CreateObject("Leaf", &root->GetTransform());
    root->AddComponent<Witness>()->partner = &leaf->GetTransform();
    leaf->AddComponent<Witness>()->partner = &root->GetTransform();
    Mover* m = root->AddComponent<Mover>();
    m->target = &leaf->GetTransform();
    m->label = "unit";
    root->AddComponent<datatest::Unlisted>();

    struct Case {
        const char* name;
        bool many;
    };
    std::vector<std::vector<std::string>> journals;
    // Both passes copy the same template under a fresh holder, singles first. The numbers in the
    // journal cover just the holder's tree, so the objects left from the first pass do not shift
    // those of the second.
    for (const Case& c : {Case{"singles", false}, Case{"many", true}}) {
        SCOPED_TRACE(c.name);
        Witness::Journal().clear();
        // The capture runs on through both passes, so errors are counted as a difference.
        const size_t errorsBefore = log.Errors().size();
        GameObject* holder = GameObject::Create(c.name);
        std::vector<GameObject*> made;
        if (c.many) {
            EXPECT_EQ(InstantiateMany(*root, &holder->GetTransform(), 3, &made), 3u);
        } else {
            for (int i = 0; i < 3; ++i) made.push_back(Instantiate(*root, &holder->GetTransform()));
        }
        journals.push_back(Witness::Journal());
        ASSERT_EQ(made.size(), 3u);
        ASSERT_EQ(holder->GetTransform().ChildCount(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // The list of results and the order of the siblings must agree, whichever way the
            // copies were made.
            EXPECT_EQ(&holder->GetTransform().GetChild(i)->GetGameObject(), made[i]);
            Mover* copy = made[i]->GetComponent<Mover>();
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->label, "unit");
            EXPECT_EQ(copy->target.Get(), made[i]->GetTransform().Find("Leaf")) << "its own leaf";
            EXPECT_EQ(made[i]->GetComponent<datatest::Unlisted>(), nullptr);
        }
        // The unregistered class is reported per template read: once per call.
        EXPECT_EQ(log.Errors().size() - errorsBefore, c.many ? 1u : 3u);
    }
    // The holder and the copies made so far: each Awake sees the earlier copies only.
    EXPECT_EQ(journals[0], (std::vector<std::string>{"Root>Leaf#3", "Leaf>Root#3", "Root>Leaf#5",
                                                     "Leaf>Root#5", "Root>Leaf#7", "Leaf>Root#7"}));
    EXPECT_EQ(journals[1], journals[0]);
}

TEST_F(InstantiateTest, ManyCopiesOfNothingOrAsRoots) {
    GameObject* root = templates.CreateObject("Loose");
    // Counts live objects before the empty call, so a copy made and merely not reported would be
    // noticed too.
    const size_t before = Object::LiveCount();
    EXPECT_EQ(InstantiateMany(*root, nullptr, 0), 0u);
    EXPECT_EQ(Object::LiveCount(), before);
    std::vector<GameObject*> made;
    EXPECT_EQ(InstantiateMany(*root, nullptr, 2, &made), 2u);
    ASSERT_EQ(made.size(), 2u);
    for (GameObject* go : made) {
        EXPECT_EQ(go->GetScene(), &rt.TargetScene());
        EXPECT_EQ(go->GetTransform().Parent(), nullptr);
        EXPECT_TRUE(go->ActiveInHierarchy());
    }
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(InstantiateTest, CopyUnderItsOwnOriginalCopiesTheTreeAsItWas) {
    GameObject* root = GameObject::Create("Root");
    GameObject::Create("A", &root->GetTransform());
    // The parent is part of the tree being copied. What to copy must be settled before the new
    // root is attached, or the copy would meet itself among the children of root.
    GameObject* copy = Instantiate(*root, &root->GetTransform());
    ASSERT_EQ(root->GetTransform().ChildCount(), 2u);
    EXPECT_EQ(root->GetTransform().GetChild(1), &copy->GetTransform());
    ASSERT_EQ(copy->GetTransform().ChildCount(), 1u) << "the copy holds A only, not itself";
    EXPECT_EQ(copy->GetTransform().GetChild(0)->GetGameObject().Name(), "A");
}

}  // namespace
