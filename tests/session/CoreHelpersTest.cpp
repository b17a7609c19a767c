// The shared building blocks in game/core: observable values, the typed
// event, the two singleton bases, the wait cache and the number text.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/core/GameEvent.h"
#include "game/core/NumberFormatter.h"
#include "game/core/ObservableProperty.h"
#include "game/core/Singleton.h"
#include "game/core/SingletonPersistent.h"
#include "game/core/YieldInstructionCache.h"

using game::Callback;
using game::ObservableProperty;

namespace {

// Two handlers with identical bodies: the compiler may fold their code, but
// they must stay distinct callbacks.
struct Listener {
    // Needed only by OnChanged, so listeners that just count may leave it null.
    ObservableProperty<int>* property = nullptr;
    std::vector<int> seen;
    int other = 0;
    // The callback carries no argument, so the handler reads the value back from the property.
    // That is how the test can tell that the new value is stored before handlers run.
    void OnChanged() { seen.push_back(property->Value()); }
    void Bump() { ++other; }
    void BumpToo() { ++other; }
};

TEST(ObservableProperty, RaisesOnlyWhenAWriteChangesTheValue) {
    ObservableProperty<int> count(0);
    Listener l;
    l.property = &count;
    count.Subscribe(Callback::Bind<&Listener::OnChanged>(&l));

    count = 0;  // the initial value again: nothing
    EXPECT_TRUE(l.seen.empty());
    // From 0, writing 5 raises, 5 again does not, and 4 raises, which gives two runs and the list
    // 5, 4.
    count = 5;
    count = 5;
    count = 4;
    // Each handler run saw the value already stored.
    EXPECT_EQ(l.seen, (std::vector<int>{5, 4}));
}

TEST(ObservableProperty, CallbacksRunInSubscriptionOrderAndUnsubscribeByEquality) {
    ObservableProperty<int> count(1);
    std::vector<std::string> order;
    struct Named {
        std::vector<std::string>* out;
        std::string name;
        void Note() { out->push_back(name); }
    } a{&order, "a"}, b{&order, "b"};
    count.Subscribe(Callback::Bind<&Named::Note>(&a));
    count.Subscribe(Callback::Bind<&Named::Note>(&b));
    // Subscribing the same object and method twice is allowed and gives two calls per change, not
    // one.
    count.Subscribe(Callback::Bind<&Named::Note>(&a));
    count = 2;
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a"}));

    // A freshly built callback for the same object and method removes one
    // subscription (the last one), not all of them.
    count.Unsubscribe(Callback::Bind<&Named::Note>(&a));
    order.clear();
    count = 3;
    // Removing the last "a" from a, b, a leaves a, b. Removing the first would have left b, a, so
    // the order shows which one went.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
}

TEST(ObservableProperty, UnsubscribeLeavesOtherObjectsAndMethodsAlone) {
    ObservableProperty<int> count(0);
    Listener x, y;
    count.Subscribe(Callback::Bind<&Listener::Bump>(&x));
    count.Subscribe(Callback::Bind<&Listener::BumpToo>(&x));
    count.Subscribe(Callback::Bind<&Listener::Bump>(&y));

    // The object matches one subscription and the method matches another, but no subscription has
    // both, so the count stays at 3.
    count.Unsubscribe(Callback::Bind<&Listener::BumpToo>(&y));  // never subscribed
    EXPECT_EQ(count.SubscriberCount(), 3u);
    count.Unsubscribe(Callback::Bind<&Listener::BumpToo>(&x));
    count = 1;
    // Bump and BumpToo raise the same counter, so a value of 2 would mean that the unsubscribe had
    // removed nothing from x.
    EXPECT_EQ(x.other, 1);  // only Bump is left on x
    EXPECT_EQ(y.other, 1);

    ObservableProperty<int> empty(0);
    empty.Unsubscribe(Callback::Bind<&Listener::Bump>(&x));  // nothing subscribed at all
    EXPECT_EQ(empty.SubscriberCount(), 0u);
}

TEST(ObservableProperty, AHandlerMayUnsubscribeItselfWhileTheListRuns) {
    ObservableProperty<int> count(0);
    struct Once {
        ObservableProperty<int>* p;
        int runs = 0;
        void Run() {
            ++runs;
            // The list changes while it is being walked. The current walk must go on over the old
            // list, or the handler behind this one could be skipped.
            p->Unsubscribe(Callback::Bind<&Once::Run>(this));
        }
    } once{&count};
    Listener after;
    count.Subscribe(Callback::Bind<&Once::Run>(&once));
    count.Subscribe(Callback::Bind<&Listener::Bump>(&after));
    count = 1;
    count = 2;
    // The first write runs both handlers and the second only the one that stayed, hence 1 and 2.
    EXPECT_EQ(once.runs, 1);
    EXPECT_EQ(after.other, 2);  // the walk in progress still reached it
}

TEST(GameEvent, HandlersRunInSubscriptionOrderWithTheRaisedArguments) {
    game::GameEvent<int, const std::string&> event;
    std::vector<std::string> seen;
    auto note = [&seen](const char* who) {
        return [&seen, who](int n, const std::string& s) {
            seen.push_back(std::string(who) + ":" + std::to_string(n) + s);
        };
    };
    const int a = event.Subscribe(note("a"));
    const int b = event.Subscribe(note("b"));
    const int c = event.Subscribe(note("c"));
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(event.SubscriberCount(), 3u);
    event.Raise(7, "x");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:7x", "b:7x", "c:7x"}));

    event.Unsubscribe(b);
    event.Unsubscribe(b);    // twice: nothing more
    event.Unsubscribe(999);  // never given out: nothing
    seen.clear();
    event.Raise(1, "y");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:1y", "c:1y"}));
    EXPECT_EQ(event.SubscriberCount(), 2u);
}

// A reference argument reaches every handler as the raiser's own object.
TEST(GameEvent, AReferenceArgumentIsTheRaisersObject) {
    game::GameEvent<int&> event;
    std::vector<int> seen;
    event.Subscribe([&seen](int& n) { seen.push_back(n++); });
    event.Subscribe([&seen](int& n) { seen.push_back(n++); });
    int value = 5;
    event.Raise(value);
    EXPECT_EQ(seen, (std::vector<int>{5, 6}));
    EXPECT_EQ(value, 7);
}

// Handlers that change the list while it is being raised: one removed before
// its turn is not called; one added runs from the next raise on.
TEST(GameEvent, SubscribeAndUnsubscribeDuringARaise) {
    game::GameEvent<> event;
    std::vector<std::string> order;
    int later = 0;
    int self = 0;
    // The first handler removes the third and itself, and adds a fourth once.
    bool added = false;
    self = event.Subscribe([&] {
        order.push_back("first");
        event.Unsubscribe(later);
        event.Unsubscribe(self);
        if (!added) {
            added = true;
            event.Subscribe([&] { order.push_back("added"); });
        }
    });
    event.Subscribe([&] { order.push_back("second"); });
    later = event.Subscribe([&] { order.push_back("third"); });

    event.Raise();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}))
        << "the third was removed before its turn; the added one waits for the next raise";
    order.clear();
    event.Raise();
    EXPECT_EQ(order, (std::vector<std::string>{"second", "added"}));
    EXPECT_EQ(event.SubscriberCount(), 2u);
}

