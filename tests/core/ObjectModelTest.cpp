/*
 * Drives the object model through real frames and checks the order of lifecycle callbacks,
 * deferred and immediate destruction, the transform hierarchy's versions and cached matrices,
 * component lookup, time scaling and batches. The probe components write short strings through one
 * global log pointer, which the fixture points at its own vector for the length of a test. Objects
 * come from static functions that take no runtime, so a Runtime has to exist before the first one
 * is made; the fixture holds one as a member, and the batch tests build their own. Most tests
 * follow the same path: build a small tree, act on it, run a frame, then compare the log, a
 * version or a handle.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Null whenever no fixture test is running. Note then drops its text, so probes may still be
// called while a fixture is being torn down.
std::vector<std::string>* g_log = nullptr;

void Note(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

// The tag is read at the moment of each callback. On an active object AddComponent has already run
// Awake and OnEnable when it returns, so a tag assigned to its result shows up only from the next
// callback on; those first two are logged as "r".
struct Recorder : Component {
    std::string tag = "r";
    void Awake() override { Note(tag + ".Awake"); }
    void OnEnable() override { Note(tag + ".OnEnable"); }
    void OnDisable() override { Note(tag + ".OnDisable"); }
    void Start() override { Note(tag + ".Start"); }
    void FixedUpdate() override { Note(tag + ".FixedUpdate"); }
    void Update() override { Note(tag + ".Update"); }
    void LateUpdate() override { Note(tag + ".LateUpdate"); }
    void OnDestroy() override { Note(tag + ".OnDestroy"); }
};

// Early, Plain and Late carry order -10, none and 10. Lower values update first, and a class that
// declares no order lands between these two.
struct Early : Component {
    static constexpr int kExecutionOrder = -10;
    void Update() override { Note("early"); }
};
struct Late : Component {
    static constexpr int kExecutionOrder = 10;
    void Update() override { Note("late"); }
};
// Tells instances of one class apart. Setting n after AddComponent is soon enough, since it is
// first read in Update, which waits for a frame.
struct Plain : Component {
    int n = 0;
    void Update() override { Note("plain" + std::to_string(n)); }
};
// Overrides no callback, so it stands for a component without per-frame work and also serves where
// a test just needs something to attach.
struct Inert : Component {};

class ObjectModel : public ::testing::Test {
protected:
    // The log is declared after the runtime and is therefore destroyed before it. TearDown runs
    // ahead of both destructors and clears the pointer, so a callback fired while the runtime goes
    // down cannot push into a dead vector.
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    Runtime rt;
    std::vector<std::string> log;
};

TEST_F(ObjectModel, FrameRunsCallbacksInTheDocumentedOrder) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>();
    // Each hook logs a word, which pins its phase between the component callbacks: fixed-step
    // hooks after FixedUpdate, the other two after Update and LateUpdate.
    rt.AddHook(Phase::FixedStep, [] { Note("physics"); });
    rt.AddHook(Phase::AfterUpdate, [] { Note("tweens"); });
    rt.AddHook(Phase::AfterLateUpdate, [] { Note("render"); });
    // Awake and OnEnable ran inside AddComponent, with no frame needed. Start is held back until
    // the first frame, where it comes before the fixed step.
    EXPECT_EQ(log, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    log.clear();
    // A delta of 0.02 is expected to give one fixed step, hence a single FixedUpdate and a single
    // "physics" in the list.
    rt.Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "physics", "r.Update",
                                             "tweens", "r.LateUpdate", "render"}));
    log.clear();
    // Only marks the object: it still gets the whole next frame, and OnDisable and OnDestroy
    // follow after the render hook. Start is absent from the second list because it has already
    // run.
    Destroy(go);
    rt.Frame(0.0f);  // no fixed step at zero delta
    EXPECT_EQ(log, (std::vector<std::string>{"r.Update", "tweens", "r.LateUpdate", "render",
                                             "r.OnDisable", "r.OnDestroy"}));
}

// Components are added as Late, Plain 1, Early, Plain 2, so creation order alone would fail. The
// class order decides first; the two Plains tie and fall back to creation order, even though they
// sit on different objects.
TEST_F(ObjectModel, ExecutionOrderIsByClassThenCreation) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Late>();
    go->AddComponent<Plain>()->n = 1;
    go->AddComponent<Early>();
    GameObject::Create("b")->AddComponent<Plain>()->n = 2;
    rt.Frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "plain1", "plain2", "late"}));
}

TEST_F(ObjectModel, RefReadsEmptyOnlyAfterDeferredDestroy) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->GetTransform());
    Ref<GameObject> ref(child);
    // A second handle, on the child's transform, shows that handles to an object's parts empty
    // together with the handle to the object.
    Ref<Transform> tref(&child->GetTransform());
    Destroy(child);
    EXPECT_TRUE(ref);
    EXPECT_EQ(parent->GetTransform().ChildCount(), 1u) << "still a child until the frame ends";
    rt.Frame(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(tref);
    EXPECT_EQ(parent->GetTransform().ChildCount(), 0u);
}

// The count a crowd relies on to skip asking each unit whether it is dying.
TEST_F(ObjectModel, PendingDestroysCountMarkedObjectsUntilTheyAreGone) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* a = GameObject::Create("a", &parent->GetTransform());
    GameObject* b = GameObject::Create("b", &parent->GetTransform());
    GameObject* c = GameObject::Create("c");
    EXPECT_EQ(rt.PendingObjectDestroys(), 0u);
    Destroy(a);
    Destroy(a);                         // marked once
    // The component goes at the frame's end but its owner stays, which is why c can still be
    // destroyed further down.
    Destroy(c->AddComponent<Inert>());  // a component alone does not count
    EXPECT_EQ(rt.PendingObjectDestroys(), 1u);
    Destroy(b);
    Destroy(parent);  // takes a and b with it at the frame's end
    // The three are a, b and parent. Both children were already marked by themselves, so marking
    // their parent adds one and does not count them again.
    EXPECT_EQ(rt.PendingObjectDestroys(), 3u);
    rt.Frame(0.01f);
    EXPECT_EQ(rt.PendingObjectDestroys(), 0u);

    // Removed at once after being marked: off the count at once too.
    Destroy(c);
    // The mark made just before is still outstanding, so this call has to take c off the count
    // itself instead of leaving it to the next frame.
    DestroyImmediate(c);
    EXPECT_EQ(rt.PendingObjectDestroys(), 0u);
    GameObject* d = GameObject::Create("d");
    DestroyImmediate(d);  // never marked
    EXPECT_EQ(rt.PendingObjectDestroys(), 0u);
    // A further frame finds nothing left over from c or d; if c were handled a second time here,
    // the count would no longer read zero.
    rt.Frame(0.01f);
    EXPECT_EQ(rt.PendingObjectDestroys(), 0u);
}

// A parent's children version moves with its list and only with it.
TEST_F(ObjectModel, ChildrenVersionMovesWhenTheChildListChanges) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* other = GameObject::Create("other");
    Transform& p = parent->GetTransform();
    GameObject* a = GameObject::Create("a", &p);
    GameObject* b = GameObject::Create("b", &p);
    GameObject* c = GameObject::Create("c", &p);
    GameObject::Create("grandchild", &a->GetTransform());
    // The entries run once each, in order, on the same tree, and later ones lean on earlier ones:
    // "moved back" needs c under the other parent, and b must not be first before it is moved to
    // the front. Reordering them can turn an entry into a change that does nothing.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a child made", [&] { GameObject::Create("d", &p); }},
        {"moved in the order", [&] { b->GetTransform().SetAsFirstSibling(); }},
        {"moved to another parent", [&] { c->GetTransform().SetParent(&other->GetTransform()); }},
        {"moved back", [&] { c->GetTransform().SetParent(&p); }},
        {"destroyed at the frame's end",
         [&] {
             Destroy(b);
             rt.Frame(0.01f);
         }},
        {"destroyed at once", [&] { DestroyImmediate(c); }},
    };
    for (const auto& [what, change] : changes) {
        // Taken afresh for every entry, so each change must move the version by itself. Only
        // inequality is checked, leaving the size of the step open.
        const uint32_t before = p.ChildrenVersion();
        change();
        EXPECT_NE(p.ChildrenVersion(), before) << what;
    }
    // Moving a child, a change below the children, or a marked-but-present
    // child leave the list as it was.
    const uint32_t before = p.ChildrenVersion();
    a->GetTransform().SetLocalPosition({1, 2, 3});
    GameObject::Create("great-grandchild", a->GetTransform().GetChild(0));
    // Marking leaves a in the list, so the version holds here and moves only when the frame below
    // removes it.
    Destroy(a);
    EXPECT_EQ(p.ChildrenVersion(), before);
    rt.Frame(0.01f);
    EXPECT_NE(p.ChildrenVersion(), before);
}

// A parent's child-poses version moves when a child's own pose does, and
// only then; a writer of many children's positions leaves each as
// SetLocalPosition would, reading their world values afresh after.
TEST_F(ObjectModel, ChildPosesVersionAndTheChildPositionWriter) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* other = GameObject::Create("other");
    Transform& p = parent->GetTransform();
    p.SetLocalPosition({10, 0, 0});
    Transform& a = GameObject::Create("a", &p)->GetTransform();
    Transform& b = GameObject::Create("b", &p)->GetTransform();
    Transform& c = other->GetTransform();
    Transform& grandchild = GameObject::Create("grandchild", &a)->GetTransform();
    // Every way a direct child's own pose can change, including a world-space setter that ends up
    // writing local values, and a child that arrives with its pose. As c joins p here, it is a
    // child of p for the rest of the test.
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"position",
         [&] {
             a.SetLocalPosition({1, 2, 3});
         }},
        {"rotation",
         [&] {
             b.SetLocalEulerAngles({0, 45, 0});
         }},
        {"scale",
         [&] {
             a.SetLocalScale({2, 2, 2});
         }},
        {"world position",
         [&] {
             b.SetPosition({0, 1, 0});
         }},
        {"a child moved in", [&] { c.SetParent(&p); }},
        {"written by a writer",
         [&] {
             // The writer is scoped to the lambda, so the version is compared after it has been
             // destroyed.
             Transform::ChildPositionWriter w(p);
             w.Set(a, {4, 0, 0});
         }},
    };
    for (const auto& [what, move] : moves) {
        const uint32_t before = p.ChildPosesVersion();
        move();
        EXPECT_NE(p.ChildPosesVersion(), before) << what;
    }
    // The counterpart of the table above. Moving the parent shifts its children in the world but
    // leaves their local poses alone, and a grandchild's pose belongs to its own parent's version,
    // not to this one.
    const std::vector<std::pair<const char*, std::function<void()>>> stills = {
        {"the parent itself",
         [&] {
             p.SetLocalPosition({0, 5, 0});
         }},
        {"a grandchild",
         [&] {
             grandchild.SetLocalPosition({0, 0, 1});
         }},
        {"a writer that wrote nothing", [&] { Transform::ChildPositionWriter w(p); }},
    };
    for (const auto& [what, move] : stills) {
        const uint32_t before = p.ChildPosesVersion();
        move();
        EXPECT_EQ(p.ChildPosesVersion(), before) << what;
    }

    // Children whose world values were read since the parent last moved, and
    // children that were not: either way they are right after a write. The
    // writes by one writer, or by two in a row (the second child's by its
    // own), hand out the same versions; a writer whose children are all
    // stale says so, and its Set<true> leaves them as Set does.
    float px = 0;
    // Four passes, with px going from 1 to 4. The first has read true and one writer: by is 3 and
    // ax is 5, so a must end at (1 + 5, 0, 0) and b at (1, 3, 0). The last has read false and two
    // writers: by 4, ax 6, giving (10, 0, 0) and (4, 4, 0). Plain sums are enough because p is
    // neither turned nor scaled.
    for (const bool read : {true, false}) {
        for (const bool twoWriters : {false, true}) {
            px += 1;
            // A new px in each pass really moves the parent, which makes the world values cached
            // below it out of date. Without this step the unread passes would not start from stale
            // children.
            p.SetLocalPosition({px, 0, 0});
            // Reading refreshes a and the grandchild but not b, so the children are mixed in these
            // passes. One fresh child is enough for ChildrenStale to be false.
            if (read) {
                a.Position();
                grandchild.Position();
            }
            // The higher of the two, since versions come from one shared sequence and either child
            // may have been written last.
            const uint32_t before =
                a.LocalVersion() > b.LocalVersion() ? a.LocalVersion() : b.LocalVersion();
            const float by = read ? 3.0f : 4.0f, ax = read ? 5.0f : 6.0f;
            {
                Transform::ChildPositionWriter w(p);
                EXPECT_EQ(w.ChildrenStale(), !read);
                // Set<true> is used only once the writer has reported all children stale; with a
                // fresh child among them, the plain Set is the one to call.
                if (w.ChildrenStale())
                    w.Set<true>(b, {0, by, 0});
                else
                    w.Set(b, {0, by, 0});
                if (!twoWriters) w.Set(a, {ax, 0, 0});
            }
            if (twoWriters) {
                Transform::ChildPositionWriter w(p);
                w.Set(a, {ax, 0, 0});
            }
            // Each its own next version, in the order of the writes; the next
            // change anywhere gets a later one.
            EXPECT_GT(b.LocalVersion(), before);
            // b is written first and a second, so their versions are neighbours, whether one
            // writer handed out both or a second writer took over in between.
            EXPECT_EQ(a.LocalVersion(), b.LocalVersion() + 1) << read << twoWriters;
            EXPECT_EQ(p.ChildPosesVersion(), a.LocalVersion());
            // Both children were already under p when the writer was made, so the old children's
            // version follows them just as the general one does.
            EXPECT_EQ(p.OldChildPosesVersion(), a.LocalVersion());
            c.SetLocalPosition({0, 0, px});
            EXPECT_EQ(c.LocalVersion(), a.LocalVersion() + 1);
            EXPECT_EQ(a.Position(), Vector3(px + ax, 0, 0)) << read << twoWriters;
            EXPECT_EQ(b.Position(), Vector3(px, by, 0)) << read << twoWriters;
            // The grandchild was never written. It has to follow a through its parent's scale of
            // 2, including in the passes where its world value had been cached beforehand.
            EXPECT_EQ(grandchild.Position(), a.TransformPoint({0, 0, 1})) << read << twoWriters;
        }
    }
}

// The old children's poses version: blind to the poses of children that
// joined since the last writer on the parent, moved by every other child's,
// whether it joined by creation or by a new parent.
TEST_F(ObjectModel, OldChildPosesVersionTellsNewcomersFirstPosesApart) {
    Transform& p = GameObject::Create("parent")->GetTransform();
    Transform& a = GameObject::Create("a", &p)->GetTransform();
    Transform& elsewhere = GameObject::Create("elsewhere")->GetTransform();
    { Transform::ChildPositionWriter w(p); }  // a is seen
    elsewhere.SetLocalPosition({1, 0, 0});
    // Filled in by the first two steps and used by later ones. The lambdas capture these pointers
    // by reference, so the steps work only in the order listed.
    Transform* made = nullptr;
    Transform* movedIn = nullptr;
    // The flag says whether the old children's version must differ after the step; the loop checks
    // both outcomes, so a needless move fails just like a missed one.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool moves;
    };
    const std::vector<Step> steps = {
        {"a newcomer made here, posed",
         [&] {
             made = &GameObject::Create("made", &p)->GetTransform();
             made->SetLocalPosition({0, 0, 2});
             made->SetLocalScale({2, 2, 2});
         },
         false},
        {"a newcomer by a new parent, posed",
         [&] {
             movedIn = &elsewhere;
             movedIn->SetParent(&p);
             movedIn->SetLocalPosition({0, 3, 0});
         },
         false},
        {"a grandchild",
         [&] {
             GameObject::Create("g", made)->GetTransform().SetLocalPosition({1, 1, 1});
         },
         false},
        {"a child seen by the writer",
         [&] {
             a.SetLocalPosition({0, 1, 0});
         },
         true},
        {"a newcomer posed again, no writer since",
         [&] {
             made->SetLocalPosition({0, 0, 3});
         },
         false},
        {"a newcomer after the next writer",
         [&] {
             { Transform::ChildPositionWriter w(p); }
             // The writer made just above has now seen a, made and movedIn, leaving only "late" as
             // a newcomer. As this step expects no move, making a writer must not change the
             // version by itself.
             p.SetLocalPosition({0, 0, 4});
             GameObject::Create("late", &p)->GetTransform().SetLocalPosition({5, 0, 0});
         },
         false},
        {"a child seen by that writer",
         [&] {
             // The same child was ignored when it was posed as a newcomer; the writer in the step
             // before turned it into one whose pose counts.
             movedIn->SetLocalEulerAngles({0, 30, 0});
         },
         true},
        {"a writer's own writes",
         [&] {
             Transform::ChildPositionWriter w(p);
             w.Set(a, {7, 0, 0});
         },
         true},
        {"the parent itself",
         [&] {
             p.SetLocalPosition({0, 0, 1});
         },
         false},
    };
    for (const Step& s : steps) {
        const uint32_t before = p.OldChildPosesVersion();
        s.act();
        EXPECT_EQ(p.OldChildPosesVersion() != before, s.moves) << s.what;
    }
}

#ifndef NDEBUG
// Reaching through a handle whose object is gone stops a debug build at once
// instead of calling into freed memory.
TEST_F(ObjectModel, DereferencingAStaleRefAssertsInDebugBuilds) {
    Ref<GameObject> ref(GameObject::Create("gone"));
    Destroy(ref.Get());
    rt.Frame(0.01f);
    // A death test runs its statement in a child process, so the abort does not end this test and
    // the second check still runs. The two lines cover the arrow and the star operator separately.
    EXPECT_DEATH((void)ref->Name(), "Ref dereferenced while empty");
    EXPECT_DEATH((void)(*ref).Name(), "Ref dereferenced while empty");
}
#endif

TEST_F(ObjectModel, DestroyingAParentTakesItsChildren) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c", &parent->GetTransform());
    child->AddComponent<Recorder>()->tag = "child";
    Ref<GameObject> ref(child);
    // Only the parent is marked. The child's handle and its OnDestroy entry show that the removal
    // reached it. The log is searched, not compared whole, because it also holds the callbacks
    // from creation.
    Destroy(parent);
    rt.Frame(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_NE(std::find(log.begin(), log.end(), "child.OnDestroy"), log.end());
}

TEST_F(ObjectModel, InertComponentsAreNeverCalledPerFrame) {
    // A unit without per-frame work must not cost an Update call.
    EXPECT_EQ(Component::MaskOf<Inert>() & (callbacks::Update | callbacks::LateUpdate), 0);
    // The masks are asked of the class, with no instance made, so what a component overrides is
    // known from its type alone.
    EXPECT_NE(Component::MaskOf<Plain>() & callbacks::Update, 0);
    EXPECT_NE(Component::MaskOf<Recorder>() & callbacks::FixedUpdate, 0);
}

TEST_F(ObjectModel, SetActiveRunsEnableAndDisableDownTheTree) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", &root->GetTransform());
    child->AddComponent<Recorder>()->tag = "c";
    // Drops the Awake and OnEnable entries from creation, which were logged under the default tag.
    log.clear();
    root->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    // A frame while inactive adds nothing: no Start and no Update, only the OnDisable that
    // SetActive had already caused.
    rt.Frame(0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"c.OnDisable"}));
    log.clear();
    root->SetActive(true);
    rt.Frame(0.0f);
    // Start appears here because the component had not yet lived through a frame while active.
    // Awake is not repeated, and a zero delta leaves out FixedUpdate.
    EXPECT_EQ(log, (std::vector<std::string>{"c.OnEnable", "c.Start", "c.Update", "c.LateUpdate"}));
}

TEST_F(ObjectModel, ObjectsCreatedInactiveWakeWhenActivated) {
    GameObject* root = GameObject::Create("root");
    // Has to come before AddComponent: on an active object Awake would run at once. Held back, it
    // also sees the tag "x" set in the meantime, and both callbacks then run inside SetActive,
    // without a frame.
    root->SetActive(false);
    root->AddComponent<Recorder>()->tag = "x";
    EXPECT_TRUE(log.empty());
    root->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"x.Awake", "x.OnEnable"}));
}

TEST_F(ObjectModel, ComponentLookupHonoursInactiveFlag) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", &root->GetTransform());
    Plain* p = child->AddComponent<Plain>();
    child->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Plain>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Plain>(true), p);
    // The upward search starts at the object itself, so the child's own transform is found before
    // the root's.
    EXPECT_EQ(child->GetComponentInParent<Transform>(true), &child->GetTransform());
    EXPECT_EQ(rt.FindObjectsOfType<Plain>().size(), 0u);
    EXPECT_EQ(rt.FindObjectsOfType<Plain>(true).size(), 1u);
}

TEST_F(ObjectModel, TransformWorldValuesFollowTheParent) {
    GameObject* parent = GameObject::Create("p");
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    parent->GetTransform().SetLocalEulerAngles({0, 90, 0});
    parent->GetTransform().SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("c", &parent->GetTransform());
    child->GetTransform().SetLocalPosition({0, 0, 1});
    // The local point (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0), then moved by the
    // parent's position to (12, 0, 0).
    Vector3 w = child->GetTransform().Position();
    EXPECT_NEAR(w.x, 12.0f, 1e-4f);  // +z turned 90 degrees about y is +x, scaled by 2
    EXPECT_NEAR(w.z, 0.0f, 1e-4f);

    // Re-parenting keeps the world pose unless asked not to.
    GameObject* other = GameObject::Create("o");
    other->GetTransform().SetLocalPosition({0, 5, 0});
    child->GetTransform().SetParent(&other->GetTransform());
    Vector3 w2 = child->GetTransform().Position();
    EXPECT_NEAR(glm::distance(w, w2), 0.0f, 1e-4f);
    // While under the unscaled parent, the child needed a local scale of 2 to keep its world size.
    // Passing false carries that 2 over unchanged, so the parent's own scale now applies on top of
    // it.
    child->GetTransform().SetParent(&parent->GetTransform(), false);
    EXPECT_NEAR(child->GetTransform().LocalScale().x, 2.0f, 1e-4f) << "local values kept";

    // Moving the parent moves the cached child.
    parent->GetTransform().SetLocalPosition({0, 0, 0});
    EXPECT_NEAR(
        glm::distance(child->GetTransform().Position(),
                      parent->GetTransform().TransformPoint(child->GetTransform().LocalPosition())),
        0.0f, 1e-4f);
}

// World values are derived when read: after any edit anywhere up the chain,
// read in any order, a child's matrix must equal the product of its chain.
TEST_F(ObjectModel, CachedWorldMatricesNeverGoStale) {
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid", &root->GetTransform());
    GameObject* leaf = GameObject::Create("leaf", &mid->GetTransform());
    GameObject* other = GameObject::Create("other");
    other->GetTransform().SetLocalPosition({0, -3, 1});
    Transform& r = root->GetTransform();
    Transform& m = mid->GetTransform();
    Transform& l = leaf->GetTransform();
    l.SetLocalPosition({0.5f, 1, -2});
    // Translation times rotation times scale: a point is scaled first and moved last. It must
    // match the order the transforms use, or every comparison below fails.
    auto local = [](const Transform& t) {
        return glm::translate(Matrix4(1.0f), t.LocalPosition()) *
               glm::mat4_cast(t.LocalRotation()) * glm::scale(Matrix4(1.0f), t.LocalScale());
    };
    // Walks from the leaf to the root and multiplies each parent on the left, giving root * mid *
    // leaf. It reads local values only, so a stale world cache cannot leak into the expected
    // matrix.
    auto chain = [&](const Transform& t) {
        Matrix4 w(1.0f);
        for (const Transform* p = &t; p; p = p->Parent()) w = local(*p) * w;
        return w;
    };
    // With readParentFirst the middle transform is refreshed before the leaf is read. The leaf
    // must then still notice that it is out of date, although its direct parent no longer is.
    struct Edit {
        const char* what;
        std::function<void()> apply;
        bool readParentFirst;
    };
    const std::vector<Edit> edits = {
        {"root moves",
         [&] {
             r.SetLocalPosition({4, 0, 9});
         },
         false},
        {"root turns",
         [&] {
             r.SetLocalEulerAngles({0, 30, 10});
         },
         true},
        {"root scales",
         [&] {
             r.SetLocalScale({2, 0.5f, 1});
         },
         false},
        {"middle moves",
         [&] {
             m.SetLocalPosition({-1, 2, 0});
         },
         false},
        {"root moves twice",
         [&] {
             r.SetLocalPosition({1, 1, 1});
             r.SetLocalPosition({0, 7, 0});
         },
         true},
        {"root moves, the middle is read, the root moves again",
         [&] {
             r.SetLocalPosition({2, 0, 0});
             // Refreshes the middle between two moves of the root while the leaf stays unread, so
             // the leaf's cache is older than its parent's.
             m.LocalToWorld();
             r.SetLocalPosition({3, 0, 1});
         },
         false},
        {"middle changes parent", [&] { m.SetParent(&other->GetTransform(), false); }, false},
        {"old root moves (no longer above)",
         [&] {
             r.SetLocalPosition({100, 0, 0});
         },
         false},
        {"new parent moves",
         [&] {
             other->GetTransform().SetLocalPosition({0, 0, -5});
         },
         false},
    };
    // Gives the leaf a cached value that can go stale; without it the first edit would only test a
    // first computation.
    l.Position();  // cached before the first edit
    for (const Edit& e : edits) {
        const uint32_t leafOwn = l.LocalVersion();
        e.apply();
        if (e.readParentFirst) m.LocalToWorld();
        // Edits add up from one entry to the next, so the expected matrix is rebuilt from the
        // current local values each time. Its last column is the world position compared below.
        const Matrix4 want = chain(l), got = l.LocalToWorld();
        for (int c = 0; c < 4; ++c)
            EXPECT_LT(glm::distance(want[c], got[c]), 1e-4f) << e.what << ", column " << c;
        EXPECT_EQ(l.LocalVersion(), leafOwn) << e.what << ": the leaf's own pose never changed";
        EXPECT_LT(glm::distance(l.Position(), Vector3(want[3])), 1e-4f) << e.what;
    }
}

TEST_F(ObjectModel, EulerRoundTrip) {
    for (Vector3 e : {Vector3(10, 20, 30), Vector3(0, 270, 0), Vector3(45, 0, 350)}) {
        Vector3 back = math::EulerAngles(math::Euler(e));
        Quaternion a = math::Euler(e), b = math::Euler(back);
        // Compares rotations, not angles, since different angle triples can describe the same
        // turn. A quaternion and its negative are also the same rotation, so the absolute dot
        // product of two unit quaternions is 1 when they agree.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST_F(ObjectModel, FindByPathAndSiblingIndex) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a", &root->GetTransform());
    GameObject* b = GameObject::Create("b", &a->GetTransform());
    GameObject::Create("c", &root->GetTransform());
    EXPECT_EQ(root->GetTransform().Find("a/b"), &b->GetTransform());
    EXPECT_EQ(root->GetTransform().Find("a/x"), nullptr);
    a->GetTransform().SetAsLastSibling();
    // The children go from a, c to c, a, so the index is 1. Without the sibling c the move would
    // have nothing to pass.
    EXPECT_EQ(a->GetTransform().SiblingIndex(), 1);
    EXPECT_EQ(GameObject::Find("b"), b);
}

TEST_F(ObjectModel, TimeScaleZeroFreezesScaledTime) {
    Time::SetTimeScale(0);
    // Scaled delta is 0.5 * 0 = 0 and the clock stays at zero, while the unscaled delta keeps the
    // full 0.5. These values are exact in floating point, so plain equality works.
    rt.Frame(0.5f);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_EQ(Time::UnscaledDeltaTime(), 0.5f);
    EXPECT_EQ(Time::Now(), 0.0);
}

}  // namespace

namespace {

TEST(Batch, AnObjectDestroyedBeforeTheBatchEndsIsSkipped) {
    Runtime rt;
    rt.BeginBatch();
    GameObject* keep = GameObject::Create("keep");
    GameObject* gone = GameObject::Create("gone");
    // Freed while the batch is still open, before EndBatch wakes what was created in it.
    DestroyImmediate(gone);
    rt.EndBatch();  // must not touch the freed object
    EXPECT_TRUE(keep->ActiveInHierarchy());
}

// Opens a batch of its own while the outer batch is waking.
class BatchInAwake : public Component {
public:
    // Counts across all instances and rounds, which gives every inner object its own name and lets
    // the test total the Awake calls.
    static inline int made = 0;
    void Awake() override {
        Runtime& rt = Runtime::Current();
        rt.BeginBatch();
        GameObject::Create("inner" + std::to_string(made++), &GetTransform());
        GameObject::Create("inner" + std::to_string(made++), &GetTransform());
        rt.EndBatch();
    }
};

TEST(Batch, BatchesOpenedWhileOneWakesAllWakeAndTheNextBatchStillWorks) {
    Runtime rt;
    // The rounds share one runtime, so the second and third show that an inner batch leaves
    // nothing behind that upsets the next outer one.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        rt.BeginBatch();
        GameObject* a = GameObject::Create("a");
        a->AddComponent<BatchInAwake>();
        GameObject* b = GameObject::Create("b");
        // Inside a batch a new object is not yet active; EndBatch activates it, and a's Awake
        // opens the inner batch during that call.
        EXPECT_FALSE(a->ActiveInHierarchy());
        rt.EndBatch();
        EXPECT_TRUE(a->ActiveInHierarchy());
        EXPECT_TRUE(b->ActiveInHierarchy());
        ASSERT_EQ(a->GetTransform().ChildCount(), 2u);
        for (Transform* inner : a->GetTransform().Children())
            EXPECT_TRUE(inner->GetGameObject().ActiveInHierarchy());
    }
    // Three rounds with two objects each; a higher number would mean that some Awake ran twice.
    EXPECT_EQ(BatchInAwake::made, 6);
}

}  // namespace
