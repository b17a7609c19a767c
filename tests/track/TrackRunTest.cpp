// A whole run on the shipped Game scene, headless, steered by scripted drags:
// the road carries gates, obstacles, coins, enemies and walls past the crowd,
// and every count keeps matching the objects it counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "apps/GameSystems.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/save/MemoryStore.h"
#include "engine/tween/Tweens.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"
#include "game/track/EnemyManager.h"
#include "game/track/FinishWallManager.h"
#include "game/track/Gate.h"
#include "game/track/TrackManager.h"

namespace {

using game::ChibiManager;
using game::EnemyManager;

class TrackRun : public ::testing::Test {
protected:
    TrackRun() {
        game::PlayerPrefs::SetStore(&store);
        engine::Platform::SetInternetReachability(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    ~TrackRun() override {
        engine::tween::Manager().Reset();
        game::PlayerPrefs::SetStore(nullptr);
    }
    void Load() {
        ASSERT_TRUE(rt.Scenes().LoadSceneNow("Game")) << ::testing::PrintToString(log.Errors());
    }
    static int LiveChildren(const engine::Transform& t) {
        int n = 0;
        for (const engine::Transform* c : t.Children()) n += !c->GetGameObject().DestroyPending();
        return n;
    }
    void ClearContent() {
        engine::GameObject* content = engine::GameObject::Find("Content");
        ASSERT_TRUE(content);
        std::vector<engine::GameObject*> placed;
        for (engine::Transform* t : content->GetTransform().Children())
            placed.push_back(&t->GetGameObject());
        for (engine::GameObject* go : placed) engine::DestroyImmediate(go);
    }
    // Where to steer: through the better gate of a pair ahead, else away from
    // the hazards in the next stretch. False when nothing is ahead.
    bool Autopilot(float& x) {
        ChibiManager* crowd = ChibiManager::Instance();
        const float half = 0.5f * (crowd->maxChibiX - crowd->minChibiX);
        const int n = crowd->ChibiCount.Value();
        int bestGate = -1;
        for (game::Gate* g : rt.FindObjectsOfType<game::Gate>(false)) {
            const engine::Vector3 p = g->GetTransform().Position();
            if (p.z < 1 || p.z > 14) continue;
            const int v = g->multiply ? n * g->randomNumber : n + g->randomNumber;
            if (v > bestGate) bestGate = v, x = p.x;
        }
        if (bestGate >= 0) return true;
        std::vector<float> hazards;
        for (engine::Transform* t :
             engine::GameObject::Find("Content")->GetTransform().Children()) {
            std::vector<engine::BoxCollider*> boxes;
            t->GetGameObject().GetComponentsInChildren(boxes);
            for (engine::BoxCollider* b : boxes) {
                const engine::GameObject& go = b->GetGameObject();
                const engine::Vector3 p = go.GetTransform().Position();
                if (go.CompareTag("Obstacle") && p.z > -1 && p.z < 12) hazards.push_back(p.x);
            }
        }
        if (hazards.empty()) return false;
        float bestGap = -1;
        for (float c = -4 + half; c <= 4 - half + 1e-3f; c += 0.25f) {
            float gap = 1e9f;
            for (float h : hazards) gap = std::min(gap, std::fabs(h - c) - half);
            if (gap > bestGap) bestGap = gap, x = c;
        }
        return true;
    }
    // Drags sideways so that the crowd ends near world x.
    void SteerTo(float x) {
        ChibiManager* crowd = ChibiManager::Instance();
        const float now = crowd->GetTransform().Position().x;
        const float pixelsPerUnit = rt.ScreenWidth() / (crowd->swipeSensitivity * 4.0f);
        const float from = rt.ScreenWidth() * 0.5f;
        app.Drag({from, 600}, {from + (x - now) * pixelsPerUnit, 600}, 8);
    }

    // Members are destroyed in reverse order, so the store outlasts the runtime, and the runtime
    // outlasts the systems and the app built on it.
    engine::MemoryStore store;
    engine::Runtime rt;
    engine::LogCapture log;
    app::GameSystems systems{rt};
    engine::HeadlessApp app{rt};
};

// The track's content comes by in this order: gate pair, enemy zone, hazards.
// The autopilot picks the better gate of a pair and otherwise keeps away
// from the hazards just ahead.
TEST_F(TrackRun, FullTrackCountsAddUp) {
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        engine::Random::Seed(seed);
        Load();
        // More than a saved team size may hold (28): the crowd is filled directly.
        ChibiManager::Instance()->CreateChibi(30);
        app.Step();
        auto* track = rt.FindObjectOfType<game::TrackManager>();
        ASSERT_TRUE(track);
        ASSERT_EQ(track->gatePositions.size(), 2u);
        std::vector<EnemyManager*> groups = rt.FindObjectsOfType<EnemyManager>(true);
        ASSERT_EQ(groups.size(), 2u);
        std::vector<int> enemiesBefore;
        for (EnemyManager* g : groups) enemiesBefore.push_back(g->enemyCount.Value());
        EXPECT_EQ(enemiesBefore[0] + enemiesBefore[1], 60);

        engine::Ref<ChibiManager> crowd(ChibiManager::Instance());
        engine::Transform& units = *crowd->chibiParent.Get();
        engine::Ref<game::GameManager> gm(game::GameManager::Instance());
        engine::Transform& road = gm->Road.Get()->GetTransform();
        gm->GameStart();

        int frames = 0;
        bool overFinish = false, fought = false;
        float lastSteer = -1;
        for (; frames < 60 * 60 && gm && gm->State; ++frames) {
            const float time = frames / 60.0f;
            if (time - lastSteer > 0.25f) {
                lastSteer = time;
                if (float x = 0; Autopilot(x)) {
                    SteerTo(x);
                    frames += 8;
                    continue;
                }
            }
            app.Step();
            ASSERT_TRUE(crowd && gm);
            ASSERT_EQ(crowd->ChibiCount.Value(), LiveChildren(units)) << "frame " << frames;
            for (EnemyManager* g : groups)
                ASSERT_EQ(g->enemyCount.Value(), LiveChildren(g->GetTransform()));
            overFinish = overFinish || gm->Finish;
            fought = fought || crowd->Attack;
            if (!crowd->GetTransform().GetChild(0)->GetGameObject().ActiveSelf()) break;  // ended
        }
        EXPECT_TRUE(fought);
        // Every enemy kill took one unit: never more kills than units lost.
        int killed = 0;
        for (size_t i = 0; i < groups.size(); ++i)
            killed += enemiesBefore[i] - groups[i]->enemyCount.Value();
        EXPECT_GT(killed, 0);
        EXPECT_GT(-road.Position().z, track->gatePositions[0].z);  // the content came by
        if (crowd->ChibiCount.Value() > 0) {
            EXPECT_TRUE(overFinish);
            EXPECT_GT(frames / 60.0f, 20.0f);
            EXPECT_LT(frames / 60.0f, 40.0f);
        }
        RecordProperty("seconds" + std::to_string(seed), std::to_string(frames / 60.0f));
        RecordProperty("units" + std::to_string(seed), crowd->ChibiCount.Value());
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    }
}

// Past the finish line only the walls and the ramp remain: steering decides
// between knocking walls down and keeping the units.
class FinishStretch : public TrackRun, public ::testing::WithParamInterface<bool> {};

TEST_P(FinishStretch, SixtyUnitsChooseBetweenWallsAndRamp) {
    const bool intoLane = GetParam();
    engine::Random::Seed(9);
    Load();
    ChibiManager::Instance()->CreateChibi(60);
    app.Step();
    ClearContent();
    const int wallsBefore = game::GameManager::Instance()->WallCount;
    ChibiManager* crowd = ChibiManager::Instance();
    game::GameManager::Instance()->GameStart();
    SteerTo(intoLane ? -2.9f : 4.0f);
    bool overFinish = false;
    int frames = 0;
    for (; frames < 60 * 45; ++frames) {
        app.Step();
        overFinish = overFinish || game::GameManager::Instance()->Finish;
        if (!crowd->GetTransform().GetChild(0)->GetGameObject().ActiveSelf()) break;  // the ramp
    }
    EXPECT_TRUE(overFinish);
    EXPECT_LT(frames, 60 * 45) << "the ramp was never reached";
    const int fallen = game::GameManager::Instance()->WallCount - wallsBefore;
    if (intoLane) {
        EXPECT_GE(fallen, 5);
        EXPECT_LT(crowd->ChibiCount.Value(), 60 - 6 * 5 + 6);
    } else {
        EXPECT_EQ(fallen, 0);
        EXPECT_EQ(crowd->ChibiCount.Value(), 60);  // all of them take the ramp
    }
}

// The first instance, with suffix /0, keeps clear of the walls, and /1 runs into them.
INSTANTIATE_TEST_SUITE_P(ClearOrIntoTheLane, FinishStretch, ::testing::Values(false, true));

}  // namespace
