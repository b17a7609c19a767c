// A running frame of the real Game scene, draw list included, touches the
// heap only while something new is made: once warm, a crowd that runs,
// steers and hops through its frames allocates nothing, nor do its units'
// deaths (the destroy lists, the rig's grid and contact lists, the sparks and
// the count's texts), nor the frames in which a gate makes units (their
// objects come from the object memory). A binary of its own, for the
// operator new it replaces.
#include "../common/GameSceneFixture.h"
#include "apps/GameSystems.h"
#include "engine/core/BlockPool.h"
#include "engine/core/Time.h"
#include "engine/render/DrawList.h"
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

}  // namespace
}  // namespace scene_test