// A handler that removes one that already ran this raise: that one still ran
// once, and is gone from the next raise.
TEST(GameEvent, RemovingAnEarlierHandlerTakesEffectFromTheNextRaise) {
    game::GameEvent<> event;
    std::vector<std::string> order;
    const int first = event.Subscribe([&] { order.push_back("first"); });
    event.Subscribe([&] {
        order.push_back("second");
        event.Unsubscribe(first);
    });
    event.Raise();
    event.Raise();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "second"}));
}

// Many threads subscribe and unsubscribe at once while the main thread keeps
// writing. A lost compare-and-swap shows up as a wrong final count.
TEST(ObservableProperty, ConcurrentSubscribeAndUnsubscribeLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 400;
    ObservableProperty<int> count(0);
    struct Counter {
        std::atomic<int> hits{0};
        void Hit() { hits.fetch_add(1, std::memory_order_relaxed); }
    };
    // Sized once and never grown: the callbacks hold the addresses of these counters, and a type
    // with an atomic member can't be moved to new storage. Each thread owns two neighbours, the
    // even one to keep and the odd one to remove.
    std::vector<Counter> counters(kThreads * 2);
    // Holds the threads back until all have been created, so that their rounds overlap as much as
    // possible.
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run. Everything else is shared by reference and outlives them through the join.
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            Counter* keep = &counters[2 * t];
            Counter* churn = &counters[2 * t + 1];
            // Each round adds two subscriptions and removes one, so a thread leaves its kept
            // counter subscribed 400 times and the other not at all.
            for (int r = 0; r < kRounds; ++r) {
                count.Subscribe(Callback::Bind<&Counter::Hit>(churn));
                count.Subscribe(Callback::Bind<&Counter::Hit>(keep));
                count.Unsubscribe(Callback::Bind<&Counter::Hit>(churn));
            }
            done.fetch_add(1);
        });
    }
    go.store(true);
    // Rises with each write, because a write of an equal value would not walk the list.
    int v = 0;
    while (done.load() < kThreads) count = ++v;  // walks whatever list is installed
    for (auto& th : threads) th.join();

    // 8 threads with 400 kept subscriptions each make 3200.
    EXPECT_EQ(count.SubscriberCount(), static_cast<size_t>(kThreads * kRounds));
    // The writes made during the race hit the counters an unpredictable number of times. Starting
    // again from zero makes the single write below countable.
    for (int t = 0; t < kThreads; ++t) {
        counters[2 * t].hits = 0;
        counters[2 * t + 1].hits = 0;
    }
    // One change calls each subscription once, so a kept counter must reach exactly 400. This
    // checks who is subscribed, where the total above checks only how many.
    count = ++v;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(counters[2 * t].hits.load(), kRounds) << "thread " << t;
        EXPECT_EQ(counters[2 * t + 1].hits.load(), 0) << "thread " << t;
    }
}

