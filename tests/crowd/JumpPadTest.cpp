// The shipped cactus with its jump pad on the real scene: the run started with
// the menu's own start control, the road moving at run speed, the pad and its
// cactus on the crowd's lane.
#include <algorithm>
#include <string>

#include "engine/data/Instantiate.h"
#include "engine/data/PrefabLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/core/KeyStore.h"
#include "game/track/obstacles/CactusWithJumpPad.h"
#include "tests/crowd/CrowdFixture.h"

namespace crowd_test {
namespace {

using engine::GameObject;
using engine::Vector3;

class JumpPad : public CrowdScene {
protected:
    // The saved team size stops at its price table's top (28): larger crowds
    // come the way a gate brings them.
    void LoadWith(int units) {
        store.SetInt(KeyStore::TeamSizeKey, std::min(units, 28));
        Load();
        if (Count() != units) {
            crowd->CreateChibi(units);
            Seconds(0.6f);  // the layout settles
        }
    }
    // The template on the road, its cactus `ahead` in front of the crowd; after
    // the pad's own first-frame shift, the pad back on the cactus's lane.
    GameObject* PlaceCactusWithPad(float ahead) {
        std::string error;
        GameObject* tmpl = engine::PrefabLibrary::Current().Load("CactusWithJumpPad", error);
        EXPECT_NE(tmpl, nullptr) << error;
        GameObject* content = GameObject::Find("Content");
        EXPECT_NE(content, nullptr);
        if (!tmpl || !content) return nullptr;
        GameObject* go = engine::Instantiate(*tmpl, &content->GetTransform());
        const Vector3 c = crowd->GetTransform().Position();
        go->GetTransform().SetPosition({c.x, 0, c.z + ahead});
        app.Step();
        engine::Transform* pad = go->GetComponent<game::CactusWithJumpPad>()->ramp.Get();
        const Vector3 p = pad->Position();
        pad->SetPosition({c.x, p.y, p.z});
        return go;
    }
    // The menu's start control, pressed and released as a finger would.
    void PressStart() {
        GameObject* start = rt.Scenes().ActiveScene()->Find("StartButton", true);
        ASSERT_NE(start, nullptr);
        auto* rect = start->GetComponent<engine::RectTransform>();
        app.Click(rect->GetCanvas()->CanvasToScreen(rect->ScaledCanvasRect().Center()));
        ASSERT_TRUE(gm->State) << "the start control did not start the run";
    }
    // Runs until the cactus is well behind the crowd, noting the most units
    // in the air at once.
    int RunPast(GameObject& cactus) {
        engine::Ref<GameObject> ref(&cactus);
        int most = 0;
        for (int frame = 0; frame < 600 && ref && gm->State; ++frame) {
            app.Step();
            most = std::max(most, crowd->JumpingChibi);
            if (ref->GetTransform().Position().z < crowd->GetTransform().Position().z - 6 &&
                crowd->JumpingChibi == 0)
                break;
        }
        return most;
    }
};

TEST_F(JumpPad, EveryUnitOnThePadHopsOnceOverItsCactusAndTheCrowdCloses) {
    // 200 units: the crowd's own trigger leaves the cactus while the back rows are
    // still in the air, and the layout that follows must not pull them down.
    for (int units : {1, 10, 200}) {
        SCOPED_TRACE(std::to_string(units) + " units");
        LoadWith(units);
        GameObject* cactus = PlaceCactusWithPad(14);
        ASSERT_NE(cactus, nullptr);
        PressStart();
        const int most = RunPast(*cactus);
        EXPECT_EQ(Count(), units) << "units died on the cactus behind the pad";
        EXPECT_GE(most, 1) << "nobody touched the pad";
        EXPECT_LE(most, units) << "a unit jumped twice";
        EXPECT_EQ(crowd->JumpingChibi, 0);
        // Laid out again after the last landing: every unit back at the crowd's height.
        Seconds(0.6f);
        for (size_t i = 0; i < parent->ChildCount(); ++i)
            EXPECT_NEAR(Unit(i)->LocalPosition().y, 0.5f, 1e-3f) << "unit " << i;
    }
}

TEST_F(JumpPad, AUnitDyingInTheAirLeavesTheJumpCountAndTheCrowdIsLaidOut) {
    LoadWith(2);
    PressStart();
    gm->Speed = 0;                            // only the test's own pad and hazard meet the units
    Seconds(0.6f);                            // the first layout done
    Unit(1)->SetLocalPosition({2, 0.5f, 0});  // out of the pad's and the hazard's way
    GameObject* pad = Box("JumpPad", Unit(0)->Position());
    app.Run(2);
    pad->GetTransform().SetPosition({0, 0.5f, -30});
    ASSERT_EQ(crowd->JumpingChibi, 1);
    Seconds(0.3f);
    Box("Obstacle", Unit(0)->Position());  // where the jumping unit is now, in the air
    app.Run(3);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(crowd->JumpingChibi, 0);
    Seconds(0.6f);
    ASSERT_EQ(parent->ChildCount(), 1u);
    EXPECT_NEAR(Unit(0)->LocalPosition().x, 0.0f, 1e-3f) << "the survivor was not laid out";
}

}  // namespace
}  // namespace crowd_test
