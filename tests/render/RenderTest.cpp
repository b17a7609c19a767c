// What the frame builder hands the renderer for the newer looks: ground
// shadows, the spark pool, the camera's fit to tall screens, the safe area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/data/Sprite.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/render/DrawList.h"
#include "engine/render/ParticleBursts.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

namespace {

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* cam = GameObject::Create("camera");
        camera = cam->AddComponent<Camera>();
        cam->GetTransform().SetLocalPosition({0, 10, -11});
        cam->GetTransform().SetLocalEulerAngles({35, 0, 0});
        sprite->imagePath = "unit.png";
        ParticleBursts::Default().Clear();
    }
    void TearDown() override { ParticleBursts::Default().Clear(); }

    SpriteRenderer* Unit(Vector3 at, float shadow) {
        GameObject* u = GameObject::Create("unit");
        auto* sr = u->AddComponent<SpriteRenderer>();
        sr->sprite = sprite;
        sr->shadowSize = shadow;
        u->GetTransform().SetLocalPosition(at);
        return sr;
    }
    DrawList& Build() {
        builder.Build(1080, 1920, list);
        return list;
    }

    Runtime rt;
    HeadlessApp app{rt, 1080, 1920};
    Camera* camera = nullptr;
    std::shared_ptr<Sprite> sprite = std::make_shared<Sprite>();
    FrameBuilder builder;
    DrawList list;
};

TEST_F(Render, ShadowsLieOnTheGroundShrinkWithHeightAndCostOneDrawCall) {
    Unit({0, 0.5f, 0}, 0.9f);
    Unit({2, 3.5f, 0}, 0.9f);   // in a jump
    Unit({-2, 0.5f, 0}, 0.0f);  // casts none
    Build();
    ASSERT_EQ(list.shadows.items.size(), 2u);
    const BillboardInstance& low = list.shadows.items[0];
    const BillboardInstance& high = list.shadows.items[1];
    for (const BillboardInstance* s : {&low, &high}) {
        EXPECT_NEAR(s->center.y, RenderSettings::groundHeight, 0.05f);
        EXPECT_LT(s->color.r + s->color.g + s->color.b, 0.01f) << "a shadow is dark";
    }
    EXPECT_NEAR(high.center.x, 2, 1e-4f);
    EXPECT_LT(high.offsetMax.x, low.offsetMax.x);
    EXPECT_LT(high.color.a, low.color.a);
    const int withFew = list.DrawCalls();

    for (int i = 0; i < 2000; ++i)
        Unit({static_cast<float>(i % 40) * 0.2f - 4, 0.5f, i * 0.01f}, 0.9f);
    Build();
    EXPECT_EQ(list.shadows.items.size(), 2002u);
    EXPECT_EQ(list.DrawCalls(), withFew) << "thousands of shadows are still one draw";
}

TEST_F(Render, BurstsReuseOnePoolAndFadeOnGameTime) {
    ParticleBursts& pool = ParticleBursts::Default();
    const void* storage = pool.Storage();
    BurstPreset p;
    p.life = 0.5f;
    pool.Burst(p, {0, 1, 5}, Color::White(), 30);
    Build();
    size_t sparks = 0;
    for (auto& b : list.billboards)
        if (b.texture == textures::kCircle) sparks += b.items.size();
    EXPECT_EQ(sparks, 30u);
    const int drawCalls = list.DrawCalls();

    // Far more than the pool holds: the oldest give way, nothing grows.
    for (int i = 0; i < 1000; ++i) pool.Burst(p, {0, 1, 5}, Color::White(), 40);
    EXPECT_EQ(pool.Storage(), storage);
    EXPECT_EQ(pool.Live(Time::Now()), ParticleBursts::kCapacity);
    Build();
    EXPECT_EQ(list.DrawCalls(), drawCalls) << "every spark rides in the one particle batch";

    // A paused game keeps its sparks; running on, they end with their life.
    Time::SetTimeScale(0);
    app.Run(60);
    EXPECT_EQ(pool.Live(Time::Now()), ParticleBursts::kCapacity);
    Time::SetTimeScale(1);
    app.Run(45);  // 0.75 s: past the longest life (0.5 s x 1.2)
    EXPECT_EQ(pool.Live(Time::Now()), 0);
    pool.Burst(p, {0, 1, 5}, Color::White(), 0);   // nothing
    pool.Burst(p, {0, 1, 5}, Color::White(), -3);  // nothing
    EXPECT_EQ(pool.Live(Time::Now()), 0);
}

TEST_F(Render, TallScreensKeepTheRoadWidthAndSeeMoreAboveAndBelow) {
    camera->fieldOfView = 60;
    camera->fitWidthBelowAspect = 9.0f / 16.0f;
    auto horizontal = [&](float aspect) {
        float v = camera->VerticalFieldOfView(aspect) * math::kDeg2Rad;
        return 2 * std::atan(std::tan(v / 2) * aspect);
    };
    const float at916 = horizontal(9.0f / 16.0f);
    EXPECT_NEAR(camera->VerticalFieldOfView(9.0f / 16.0f), 60, 1e-3f);
    for (float aspect : {9.0f / 19.5f, 9.0f / 21.0f, 1170.0f / 2532.0f}) {
        EXPECT_NEAR(horizontal(aspect), at916, 1e-4f) << aspect;
        EXPECT_GT(camera->VerticalFieldOfView(aspect), 60) << aspect;
    }
    EXPECT_NEAR(camera->VerticalFieldOfView(3.0f / 4.0f), 60, 1e-3f)
        << "a tablet sees more at the sides";
    // The gained height can go mostly above: a point at the bottom edge at 9:16 stays near the
    // bottom.
    camera->extraHeightAbove = 1.0f;
    rt.SetScreen(1080, 1920);
    const Vector3 low = camera->GetTransform().Position() +
                        camera->GetTransform().Forward() * 10.0f -
                        camera->GetTransform().Up() * (10.0f * std::tan(30 * math::kDeg2Rad));
    EXPECT_NEAR(camera->WorldToScreenPoint(low).y, 0, 1.0f);
    rt.SetScreen(1080, 2520);
    EXPECT_NEAR(camera->WorldToScreenPoint(low).y, 0, 1.0f) << "the bottom edge stays where it was";
    camera->fitWidthBelowAspect = 0;
    EXPECT_NEAR(camera->VerticalFieldOfView(9.0f / 21.0f), 60, 1e-3f);
}

TEST(SafeArea, InsetsBecomeTheSafeRectangleAndNonsenseTheWholeScreen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        ScreenInsets in;
        ScreenRect out;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 1080, 2340}},
        {{132, 102, 0, 0}, {0, 102, 1080, 2106}},
        {{10, 20, 30, 40}, {30, 20, 1010, 2310}},
        {{-50, 102, 0, 0}, {0, 102, 1080, 2238}},  // a negative inset counts as none
        {{nan, 0, 0, 0}, {0, 0, 1080, 2340}},
        {{2000, 0, 0, 0}, {0, 0, 1080, 2340}},  // would leave too little: ignored
        {{0, 0, 600, 0}, {0, 0, 1080, 2340}},
    };
    for (const Case& c : cases) {
        ScreenRect r = SafeAreaFromInsets(1080, 2340, c.in);
        EXPECT_EQ(r, c.out) << c.in.top << "," << c.in.bottom << "," << c.in.left << ","
                            << c.in.right;
    }
}

}  // namespace
