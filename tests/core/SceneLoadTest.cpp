/*
 * Checks how scenes are swapped: at once, at the end of a frame, or through an async operation
 * that can be held back. The fixture's source maps scene names to builder functions, so a load
 * first parses a name and then builds the objects. Tests tell old objects from new ones with
 * GameObject::Find, Ref and a count of Awake calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace engine;
using testing_support::FunctionSceneSource;

namespace {

struct Marker : Component {
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
};

class SceneLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is static and outlives each test, so it has to start from zero again here.
        Marker::awakes = 0;
        source = std::make_shared<FunctionSceneSource>();
        source->scenes["Game"] = [](Scene& s) { s.CreateObject("player")->AddComponent<Marker>(); };
        source->scenes["Menu"] = [](Scene& s) { s.CreateObject("menu"); };
        rt.Scenes().SetSource(source);
    }
    Runtime rt;
    std::shared_ptr<FunctionSceneSource> source;
};

TEST_F(SceneLoad, SyncLoadTakesEffectAtTheEndOfTheFrame) {
    ASSERT_TRUE(rt.Scenes().LoadSceneNow("Menu"));
    // This only queues the load: Menu stays active until the frame has run.
    rt.Scenes().LoadScene("Game");
    EXPECT_EQ(rt.Scenes().ActiveScene()->Name(), "Menu");
    rt.Frame(0.01f);
    EXPECT_EQ(rt.Scenes().ActiveScene()->Name(), "Game");
    EXPECT_EQ(GameObject::Find("menu"), nullptr);
    EXPECT_NE(GameObject::Find("player"), nullptr);
}

TEST_F(SceneLoad, RefsToTheOldSceneReadEmptyAfterAReload) {
    ASSERT_TRUE(rt.Scenes().LoadSceneNow("Game"));
    Ref<GameObject> player(GameObject::Find("player"));
    ASSERT_TRUE(player);
    rt.Scenes().LoadScene("Game");
    rt.Frame(0.01f);
    EXPECT_FALSE(player);
    EXPECT_NE(GameObject::Find("player"), nullptr);
    // One Awake from LoadSceneNow and one from the reload, so the second player is a new object.
    EXPECT_EQ(Marker::awakes, 2);
}

TEST_F(SceneLoad, SurvivorsKeepAcrossLoads) {
    ASSERT_TRUE(rt.Scenes().LoadSceneNow("Menu"));
    GameObject* keep = GameObject::Create("keep");
    GameObject* child = GameObject::Create("child", &keep->GetTransform());
    DontDestroyOnLoad(child);  // applies to the whole root
    Ref<GameObject> ref(keep);
    rt.Scenes().LoadScene("Game");
    rt.Frame(0.01f);
    EXPECT_TRUE(ref);
    EXPECT_EQ(ref->GetScene(), &rt.PersistentScene());
    EXPECT_EQ(GameObject::Find("child"), child);
}

TEST_F(SceneLoad, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
    // Written by the thread that parses and read by the test, hence atomic.
    std::atomic<bool> parsedOnWorker{false};
    auto mainId = std::this_thread::get_id();
    source->onParse = [&] { parsedOnWorker = std::this_thread::get_id() != mainId; };
    ASSERT_TRUE(rt.Scenes().LoadSceneNow("Menu"));
    source->onParse = [&] { parsedOnWorker = std::this_thread::get_id() != mainId; };
    auto op = rt.Scenes().LoadSceneAsync("Game");
    op->SetAllowSceneActivation(false);
    // No frame runs here, so the progress up to 0.9 comes without the main loop; the wait gives up
    // after 200 sleeps.
    for (int i = 0; i < 200 && op->Progress() < 0.9f; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 5; ++i) rt.Frame(0.01f);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(rt.Scenes().ActiveScene()->Name(), "Menu");
    EXPECT_TRUE(parsedOnWorker.load());

    int loadedEvents = 0;
    // Subscribed after Menu was loaded, so only Game is counted. The lambda refers to a local
    // while rt outlives the test body, so it is unsubscribed before the end.
    int sub = rt.Scenes().SubscribeSceneLoaded([&](Scene& s, LoadSceneMode) {
        EXPECT_EQ(s.Name(), "Game");
        ++loadedEvents;
    });
    op->SetAllowSceneActivation(true);
    rt.Frame(0.01f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(rt.Scenes().ActiveScene()->Name(), "Game");
    EXPECT_EQ(loadedEvents, 1);
    rt.Scenes().UnsubscribeSceneLoaded(sub);
}

TEST_F(SceneLoad, AnUnknownSceneIsRefusedAndTheOldOneStays) {
    ASSERT_TRUE(rt.Scenes().LoadSceneNow("Menu"));
    EXPECT_FALSE(rt.Scenes().LoadSceneNow("Nowhere"));
    EXPECT_EQ(rt.Scenes().ActiveScene()->Name(), "Menu");
    auto op = rt.Scenes().LoadSceneAsync("Nowhere");
    // Each pass runs a frame for the main thread's share and sleeps to give the worker real time.
    for (int i = 0; i < 200 && !op->IsDone(); ++i) {
        rt.Frame(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(op->Failed());
    EXPECT_NE(GameObject::Find("menu"), nullptr);
}

TEST_F(SceneLoad, WithoutThreadsTheLoadStillHoldsAndActivates) {
    // With no worker there is nothing to sleep for: one frame brings the load to 0.9, and the next
    // finishes it once allowed.
    rt.Scenes().SetThreaded(false);
    auto op = rt.Scenes().LoadSceneAsync("Game");
    op->SetAllowSceneActivation(false);
    rt.Frame(0.01f);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    op->SetAllowSceneActivation(true);
    rt.Frame(0.01f);
    EXPECT_TRUE(op->IsDone());
}

}  // namespace
