// A running frame of the real Game scene, draw list included, touches the
// heap only while something new is made: once warm, a crowd that runs,
// steers and hops through its frames allocates nothing, nor do its units'
// deaths (the destroy lists, the rig's grid and contact lists, the sparks and
// the count's texts), nor the frames in which a gate makes units (their
// objects come from the object memory). Nor, with the room made at the
// start line, do the running frames of a process's first stage (a player's
// first of a session), its coins, jump pads, fights and ramp included. A
// binary of its own, for the operator new it replaces.
#include "../common/GameSceneFixture.h"
#include "apps/GameSystems.h"
#include "engine/core/BlockPool.h"
#include "engine/core/Time.h"
#include "engine/render/DrawList.h"
#include "engine/save/MemoryStore.h"
#include "game/bot/BotPlayer.h"
#include "game/core/KeyStore.h"
#include "game/crowd/Chibi.h"
#include "game/track/GateManager.h"
#include "tests/common/CountingNew.h"

using counting_new::g_allocations;

namespace scene_test {
namespace {

// A crowd's size, and whether a unit dies every few frames (as in a fight).
struct Crowd {
    int units;
    bool deaths;
};

std::string Name(const ::testing::TestParamInfo<Crowd>& info) {
    return std::to_string(info.param.units) + (info.param.deaths ? "Dying" : "Running");
}

class FrameFixture : public GameSceneFixture {
protected:
    // The game's whole systems (sound, services), the services and the save's
    // retries on game time: on the wall clock a slow machine would move their
    // one-off work into the measured frames.
    FrameFixture() : GameSceneFixture(11, false) {
        systems_.Services().AdvanceWithFrames(rt);
        game::PlayerPrefs::SetClock([] { return engine::Time::UnscaledNow(); });
    }
    ~FrameFixture() override { game::PlayerPrefs::SetClock(nullptr); }

    app::GameSystems systems_{rt, {}, engine::SimScheduler::Mode::Inline};

    // A steered frame with the draw list a window would submit; with deaths,
    // every kDeathEvery frames a unit dies as a fight kills it.
    void Frame() {
        x_ += dx_;
        if (x_ > 700 || x_ < 380) dx_ = -dx_;
        app.PointerMove({x_, 900});
        if (dying_ && ++frame_ % kDeathEvery == 0) KillOne();
        app.Step();
        builder_.Build(1080, 1920, list_);
    }

    void KillOne() {
        for (engine::Transform* t : crowd->chibiParent->Children()) {
            auto* unit = t->GetGameObject().GetComponent<game::Chibi>();
            if (unit && !t->GetGameObject().DestroyPending()) {
                unit->killChibi();
                ++killed_;
                return;
            }
        }
    }

