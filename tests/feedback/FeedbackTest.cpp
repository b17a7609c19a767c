// Each event of a run plays its answer on the real Game scene: sparks where it
// happened, and for a gate the number over the crowd.
#include <functional>
#include <string>

#include "engine/core/Time.h"
#include "engine/render/DrawList.h"
#include "engine/render/ParticleBursts.h"
#include "engine/render/Renderers.h"
#include "game/core/KeyStore.h"
#include "game/crowd/Chibi.h"
#include "game/track/Coin.h"
#include "game/track/Gate.h"
#include "game/ui/UIManager.h"
#include "tests/crowd/CrowdFixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;

class Feedback : public crowd_test::CrowdScene {
protected:
    // Live sparks within `radius` of `at`.
    static int SparksNear(Vector3 at, float radius) {
        engine::BillboardBatch batch;
        engine::ParticleBursts::Default().Emit(batch, engine::Time::Now());
        int n = 0;
        for (const engine::BillboardInstance& b : batch.items)
            n += glm::length(b.center - at) < radius ? 1 : 0;
        return n;
    }
    // The floating numbers on show.
    std::vector<std::string> Floating() {
        std::vector<std::string> shown;
        GameObject* holder = GameObject::Find("FloatingNumbers");
        if (!holder) return shown;
        for (engine::Transform* t : holder->GetTransform().Children())
            if (t->GetGameObject().ActiveSelf())
                if (auto* text = t->GetGameObject().GetComponent<engine::TextMesh>())
                    shown.push_back(text->text);
        return shown;
    }
    // Brings `thing` onto unit i and runs until that unit is gone.
    Vector3 OntoUnit(GameObject* thing, size_t i) {
        engine::Transform* unit = Unit(i);
        const Vector3 at = unit->Position();
        engine::Ref<GameObject> u(&unit->GetGameObject());
        thing->GetTransform().SetPosition(at);
        EXPECT_TRUE(app.RunUntil([&] { return !u; }, 5));
        return at;
    }
    // The units run off the ramp; true once the pool has had `bursts` more.
    bool UntilBursts(int bursts, float seconds) {
        const int to = engine::ParticleBursts::Default().Bursts() + bursts;
        return app.RunUntil([&] { return engine::ParticleBursts::Default().Bursts() >= to; },
                            static_cast<int>(seconds * 60));
    }
};

TEST_F(Feedback, EachEventPlaysItsSparksWhereItHappened) {
    struct Case {
        const char* event;
        // Plays the event on a fresh scene; where it happened.
        std::function<Vector3()> play;
        int bursts;           // new bursts, at least
        int sparks;           // live sparks near where it happened, at least
        const char* floater;  // the number shown over the crowd, or none
    } cases[] = {
        {"GateTaken",
         [this] {
             // A pair on the road ahead, its first gate on the crowd's line.
             GameObject* pair = GameObject::Create("Pair", gm->Road.Get());
             GameObject* gates[2] = {
                 Box("Gate", {0, 1, 3}, {3.5f, 2, 0.3f}, &pair->GetTransform()),
                 Box("Gate", {8, 1, 3}, {3.5f, 2, 0.3f}, &pair->GetTransform())};
             for (GameObject* g : gates) {
                 auto* gate = g->AddComponent<game::Gate>();
                 gate->multiply = true;
                 gate->randomNumber = 3;
             }
             gm->GameStart();
             EXPECT_TRUE(app.RunUntil([&] { return !gates[0]->ActiveSelf(); }, 60));
             return crowd->GetTransform().Position();
         },
         2, 40, "X3"},
        {"UnitLost",
         [this] {
             StartStill();
             return OntoUnit(Box("Obstacle", {0, 0.5f, -30}), parent->ChildCount() - 1);
         },
         1, 6, nullptr},
        {"CoinPicked",
         [this] {
             StartStill();
             GameObject* coin = Box("Coin", {0, 0.5f, -30});
             coin->AddComponent<game::Coin>();
             engine::Transform* unit = Unit(0);
             coin->GetTransform().SetPosition(unit->Position());
             EXPECT_TRUE(app.RunUntil([&] { return gm->TempCoin > 0; }, 5));
             // The counter shows the pickup at once.
             EXPECT_EQ(ui->coin->text, std::to_string(gm->Coin + gm->TempCoin));
             return coin->GetTransform().Position();
         },
         1, 7, nullptr},
        {"WallFell",
         [this] {
             StartStill();
             game::Chibi::finishWallHitCount = game::Chibi::kHitsPerWall - 1;
             GameObject* wall = Box("FinishWall", {0, 0.5f, -30});
             wall->AddComponent<engine::MeshRenderer>();
             const Vector3 at = OntoUnit(wall, parent->ChildCount() - 1);
             EXPECT_EQ(gm->WallCount, 1);
             return at;
         },
         2, 20, nullptr},
        {"GradeUp",
         [this] {
             gm->GameStart();
             gm->Finish = true;
             crowd->CreateChibi(60);
             crowd->CardAnimation();  // the first unit off the ramp
             EXPECT_TRUE(UntilBursts(2, 3.0f)) << "no grade was reached";
             return crowd->card->Position();
         },
         2, 50, nullptr},
        {"StageClear",
         [this] {
             gm->GameStart();
             gm->Finish = true;
             crowd->CreateChibi(60);
             crowd->CardAnimation();
             // Two grades reached (two bursts each), then the card's confetti.
             EXPECT_TRUE(UntilBursts(8, 8.0f)) << "the card never flew";
             return crowd->card->Position();
         },
         4, 100, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        store.SetInt(KeyStore::TeamSizeKey, 8);
        store.SetBool(KeyStore::DragTutorialDoneKey, true);
        Load();
        crowd->DistanceFactor = 1;  // units apart, so a small box meets one
        crowd->FormatChibi();
        Seconds(0.6f);
        engine::ParticleBursts& pool = engine::ParticleBursts::Default();
        pool.Clear();
        const int before = pool.Bursts();
        const Vector3 at = c.play();
        EXPECT_GE(pool.Bursts() - before, c.bursts);
        EXPECT_GE(SparksNear(at, 2.5f), c.sparks);
        const std::vector<std::string> floating = Floating();
        if (c.floater)
            EXPECT_EQ(floating, std::vector<std::string>{c.floater});
        else
            EXPECT_TRUE(floating.empty()) << floating.front();
    }
}

}  // namespace
