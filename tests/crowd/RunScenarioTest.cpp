// A whole run on the real track, from GameStart until the run ends, with a
// finger sweeping the crowd across the road: at every frame the crowd count
// is the number of live units and each enemy group's count its live enemies.
#include <cmath>

#include "game/core/KeyStore.h"
#include "game/track/EnemyManager.h"
#include "tests/crowd/CrowdFixture.h"

namespace crowd_test {
namespace {

class RunScenario : public CrowdScene, public ::testing::WithParamInterface<int> {};

TEST_P(RunScenario, CountsAddUpFromStartToTheEnd) {
    engine::Random::Seed(static_cast<uint64_t>(GetParam()));
    store.SetInt(KeyStore::TeamSizeKey, 10);
    Load(/*withTrack=*/true);
    engine::Ref<game::ChibiManager> c(crowd);
    engine::Ref<game::GameManager> g(gm);
    g->GameStart();
    app.PointerDown({540, 900});
    bool finished = false, fought = false;
    int frame = 0;
    for (; frame < 60 * 60 && g && g->State; ++frame) {
        // Slow sweeps across most of the screen.
        float x = 540 + 380 * std::sin(static_cast<float>(frame) * 0.02f + GetParam());
        app.PointerMove({x, 900});
        app.Step();
        if (!c || !g) break;  // the stage was reloaded by an end-of-run panel
        finished = finished || g->Finish;
        fought = fought || c->Attack;
        ASSERT_EQ(c->ChibiCount.Value(), c->LiveChibiCount()) << "frame " << frame;
        ASSERT_GE(c->ChibiCount.Value(), 0);
        for (game::EnemyManager* group : rt.FindObjectsOfType<game::EnemyManager>(true))
            ASSERT_EQ(group->enemyCount.Value(),
                      static_cast<int>(group->GetTransform().ChildCount()))
                << "frame " << frame;
    }
    EXPECT_LT(frame, 60 * 60) << "the run never ended";
    EXPECT_TRUE(fought) << "the crowd met no enemy group";
    RecordProperty("frames", frame);
    RecordProperty("finished", finished);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RunScenario, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace crowd_test