    static constexpr int kDeathEvery = 12;
    engine::FrameBuilder builder_;
    engine::DrawList list_;
    float x_ = 540, dx_ = 3;
    bool dying_ = false;
    int frame_ = 0, killed_ = 0;
};

class RunningFrames : public FrameFixture, public ::testing::WithParamInterface<Crowd> {};

TEST_P(RunningFrames, AllocateNothingOnceWarm) {
    // Only the frame's own thread counts: a worker of the test process is
    // not the frame's allocation.
    counting_new::g_onlyThread = std::this_thread::get_id();
    LoadGame();
    // The road's content off, so nothing is made or met: only the running crowd.
    for (engine::Transform* t : gm->Road->Children()) engine::Destroy(&t->GetGameObject());
    crowd->CreateChibi(GetParam().units);
    gm->GameStart();
    app.PointerDown({x_, 900});
    for (int i = 0; i < 120; ++i) Frame();  // the layout settles, every list reaches its size
    ASSERT_TRUE(gm->State) << "the run should be on";
    // The run's first deaths come in the measured frames.
    dying_ = GetParam().deaths;
    const long before = g_allocations.load();
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(g_allocations.load() - before, 0) << GetParam().units << " units";
    EXPECT_EQ(crowd->ChibiCount.Value(), GetParam().units - killed_)
        << "the crowd should keep its size, less its dead";
    if (GetParam().deaths) {
        EXPECT_EQ(killed_, 120 / kDeathEvery);
    }
}

INSTANTIATE_TEST_SUITE_P(Crowds, RunningFrames,
                         ::testing::Values(Crowd{30, false}, Crowd{2000, false}, Crowd{30, true},
                                           Crowd{2000, true}),
                         Name);

// A crowd that starts a run with `units` and once held `held` (a bigger crowd
// earlier in the session, since lost): the track's gates make units again.
// With `held` equal to `units` the gates grow the crowd past any size it had
// in this scene: the room made at the start line must hold it.
struct GateCase {
    int units;
    int held;
};

std::string GateName(const ::testing::TestParamInfo<GateCase>& info) {
    return std::to_string(info.param.units) + "Of" + std::to_string(info.param.held);
}

class GateFrames : public FrameFixture, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateFrames, MakeUnitsWithoutAllocatingOnceWarm) {
    if (engine::ObjectPoolBypassed())
        GTEST_SKIP() << "objects use the ordinary heap in this build (a sanitizer's)";
    counting_new::g_onlyThread = std::this_thread::get_id();
    ASSERT_NO_FATAL_FAILURE(LoadGame());
    // The track keeps its gate pairs only: no fights, walls, obstacles or coins.
    std::vector<game::GateManager*> pairs;
    gm->Road->GetGameObject().GetComponentsInChildren(pairs, true);
    ASSERT_FALSE(pairs.empty()) << "the track placed no gate pair";
    engine::Transform* content = pairs.front()->GetTransform().Parent();
    std::vector<engine::GameObject*> off;
    for (engine::Transform* t : content->Children()) {
        engine::GameObject& element = t->GetGameObject();
        if (!element.GetComponent<game::GateManager>()) {
            off.push_back(&element);
            continue;
        }
        for (engine::Transform* part : t->Children())
            if (part->GetGameObject().CompareTag("EnemyZone"))
                off.push_back(&part->GetGameObject());
    }
    for (engine::GameObject* go : off) engine::Destroy(go);
    const int gates = static_cast<int>(pairs.size());
    // Warm: the crowd once held `held` units, and all but `units` were lost.
    crowd->CreateChibi(GetParam().held);
    for (int i = 0; i < 60; ++i) Frame();
    while (crowd->ChibiCount.Value() > GetParam().units) KillOne();
    for (int i = 0; i < 60; ++i) Frame();
    ASSERT_EQ(crowd->ChibiCount.Value(), GetParam().units);
    gm->GameStart();
    app.PointerDown({x_, 900});
    // As bench_frame counts: the run's first second is its own (the HUD's
    // first drawing of its hints, the first raycasts of a run).
    for (int i = 0; i < 60; ++i) Frame();
    ASSERT_EQ(crowd->ChibiCount.Value(), GetParam().units) << "a gate came in the first second";

