// The queue from service threads to the main loop.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/sdk/MainThreadDispatcher.h"

using namespace engine;

namespace {

class Dispatcher : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the runtime exists before Instance is asked for
    // the dispatcher that lives in its persistent scene.
    Runtime rt;
    MainThreadDispatcher& dispatcher = MainThreadDispatcher::Instance();
    std::thread::id mainThread = std::this_thread::get_id();
    void Frame() { rt.Frame(1.0f / 60); }
};

// Eight threads post 500 actions each while frames run. Order is promised within one producer, not
// between producers, so each has its own list that must read 0 to 499.
TEST_F(Dispatcher, ManyProducersEachActionRunsOnceOnTheMainLoopInItsProducersOrder) {
    constexpr int kProducers = 8;
    constexpr int kActions = 500;
    // Written only on the main loop, by the actions; read after the threads joined.
    std::vector<std::vector<int>> seen(kProducers);
    // Atomic because an action run on a wrong thread would count itself from there.
    std::atomic<int> offMain{0};
    // Holds the producers back until all threads exist, so that they post at the same time.
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            while (!go.load()) std::this_thread::yield();
            for (int k = 0; k < kActions; ++k)
                MainThreadDispatcher::Enqueue([&, p, k] {
                    if (std::this_thread::get_id() != mainThread) ++offMain;
                    seen[p].push_back(k);
                });
        });
    go = true;
    // The main loop keeps running frames while the producers post.
    for (int f = 0; f < 50; ++f) Frame();
    // After the joins nobody can post any more, so a single further frame must empty the queue.
    for (auto& t : producers) t.join();
    Frame();
    EXPECT_EQ(MainThreadDispatcher::QueuedCount(), 0u);
    EXPECT_EQ(offMain.load(), 0);
    for (int p = 0; p < kProducers; ++p) {
        // Stops before the loop below would index past a list that came out short.
        ASSERT_EQ(seen[p].size(), static_cast<size_t>(kActions)) << "producer " << p;
        for (int k = 0; k < kActions; ++k) ASSERT_EQ(seen[p][k], k) << "producer " << p;
    }
}

TEST_F(Dispatcher, AnEmptyActionIsRejected) {
    EXPECT_THROW(MainThreadDispatcher::Enqueue({}), std::invalid_argument);
    EXPECT_EQ(MainThreadDispatcher::QueuedCount(), 0u);
}

// Action 3 is posted while 1 runs, so it queues behind 2, yet the single frame still reaches it.
TEST_F(Dispatcher, AnActionMayPostAnotherWhichRunsInTheSameDrain) {
    std::vector<int> order;
    MainThreadDispatcher::Enqueue([&] {
        order.push_back(1);
        MainThreadDispatcher::Enqueue([&] { order.push_back(3); });
    });
    MainThreadDispatcher::Enqueue([&] { order.push_back(2); });
    Frame();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(Dispatcher, EntriesRunInTheNextFrameAsRoutinesThatWaitOneFrame) {
    uint64_t ranIn = 0;
    MainThreadDispatcher::Enqueue([&] { ranIn = Time::FrameCount(); });
    EXPECT_EQ(ranIn, 0u);  // nothing runs at posting time
    Frame();
    EXPECT_EQ(ranIn, Time::FrameCount());
    // The action has run, but its routine stays counted until the following frame ends the wait.
    EXPECT_EQ(rt.Routines().RunningCount(), 1u);  // the entry's one-frame wait
    Frame();
    EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

// The exception must cost no more than its own action: one error is logged and the next entry
// still runs in the same frame.
TEST_F(Dispatcher, AThrowingActionIsLoggedAndTheDrainGoesOn) {
    LogCapture log;
    bool after = false;
    MainThreadDispatcher::Enqueue([] { throw std::runtime_error("bad action"); });
    MainThreadDispatcher::Enqueue([&] { after = true; });
    Frame();
    EXPECT_TRUE(after);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Dispatcher, OneDispatcherSurvivesSceneLoadsAndCopiesRemoveThemselves) {
    EXPECT_EQ(&MainThreadDispatcher::Instance(), &dispatcher);
    GameObject::Create("copy")->AddComponent<MainThreadDispatcher>();
    Frame();
    EXPECT_EQ(rt.FindObjectsOfType<MainThreadDispatcher>().size(), 1u);
    // Living in the persistent scene is what carries the dispatcher through scene loads.
    EXPECT_EQ(dispatcher.GetGameObject().GetScene(), &rt.PersistentScene());
}

}  // namespace
