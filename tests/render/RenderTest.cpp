// What the frame builder hands the renderer for the newer looks: ground
// shadows, the spark pool, the camera's fit to tall screens, the safe area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/data/Sprite.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/render/ParticleBursts.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

namespace {

// The game's font for every test here: plain overlay quads batch with text
// only when the font has its solid block.
const bool g_font = [] {
    Font::SetDefaultPath(STAMPEDE_SOURCE_DIR "/assets/fonts/DejaVuSans-Bold.ttf");
    return true;
}();

// Holds a runtime with a 1080 by 1920 headless app, one camera and one sprite shared by all units.
// A test places units or sparks, calls Build and looks at the draw list. rt is declared before app
// because app is constructed from it.
class Render : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* cam = GameObject::Create("camera");
        camera = cam->AddComponent<Camera>();
        cam->GetTransform().SetLocalPosition({0, 10, -11});
        cam->GetTransform().SetLocalEulerAngles({35, 0, 0});
        sprite->imagePath = "unit.png";
        // The default pool outlives a single test, so sparks from an earlier one would be counted
        // here; it is emptied before and after.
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
    // Refills the fixture's one list, so references into it hold only until the next call. The
    // shadow test builds twice and expects 2002 shadows, not 2004, so a build must replace the
    // earlier contents.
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
    // The 2000 new units and the two earlier casters; the unit with shadowSize 0 still adds none.
    EXPECT_EQ(list.shadows.items.size(), 2002u);
    EXPECT_EQ(list.DrawCalls(), withFew) << "thousands of shadows are still one draw";
}

TEST_F(Render, BurstsReuseOnePoolAndFadeOnGameTime) {
    ParticleBursts& pool = ParticleBursts::Default();
    // Kept to compare after the flood of bursts: the same address means the pool did not
    // reallocate.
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
    // With the time scale at 0 these 60 frames do not advance game time, so no spark ages.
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
    // Turns the camera's vertical angle into the horizontal one by tan(h/2) = tan(v/2) * aspect.
    // At 60 degrees and 9:16 that is 0.577 * 0.5625 = 0.325, about 36 degrees across.
    auto horizontal = [&](float aspect) {
        float v = camera->VerticalFieldOfView(aspect) * math::kDeg2Rad;
        return 2 * std::atan(std::tan(v / 2) * aspect);
    };
    const float at916 = horizontal(9.0f / 16.0f);
    EXPECT_NEAR(camera->VerticalFieldOfView(9.0f / 16.0f), 60, 1e-3f);
    // All narrower than 9:16. To keep 36 degrees across at 9:21, tan(v/2) must be 0.325 / 0.4286 =
    // 0.758, which makes the vertical angle about 74.3 degrees.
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
    // A point 10 units ahead and 10 * tan(30) = 5.77 down, which is on the lower edge of a 60
    // degree view, so its screen y should be 0.
    const Vector3 low = camera->GetTransform().Position() +
                        camera->GetTransform().Forward() * 10.0f -
                        camera->GetTransform().Up() * (10.0f * std::tan(30 * math::kDeg2Rad));
    EXPECT_NEAR(camera->WorldToScreenPoint(low).y, 0, 1.0f);
    // This is 9:21, where the vertical angle grows to about 74.3 degrees. With extraHeightAbove at
    // 1 the gain goes above, so the same point stays at y = 0.
    rt.SetScreen(1080, 2520);
    EXPECT_NEAR(camera->WorldToScreenPoint(low).y, 0, 1.0f) << "the bottom edge stays where it was";
    camera->fitWidthBelowAspect = 0;
    EXPECT_NEAR(camera->VerticalFieldOfView(9.0f / 21.0f), 60, 1e-3f);
}