    // Through every gate pair, and the layouts after.
    int taken = 0, frames = 0, last = crowd->ChibiCount.Value();
    const long before = g_allocations.load();
    for (; frames < 60 * 40 && taken < gates; ++frames) {
        Frame();
        if (crowd->ChibiCount.Value() != last) ++taken;
        last = crowd->ChibiCount.Value();
    }
    for (int i = 0; i < 60; ++i) Frame();
    const long allocations = g_allocations.load() - before;
    ASSERT_TRUE(gm->State) << "the run should be on";
    EXPECT_EQ(taken, gates) << "the crowd should pass every gate pair in " << frames << " frames";
    EXPECT_GT(crowd->ChibiCount.Value(), GetParam().units) << "the gates should make units";
    if (GetParam().held > GetParam().units)
        EXPECT_LE(crowd->ChibiCount.Value(), GetParam().held) << "the case is not warm";
    EXPECT_EQ(allocations, 0) << crowd->ChibiCount.Value() - GetParam().units << " units made";
}

// The track's gates can multiply a crowd by 16 at most (two X4 pairs).
INSTANTIATE_TEST_SUITE_P(Crowds, GateFrames,
                         ::testing::Values(GateCase{20, 20 * 16 + 120}, GateCase{150, 150 * 16},
                                           GateCase{20, 20}, GateCase{150, 150}),
                         GateName);

// A stage the bot plays as a process's first: the saved team, the stage, and
// the units the crowd is given before the start line (0: none).
struct FirstStage {
    uint64_t seed;
    int team;
    int stage;
    int startUnits;
    const char* name;
};

std::string StageName(const ::testing::TestParamInfo<FirstStage>& info) {
    return info.param.name;
}

class FirstPlay : public ::testing::TestWithParam<FirstStage> {};

// As bench_frame counts a play: the running frames after the run's first
// second (its own: the HUD's first drawing of its hints writes the save),
// through the ramp. Each case is a process of its own (ctest), so the tween
// pool, the object memory and every process-wide list start empty: the room
// made at the start line must hold the whole run.
TEST_P(FirstPlay, RunningFramesAllocateNothing) {
    if (engine::ObjectPoolBypassed())
        GTEST_SKIP() << "objects use the ordinary heap in this build (a sanitizer's)";
    const FirstStage& c = GetParam();
    counting_new::g_onlyThread = std::this_thread::get_id();
    engine::MemoryStore store;
    store.SetInt(KeyStore::TeamSizeKey, c.team);
    store.SetInt(KeyStore::StageKey, c.stage);
    store.SetBool(KeyStore::StartTutorialDoneKey, true);
    game::PlayerPrefs::SetStore(&store);
    engine::Random::Seed(c.seed);
    long allocations = 0;
    int counted = 0, most = 0, last = 0;
    size_t tweens = 0;
    bool done = false;
    {
        engine::Runtime rt;
        app::GameSystems systems(rt, {}, engine::SimScheduler::Mode::Inline);
        systems.Services().AdvanceWithFrames(rt);
        rt.Scenes().SetThreaded(false);
        ASSERT_TRUE(rt.Scenes().LoadSceneNow("Entry"));
        game::BotPlayer bot(rt, {.stages = 1});
        engine::HeadlessApp app(rt, 1080, 1920, kDt);
        engine::FrameBuilder builder;
        engine::DrawList list;
        bool grown = c.startUnits <= 0;
        int running = 0;
        for (int frame = 0; frame < 60 * 240 && !bot.Done(); ++frame) {
            game::ChibiManager* crowd = game::ChibiManager::Existing();
            const game::GameManager* gm = game::GameManager::Existing();
            // Before the start line, as bench_frame gives a big crowd its units.
            if (!grown && crowd && gm && !gm->State && crowd->ChibiCount.Value() > 0) {
                crowd->CreateChibi(c.startUnits);
                grown = true;
            }
            bot.BeforeFrame();
            const long before = g_allocations.load();
            app.Step();
            builder.Build(1080, 1920, list);
            const long made = g_allocations.load() - before;
            // A frame counts when the run is still on after it: the one
            // that ends it (the grading's start) is not the run's.
            gm = game::GameManager::Existing();
            const bool run = gm && gm->State;
            if (run && ++running > 60) {
                allocations += made;
                ++counted;
            }
            crowd = game::ChibiManager::Existing();
            if (run && crowd) {
                most = std::max(most, crowd->ChibiCount.Value());
                last = crowd->ChibiCount.Value();
            }
            tweens = std::max(tweens, engine::TweenManager::Default().LiveNodes());
        }
        done = bot.Done();
    }
    engine::TweenManager::Default().Reset();
    game::PlayerPrefs::SetStore(nullptr);
    ASSERT_TRUE(done) << "the bot should finish the stage";
    ASSERT_GT(counted, 600) << "the run should last";
    EXPECT_GT(tweens, 2 * static_cast<size_t>(last))
        << "the crowd should leap off the ramp, each unit with its tweens";
    EXPECT_EQ(allocations, 0) << "in " << counted << " running frames, the crowd " << most
                              << " units at most";
}

// The stages bench_frame plays: about 50, 300 and 2,000 units.
INSTANTIATE_TEST_SUITE_P(Stages, FirstPlay,
                         ::testing::Values(FirstStage{3, 1, 1, 0, "Crowd50"},
                                           FirstStage{3, 28, 1, 50, "Crowd300"},
                                           FirstStage{4, 28, 1, 700, "Crowd2000"}),
                         StageName);

}  // namespace
}  // namespace scene_test