// ---------------------------------------------------------------- singletons

class Manager : public game::Singleton<Manager> {
public:
    int value = 7;  // the constructor default
};

class Keeper : public game::SingletonPersistent<Keeper> {};

class Singletons : public ::testing::Test {
protected:
    // These cases make stand-ins on purpose; elsewhere one is a debug-build assert.
    void SetUp() override { game::SingletonStandInsAllowed() = true; }
    void TearDown() override { game::SingletonStandInsAllowed() = false; }
    engine::Runtime rt;
    engine::LogCapture log;
};

TEST_F(Singletons, TwoInScenePicksTheFirstAndNamesTheClass) {
    auto* first = engine::GameObject::Create("a")->AddComponent<Manager>();
    auto* second = engine::GameObject::Create("b")->AddComponent<Manager>();
    second->value = 2;
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{"There is more than one Manager in the scene."}));
    EXPECT_EQ(Manager::Instance(), first);  // cached: no second line
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(second->IsActiveAndEnabled());  // the duplicate is left alone
}

TEST_F(Singletons, NoneInSceneMakesOneHiddenStandIn) {
    Manager* made = Manager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->GetGameObject().Hidden());
    EXPECT_EQ(made->value, 7);
    EXPECT_EQ(Manager::Instance(), made);
    // Loud, once: a stand-in hides a scene that lacks the component.
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{
                  "No Manager in the scene; making a stand-in with default values."}));
}