TEST(SafeArea, InsetsBecomeTheSafeRectangleAndNonsenseTheWholeScreen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Insets are given as top, bottom, left, right; the rectangle is x, y, width, height with y
    // counted from the bottom. {10, 20, 30, 40} gives x = 30, y = 20, width 1080 - 30 - 40 = 1010
    // and height 2340 - 10 - 20 = 2310. Of the refused ones, a top inset of 2000 would leave 340
    // of 2340 and a left one of 600 would leave 480 of 1080.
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

// ---- the overlay's runs -----------------------------------------------------------------

constexpr uint32_t kSheet = 16, kOther = 17;

// A quad tagged with its place in the input (in the red channel).
Quad2D Tagged(int tag, Vector2 min, Vector2 max, uint32_t texture) {
    return {min, max, {0, 0, 1, 1}, {static_cast<float>(tag), 0, 0, 1}, texture};
}

// Lists the tags in draw order, which works only as long as merging leaves the colours alone.
std::vector<int> Tags(const DrawList& list) {
    std::vector<int> tags;
    for (const Quad2D& q : list.overlay) tags.push_back(static_cast<int>(q.color.r));
    return tags;
}

// Neighbouring quads of one page form a run and cost one draw call. Merging moves a quad back to
// an earlier run of its page if it overlaps nothing it passes. In the first case quad 2 (x 40 to
// 50) misses quad 1 (x 20 to 30) and joins quad 0, so 0, 1, 2 becomes 0, 2, 1 and three calls
// become two. In the last case white and font quads share a page, so even overlapping ones stay in
// one run.
TEST(OverlayRuns, QuadsJoinAnEarlierRunOfTheirPageOnlyPastQuadsTheyMiss) {
    struct Case {
        const char* what;
        std::vector<Quad2D> in;
        std::vector<int> order;
        int calls;
    } cases[] = {
        {"two sprites of one sheet with a picture between them apart",
         {Tagged(0, {0, 0}, {10, 10}, kSheet), Tagged(1, {20, 0}, {30, 10}, kOther),
          Tagged(2, {40, 0}, {50, 10}, kSheet)},
         {0, 2, 1},
         2},
        {"the second sprite lies over the picture between",
         {Tagged(0, {0, 0}, {10, 10}, kSheet), Tagged(1, {20, 0}, {30, 10}, kOther),
          Tagged(2, {25, 5}, {35, 15}, kSheet)},
         {0, 1, 2},
         3},
        {"only touching the picture between counts as overlapping",
         {Tagged(0, {0, 0}, {10, 10}, kSheet), Tagged(1, {20, 0}, {30, 10}, kOther),
          Tagged(2, {30, 0}, {40, 10}, kSheet)},
         {0, 1, 2},
         3},
        {"clear of the nearer run, blocked by the farther one",
         {Tagged(0, {0, 0}, {10, 10}, kSheet), Tagged(1, {20, 0}, {30, 10}, kOther),
          Tagged(2, {50, 0}, {60, 10}, textures::kCircle), Tagged(3, {22, 2}, {28, 8}, kSheet)},
         {0, 1, 2, 3},
         4},
        {"past two runs it misses, and its followers come too",
         {Tagged(0, {0, 0}, {10, 10}, kSheet), Tagged(1, {20, 0}, {30, 10}, kOther),
          Tagged(2, {40, 0}, {50, 10}, textures::kCircle), Tagged(3, {60, 0}, {70, 10}, kSheet),
          Tagged(4, {80, 0}, {90, 10}, kSheet)},
         {0, 3, 4, 1, 2},
         3},
        {"a quad given corner to corner the wrong way round still covers its area",
         {Tagged(0, {0, 0}, {10, 10}, kSheet), Tagged(1, {30, 10}, {20, 0}, kOther),
          Tagged(2, {24, 4}, {26, 6}, kSheet)},
         {0, 1, 2},
         3},
        {"a plain box, the label on it and the next box are one run with the font",
         {Tagged(0, {0, 0}, {100, 40}, textures::kWhite),
          Tagged(1, {10, 10}, {20, 30}, textures::kFont),
          Tagged(2, {15, 0}, {115, 40}, textures::kWhite)},
         {0, 1, 2},
         1},
    };
    for (const Case& c : cases) {
        DrawList list;
        list.overlay = c.in;
        list.MergeOverlayRuns();
        EXPECT_EQ(Tags(list), c.order) << c.what;
        EXPECT_EQ(list.DrawCalls(), c.calls) << c.what;
    }
}

TEST(OverlayRuns, EveryOverlappingPairKeepsItsOrderAndNoQuadIsLost) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(0, 400), size(1, 60);
    // Five textures but four pages, since plain white quads are drawn from the font's page.
    const uint32_t pages[] = {textures::kWhite, textures::kFont, textures::kCircle, kSheet, kOther};
    DrawList list;
    for (int i = 0; i < 400; ++i) {
        Vector2 min(at(rng), at(rng));
        list.overlay.push_back(
            Tagged(i, min, min + Vector2(size(rng), size(rng)), pages[rng() % 5]));
    }
    // A copy, because merging reorders the list in place; a quad's index here is its tag.
    const std::vector<Quad2D> in = list.overlay;
    const int before = list.DrawCalls();
    list.MergeOverlayRuns();
    EXPECT_LT(list.DrawCalls(), before);
    // Where each tag ended up, -1 while not seen. No tag twice plus an unchanged count means each
    // of the 400 is there once.
    std::vector<int> place(in.size(), -1);
    for (size_t k = 0; k < list.overlay.size(); ++k) {
        const int tag = static_cast<int>(list.overlay[k].color.r);
        ASSERT_EQ(place[tag], -1) << "quad " << tag << " twice";
        place[tag] = static_cast<int>(k);
    }
    ASSERT_EQ(list.overlay.size(), in.size());
    for (size_t a = 0; a < in.size(); ++a)
        for (size_t b = a + 1; b < in.size(); ++b) {
            // The <= counts touching edges as overlap, the same rule the table above expects. It
            // needs min below max, which sizes of at least 1 ensure.
            const bool overlap = in[a].min.x <= in[b].max.x && in[b].min.x <= in[a].max.x &&
                                 in[a].min.y <= in[b].max.y && in[b].min.y <= in[a].max.y;
            if (overlap) {
                EXPECT_LT(place[a], place[b]) << a << " and " << b;
            }
        }
}

