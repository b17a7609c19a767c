// The safe-area fit and the frame-rate display.
#include <gtest/gtest.h>

#include "engine/app/EngineSystems.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/FPSText.h"
#include "game/ui/SafeArea.h"

namespace {

// Adds one component at a time to an object in a fresh runtime and reads back what it did. The
// SafeArea cases set the screen before adding the component and check without stepping, so the
// anchors must be right as soon as it is added. The FPSText tests share a static switch that is
// set before the component is added: one test turns it on, steps frames and parses the two Text
// targets, the other expects the object to be inactive at once.
TEST(SafeArea, AnchorsFollowTheSafeAreaOfTheScreen) {
    struct Case {
        int w, h;
        engine::ScreenRect safe;
        engine::Vector2 min, max;
    } cases[] = {
        {1080, 1920, {0, 0, 1080, 1920}, {0, 0}, {1, 1}},
        {1000, 2000, {0, 0, 1000, 1900}, {0, 0}, {1, 0.95f}},
        {1000, 2000, {50, 40, 900, 1860}, {0.05f, 0.02f}, {0.95f, 0.95f}},
    };
    // In the last case 50/1000 and 40/2000 give the lower anchor, and (50 + 900)/1000 and (40 +
    // 1860)/2000 give the upper one, 0.95 on both axes.
    for (const Case& c : cases) {
        engine::Runtime rt;
        engine::InstallEngineSystems(rt);
        rt.SetScreen(c.w, c.h, c.safe);
        engine::GameObject* go = engine::GameObject::Create("Root");
        auto* r = go->AddComponent<engine::RectTransform>();
        r->sizeDelta = {0, 0};
        go->AddComponent<game::SafeArea>();
        EXPECT_NEAR(r->anchorMin.x, c.min.x, 1e-6f);
        EXPECT_NEAR(r->anchorMin.y, c.min.y, 1e-6f);
        EXPECT_NEAR(r->anchorMax.x, c.max.x, 1e-6f);
        EXPECT_NEAR(r->anchorMax.y, c.max.y, 1e-6f);
        EXPECT_EQ(r->sizeDelta, engine::Vector2(0, 0)) << "offsets stay as they are";
    }
}

TEST(FPSText, StartsHighAndSettlesAtTheFrameRate) {
    engine::Runtime rt;
    engine::InstallEngineSystems(rt);
    engine::HeadlessApp app(rt);
    game::FPSText::enabledByCommandLine = true;
    engine::GameObject* go = engine::GameObject::Create("FPS");
    auto* fps = go->AddComponent<game::FPSText>();
    auto* now = engine::GameObject::Create("Now")->AddComponent<engine::Text>();
    auto* avg = engine::GameObject::Create("Avg")->AddComponent<engine::Text>();
    fps->fpsText = now;
    fps->avgFpsText = avg;
    app.Step();
    // A tenth of 1/60 s is 1/600 s, which reads as 600.
    EXPECT_EQ(now->text, "FPS: 600") << "a tenth of the first frame time";
    app.Run(600);
    // Rounded up, so a smoothed time a hair under 1/60 s still reads 61.
    EXPECT_NEAR(std::stoi(now->text.substr(5)), 60, 1);
    const int average = std::stoi(avg->text.substr(std::string("Avg FPS: ").size()));
    // The high first reading still weighs on the average here, so the later check has room to see
    // it fall.
    EXPECT_GT(average, 60);
    app.Run(6000);
    EXPECT_LT(std::stoi(avg->text.substr(9)), average) << "the average falls towards 60";
    // The switch is static and outlives this test; OffUnlessAskedFor relies on finding it false.
    game::FPSText::enabledByCommandLine = false;
}

TEST(FPSText, OffUnlessAskedFor) {
    engine::Runtime rt;
    engine::InstallEngineSystems(rt);
    engine::GameObject* go = engine::GameObject::Create("FPS");
    go->AddComponent<game::FPSText>();
    EXPECT_FALSE(go->ActiveSelf());
}

}  // namespace