TEST_F(Singletons, ADestroyedInstanceIsSearchedForAgain) {
    auto* first = engine::GameObject::Create("a")->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), first);
    engine::Destroy(&first->GetGameObject());
    // A frame runs between the destruction and the next lookup, which must then search again and
    // not return the remembered pointer to the destroyed component.
    rt.Frame(1.0f / 60);
    auto* next = engine::GameObject::Create("b")->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), next);
}

TEST_F(Singletons, InactiveComponentsAreNotFound) {
    auto* go = engine::GameObject::Create("off");
    go->AddComponent<Manager>();
    go->SetActive(false);
    Manager* m = Manager::Instance();
    EXPECT_NE(&m->GetGameObject(), go);
    EXPECT_TRUE(m->GetGameObject().Hidden());
}

// A scene that brings its own Keeper, as the game scene brings the ads manager.
class KeeperScene : public engine::SceneSource {
public:
    std::shared_ptr<void> Parse(const std::string& name, std::string&) override {
        // Build ignores the parsed data, so a dummy value is enough.
        return std::make_shared<int>(0);
    }
    bool Build(engine::Scene& scene, const std::shared_ptr<void>&, std::string&) override {
        scene.CreateObject("keeper")->AddComponent<Keeper>();
        return true;
    }
};

TEST_F(Singletons, ASecondPersistentCopyRemovesItsOwnObject) {
    rt.Scenes().SetSource(std::make_shared<KeeperScene>());
    ASSERT_TRUE(rt.Scenes().LoadSceneNow("S"));
    Keeper* first = Keeper::Instance();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(rt.Scenes().LoadSceneNow("S"));  // the reload brings a copy
    // Gives the copy from the reloaded scene a frame to remove its object before the remaining
    // ones are counted.
    rt.Frame(1.0f / 60);
    EXPECT_EQ(Keeper::Instance(), first);
    EXPECT_EQ(rt.FindObjectsOfType<Keeper>().size(), 1u);
    // The first instance has left the scene it was built in, which is why loading that scene again
    // does not take it away.
    EXPECT_EQ(first->GetGameObject().GetScene(), &rt.PersistentScene());
}

// ---------------------------------------------------------------- wait cache

TEST(YieldInstructionCache, OneObjectPerExactDuration) {
    const auto& half = game::YieldInstructionCache::WaitForSeconds(0.5f);
    EXPECT_EQ(&game::YieldInstructionCache::WaitForSeconds(0.5f), &half);
    EXPECT_NE(&game::YieldInstructionCache::WaitForSeconds(0.25f), &half);
    // The neighbouring float above 0.5 must get its own object, so durations are matched exactly,
    // without rounding or tolerance.
    EXPECT_NE(&game::YieldInstructionCache::WaitForSeconds(std::nextafter(0.5f, 1.0f)), &half);
    EXPECT_FLOAT_EQ(half.seconds, 0.5f);
    // Zero and minus zero compare equal as floats, so they share one entry.
    EXPECT_EQ(&game::YieldInstructionCache::WaitForSeconds(0.0f),
              &game::YieldInstructionCache::WaitForSeconds(-0.0f));
    EXPECT_EQ(game::YieldInstructionCache::WaitForEndOfFrame.kind, engine::WaitKind::EndOfFrame);
    EXPECT_EQ(game::YieldInstructionCache::WaitForFixedUpdate.kind, engine::WaitKind::FixedStep);
}

// ---------------------------------------------------------------- number text

TEST(NumberFormatter, ShortText) {
    struct Case {
        float in;
        const char* out;
    };
    const Case cases[] = {
        {0, "0"},       {999.4f, "999"}, {999.6f, "1000"},    {999.5f, "1000"},
        {1000, "1.0K"}, {2345, "2.3K"},  {1250, "1.3K"},      {1250000, "1250.0K"},
        {-0.4f, "0"},   {12.5f, "13"},   {999999, "1000.0K"}, {-3, "-3"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::NumberFormatter::FormatNumber(c.in), c.out) << c.in;
}

}  // namespace