TEST(OverlayRuns, TheFontsSolidBlockIsFullyCoveredAroundWherePlainQuadsSample) {
    Font& font = Font::Default();
    ASSERT_TRUE(font.HasSolid());
    // SolidUv is a fraction of the atlas, so it is scaled to texels here. The loop below then
    // reads a 4 by 4 patch, from 2 texels before the point to 1 after.
    const int x = static_cast<int>(font.SolidUv().x * font.AtlasWidth());
    const int y = static_cast<int>(font.SolidUv().y * font.AtlasHeight());
    // Bilinear filtering reads the texels on either side of the point.
    for (int dy = -2; dy < 2; ++dy)
        for (int dx = -2; dx < 2; ++dx)
            EXPECT_EQ(font.Atlas()[static_cast<size_t>(y + dy) * font.AtlasWidth() + x + dx], 255)
                << dx << "," << dy;
    EXPECT_EQ(OverlayPage(textures::kWhite), textures::kFont);
    EXPECT_EQ(OverlayPage(kSheet), kSheet);
    // No glyph reaches the block: every character's corners stay clear of it.
    std::vector<GlyphQuad> glyphs;
    std::string all;
    for (char ch = 33; ch < 127; ++ch) all += ch;
    font.Layout(all, glyphs);
    for (const GlyphQuad& g : glyphs) {
        // Clear means ending more than 4 texels before the solid point in x or in y. The larger of
        // the two y values is taken so that it holds whichever way up the glyph's coordinates run.
        const bool apart =
            g.uvMax.x < font.SolidUv().x - 4.0f / font.AtlasWidth() ||
            std::max(g.uvMin.y, g.uvMax.y) < font.SolidUv().y - 4.0f / font.AtlasHeight();
        EXPECT_TRUE(apart);
    }
}

}  // namespace
