/*
 * Builds small UI trees in code and checks scaling, hit testing, draw order, layout and image
 * fills on a headless 1080x1920 screen. SetUp installs the event system and creates the canvas;
 * Element places a rectangle on it, and MakeButton adds an image, a button and a click counter.
 * Presses go in through HeadlessApp, while drawing is checked by letting FrameBuilder fill a
 * DrawList. At this screen size one canvas unit is one pixel, with the origin at the lower left
 * and y pointing up. Among siblings without layers, the later one is drawn on top and takes the
 * press.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroups.h"

using namespace engine;

namespace {

class Ui : public ::testing::Test {
protected:
    void SetUp() override {
        EventSystem::Install(rt);
        canvasObject = GameObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        canvasObject->AddComponent<RectTransform>();
    }

    // A stretched-anchor element at a fixed canvas rectangle.
    GameObject* Element(const char* name, Rect r, GameObject* parent = nullptr) {
        // Without a parent the element hangs directly under the canvas.
        GameObject* go =
            GameObject::Create(name, &(parent ? parent : canvasObject)->GetTransform());
        auto* rt = go->AddComponent<RectTransform>();
        // With both anchors and the pivot at the lower-left corner, anchoredPosition is simply
        // that corner's offset and sizeDelta the full size.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->anchoredPosition = r.min;
        rt->sizeDelta = r.Size();
        // r is in canvas units even for a child. A control at (0, 1700) in a panel whose corner is
        // (0, 100) gets the offset (0, 1600). The parent needs a RectTransform of its own.
        if (parent) {
            // Children are placed relative to their parent's lower-left corner.
            rt->anchoredPosition -= parent->GetComponent<RectTransform>()->CanvasRect().min;
        }
        return go;
    }
    Button* MakeButton(const char* name, Rect r, int* clicks, GameObject* parent = nullptr) {
        GameObject* go = Element(name, r, parent);
        go->AddComponent<Image>();
        Button* b = go->AddComponent<Button>();
        // The listener keeps the bare pointer, so the counter must live as long as the button can
        // be clicked.
        b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }

    // Must stay ahead of `app`: members are built in declaration order, and app's initializer
    // takes a reference to this one.
    Runtime rt;
    HeadlessApp app{rt, 1080, 1920};
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(Ui, CanvasScalesTheReferenceLayoutToTheScreen) {
    // `match` blends the width ratio (0) with the height ratio (1) against 1080x1920. The blend is
    // geometric: 1080x3840 has ratios 1 and 2, and at 0.5 gives sqrt(2), about 1.414, where a
    // plain average would give 1.5.
    struct Case {
        int w, h;
        float match, scale;
    } cases[] = {{1080, 1920, 0.5f, 1.0f},
                 {540, 960, 0.5f, 0.5f},
                 {2160, 1920, 0.0f, 2.0f},
                 {2160, 1920, 1.0f, 1.0f},
                 {1080, 3840, 0.5f, std::sqrt(2.0f)}};
    for (auto& c : cases) {
        rt.SetScreen(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f)
            << c.w << "x" << c.h << " match " << c.match;
    }
}

TEST_F(Ui, ExpandingCanvasFitsTheWholeReferenceLayoutAtEveryAspect) {
    // Taller phones gain canvas height, tablets canvas width; nothing is cut.
    struct Case {
        int w, h;
        // The smaller of the two screen ratios sets the scale, so the other axis gains room.
        // 1170x2532 has ratios 1.083 and 1.319; dividing by 1.083 gives 1080 by 2337.23. 1536x2048
        // divides by 1.067 and gives 1440 by 1920.
        float canvasW, canvasH;
    } cases[] = {{1080, 1920, 1080, 1920},
                 {1080, 2340, 1080, 2340},
                 {1170, 2532, 1080, 2337.23f},
                 {1536, 2048, 1440, 1920},
                 {540, 960, 1080, 1920}};
    canvas->expand = true;
    for (auto& c : cases) {
        rt.SetScreen(c.w, c.h);
        Rect r = canvas->CanvasRectangle();
        EXPECT_NEAR(r.max.x, c.canvasW, 0.05f) << c.w << "x" << c.h;
        EXPECT_NEAR(r.max.y, c.canvasH, 0.05f) << c.w << "x" << c.h;
        EXPECT_GE(r.max.x, 1080 - 0.01f);
        EXPECT_GE(r.max.y, 1920 - 0.01f);
    }
}

TEST_F(Ui, TopmostTargetTakesTheClickAndPressReleaseMustMatch) {
    int under = 0, over = 0;
    MakeButton("under", {{100, 100}, {500, 500}}, &under);
    MakeButton("over", {{300, 300}, {700, 700}}, &over);
    app.Click({400, 400});  // both cover it: the later drawn wins
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    app.Click({150, 150});
    EXPECT_EQ(under, 1);
    // Press on one, release on the other: no click at all.
    app.PointerDown({150, 150});
    // Gives the press a frame of its own, so that it is handled before the release arrives over
    // the other button.
    app.Step();
    app.PointerUp({650, 650});
    app.Step();
    EXPECT_EQ(under, 1);
    EXPECT_EQ(over, 1);
}

TEST_F(Ui, BlockingPanelsCatchAndHiddenOrTransparentGroupsDoNot) {
    int clicks = 0;
    MakeButton("button", {{100, 100}, {500, 500}}, &clicks);
    GameObject* panel = Element("panel", {{0, 0}, {1080, 1920}});
    // Drawn after the button and covering the whole screen, so it lies over it. Being half
    // transparent does not let the press through.
    panel->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
    app.Click({200, 200});
    EXPECT_EQ(clicks, 0) << "a panel with a raycast image swallows the press";

    auto* group = panel->AddComponent<CanvasGroup>();
    group->alpha = 0;
    // This opens the way to the button: the group takes its panel out of hit testing.
    group->blocksRaycasts = false;
    app.Click({200, 200});
    EXPECT_EQ(clicks, 1);

    group->blocksRaycasts = true;
    // The group asks to block again, but an inactive panel takes no part in hit testing.
    panel->SetActive(false);
    app.Click({200, 200});
    EXPECT_EQ(clicks, 2) << "an inactive panel catches nothing";
}

// Panels listed in any order: the layer's sortingOrder decides what is drawn
// and what takes the press, across the canvas and inside nested layers.
TEST_F(Ui, LayersDrawAndCatchByTheirOrderWhateverTheirPlaceInTheHierarchy) {
    int top = 0, middle = 0, plain = 0, inner = 0;
    const Rect all{{100, 100}, {900, 900}};
    // Created first, so hierarchy order alone would put it at the bottom; its layer order of 20
    // has to lift it above the rest.
    GameObject& topPanel = MakeButton("top", all, &top)->GetGameObject();
    topPanel.AddComponent<UiLayer>()->sortingOrder = 20;
    GameObject& middlePanel = MakeButton("middle", all, &middle)->GetGameObject();
    middlePanel.AddComponent<UiLayer>()->sortingOrder = 10;
    // Has no layer at first, so it is drawn and hit as part of the middle panel.
    GameObject& innerPanel =
        MakeButton("inner", {{100, 100}, {300, 300}}, &inner, &middlePanel)->GetGameObject();
    MakeButton("plain", all, &plain);  // last in the hierarchy, order 0

    using Names = std::vector<std::string>;
    // Returns the names from the bottom to the top of the drawing order, so the last one listed is
    // the first to be offered a press.
    auto order = [&] {
        std::vector<UiVisit> visits;
        EventSystem::DrawOrder(*canvas, visits);
        Names names;
        for (const UiVisit& v : visits) names.push_back(v.object->Name());
        return names;
    };
    EXPECT_EQ(order(), (Names{"Canvas", "plain", "middle", "inner", "top"}));
    // This point lies outside the inner button, which ends at 300, but inside the other three.
    app.Click({500, 500});
    EXPECT_EQ(top, 1);
    EXPECT_EQ(plain + middle + inner, 0);

    topPanel.SetActive(false);
    // Here plain, middle and inner overlap. With the top panel gone, inner wins as a child of the
    // highest layer left.
    app.Click({200, 200});
    EXPECT_EQ(inner, 1) << "a child goes with its panel's layer";

    // A nested layer sorts with the whole canvas: under its own panel when lower.
    innerPanel.AddComponent<UiLayer>()->sortingOrder = 5;
    EXPECT_EQ(order(), (Names{"Canvas", "plain", "inner", "middle"}));
    app.Click({200, 200});
    EXPECT_EQ(middle, 1);

    // Equal orders keep the hierarchy's order, after the canvas's own content.
    middlePanel.GetComponent<UiLayer>()->sortingOrder = 7;
    innerPanel.GetComponent<UiLayer>()->sortingOrder = 7;
    EXPECT_EQ(order(), (Names{"Canvas", "plain", "middle", "inner"}));
    // Order 0 is below the middle panel's 7, yet the layer still comes after "plain", which is the
    // canvas's own content.
    innerPanel.GetComponent<UiLayer>()->sortingOrder = 0;
    EXPECT_EQ(order(), (Names{"Canvas", "plain", "inner", "middle"}));

    // A raised layer under a group that lets presses through blocks nothing.
    middlePanel.GetComponent<UiLayer>()->sortingOrder = 30;
    // The group also covers the inner button, although that one has a layer of its own. Both let
    // the press fall to "plain", so their total stays at the 2 clicks from before.
    middlePanel.AddComponent<CanvasGroup>()->blocksRaycasts = false;
    app.Click({200, 200});
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(inner + middle, 2);
}

TEST_F(Ui, LabelsOnAButtonLetThePressThrough) {
    int clicks = 0;
    Button* b = MakeButton("button", {{100, 100}, {500, 300}}, &clicks);
    // Covers the button completely and is drawn over it, so the click lands on the label first in
    // drawing order but still has to count for the button.
    GameObject* label = Element("label", {{100, 100}, {500, 300}}, &b->GetGameObject());
    label->AddComponent<Text>()->text = "START";
    app.Click({300, 200});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Ui, NonInteractableButtonsIgnoreClicks) {
    int clicks = 0;
    Button* b = MakeButton("button", {{100, 100}, {500, 300}}, &clicks);
    b->interactable = false;
    app.Click({300, 200});
    EXPECT_EQ(clicks, 0);
    // Switches the button's own flag back on, so that the next click tests the CanvasGroup's flag
    // by itself.
    b->interactable = true;
    b->GetGameObject().AddComponent<CanvasGroup>()->interactable = false;
    app.Click({300, 200});
    EXPECT_EQ(clicks, 0);
}

TEST_F(Ui, RemoveAllListenersKeepsSceneListeners) {
    int clicks = 0;
    Button* b = MakeButton("button", {{100, 100}, {500, 300}}, &clicks);
    GameObject* target = GameObject::Create("target");
    // An entry of the kind a scene supplies: a target, a method name and its argument. A click
    // makes it call SetActive(false) on the target, so the target's state shows whether the entry
    // survived.
    b->onClick.persistent.push_back({target, "SetActive", false});
    b->onClick.RemoveAllListeners();
    app.Click({300, 200});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(target->ActiveSelf()) << "the scene's own listener still ran";
}

TEST_F(Ui, SliderKeepsItsValueInRangeAndDrivesTheFill) {
    GameObject* go = Element("slider", {{0, 0}, {1000, 50}});
    GameObject* fill = Element("fill", {{0, 0}, {1000, 50}}, go);
    Slider* s = go->AddComponent<Slider>();
    s->fillRect = fill->GetComponent<RectTransform>();
    s->minValue = 0;
    s->maxValue = 4;
    // The first pair fixes the element type and the other braces convert to it. The inputs lie
    // below, inside and above the range 0 to 4.
    for (auto [in, out] : {std::pair{-1.0f, 0.0f}, {2.0f, 2.0f}, {9.0f, 4.0f}}) {
        s->SetValue(in);
        EXPECT_FLOAT_EQ(s->Value(), out);
    }
    s->SetValue(1);
    // The fill follows the value's share of the range through its right anchor: (1 - 0) / (4 - 0)
    // = 0.25.
    EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 0.25f);
}

TEST_F(Ui, FilledImagesClampAndDrawOnlyTheirShare) {
    GameObject* go = Element("bar", {{0, 0}, {1000, 100}});
    Image* img = go->AddComponent<Image>();
    img->type = ImageType::Filled;
    for (auto [in, out] : {std::pair{-0.5f, 0.0f}, {0.3f, 0.3f}, {1.7f, 1.0f}}) {
        img->SetFillAmount(in);
        EXPECT_FLOAT_EQ(img->FillAmount(), out);
    }
    // A quarter of the 1000-wide bar is 250 pixels at scale 1.
    img->SetFillAmount(0.25f);
    FrameBuilder builder;
    DrawList list;
    builder.Build(1080, 1920, list);
    ASSERT_EQ(list.overlay.size(), 1u);
    EXPECT_NEAR(list.overlay[0].max.x - list.overlay[0].min.x, 250.0f, 1e-3f);
    img->SetFillAmount(0);
    // The same list is passed again, so Build has to replace the old contents. An empty fill must
    // add no entry at all, not one of zero width.
    builder.Build(1080, 1920, list);
    EXPECT_TRUE(list.overlay.empty());
}

TEST_F(Ui, SpritesOfOneSheetDrawInOneBatchUnlessAGraphicBetweenLiesOverThem) {
    // Makes a new Sprite on each call, sharing only the image path. Batching therefore has to go
    // by the texture, not by the Sprite object.
    auto sheet = [](int x) {
        auto s = std::make_shared<Sprite>();
        s->imagePath = "sheet.png";
        s->rect = {x, 0, 16, 16};
        return s;
    };
    GameObject* coin = Element("coin", {{0, 0}, {100, 100}});
    coin->AddComponent<Image>()->sprite = sheet(0);
    GameObject* portrait = Element("portrait", {{200, 0}, {300, 100}});
    portrait->AddComponent<Image>()->sprite = std::make_shared<Sprite>();
    portrait->GetComponent<Image>()->sprite->imagePath = "portrait.png";
    GameObject* hand = Element("hand", {{400, 0}, {500, 100}});
    hand->AddComponent<Image>()->sprite = sheet(16);
    FrameBuilder builder;
    DrawList list;
    builder.Build(1080, 1920, list);
    ASSERT_EQ(list.overlay.size(), 3u);
    // Three quads but two calls: coin and hand share the sheet, and nothing overlaps, so the hand
    // may be drawn ahead of the portrait.
    EXPECT_EQ(list.DrawCalls(), 2);
    EXPECT_EQ(list.overlay[0].texture, list.overlay[1].texture);
    EXPECT_EQ(list.overlay[1].min.x, 400.0f) << "the hand joins the coin, ahead of the portrait";
    // Over the portrait, the hand must stay drawn after it.
    hand->GetComponent<RectTransform>()->anchoredPosition = {250, 50};
    builder.Build(1080, 1920, list);
    // The hand now spans x 250 to 350 and overlaps the portrait's 200 to 300. Moving it ahead
    // would hide it there, so the texture changes for each of the three quads.
    EXPECT_EQ(list.DrawCalls(), 3);
    EXPECT_EQ(list.overlay[1].min.x, 200.0f);
    EXPECT_EQ(list.overlay[2].min.x, 250.0f);
}

TEST_F(Ui, GroupAlphaMultipliesIntoEveryChild) {
    GameObject* panel = Element("panel", {{0, 0}, {500, 500}});
    panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* child = Element("child", {{0, 0}, {100, 100}}, panel);
    child->AddComponent<Image>()->color = {1, 1, 1, 0.8f};
    FrameBuilder builder;
    DrawList list;
    builder.Build(1080, 1920, list);
    // The panel has no graphic of its own, so the child's quad is the only one; its alpha is 0.5 *
    // 0.8 = 0.4.
    ASSERT_EQ(list.overlay.size(), 1u);
    EXPECT_NEAR(list.overlay[0].color.a, 0.4f, 1e-5f);
}

TEST_F(Ui, ScaleAppliesAroundThePivot) {
    GameObject* go = Element("box", {{100, 100}, {300, 300}});
    auto* rt = go->GetComponent<RectTransform>();
    // Moving the pivot to the centre means the position must become the centre too, (200, 200), to
    // keep the box at 100 to 300. Doubling then gives 200 - 200 = 0 and 200 + 200 = 400.
    rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = {200, 200};
    go->GetTransform().SetLocalScale({2, 2, 1});
    Rect r = rt->ScaledCanvasRect();
    EXPECT_NEAR(r.min.x, 0, 1e-4f);
    EXPECT_NEAR(r.max.x, 400, 1e-4f);
}

// A panel inside an inset area (a safe area): its backdrop anchored to the
// canvas covers the strips outside the inset and takes presses there, while
// the panel's other children stay inside the inset and above the backdrop.
TEST_F(Ui, ABackdropAnchoredToTheCanvasReachesPastItsInsetParent) {
    int behind = 0, onPanel = 0;
    MakeButton("world", {{0, 1800}, {1080, 1920}}, &behind);  // under the top strip
    GameObject* inset = Element("inset", {{0, 100}, {1080, 1780}});
    GameObject* panel = GameObject::Create("panel", &inset->GetTransform());
    auto* prt = panel->AddComponent<RectTransform>();
    // Anchors at 0 and 1 with no size difference make the panel fill the inset exactly.
    prt->anchorMin = {0, 0};
    prt->anchorMax = {1, 1};
    prt->sizeDelta = {0, 0};
    GameObject* backdrop = GameObject::Create("backdrop", &panel->GetTransform());
    auto* brt = backdrop->AddComponent<RectTransform>();
    brt->anchorMin = {0, 0};
    brt->anchorMax = {1, 1};
    brt->sizeDelta = {0, 0};
    // Resolves the anchors against the canvas rather than the parent, so the same full stretch now
    // means 0 to 1920 instead of 100 to 1780.
    brt->anchorToCanvas = true;
    backdrop->AddComponent<Image>()->color = {0, 0, 0, 0.75f};
    // Added after the backdrop so that it lies above it and can take its own presses.
    MakeButton("control", {{0, 1700}, {1080, 1780}}, &onPanel, panel);

    const Rect full = brt->CanvasRect();
    EXPECT_EQ(full.min, Vector2(0, 0));
    EXPECT_EQ(full.max, Vector2(1080, 1920));
    EXPECT_EQ(prt->CanvasRect().min, Vector2(0, 100)) << "the panel itself stays in the inset";
    EXPECT_EQ(prt->CanvasRect().max, Vector2(1080, 1780));

    app.Click({540, 1860});  // the top strip, outside the inset
    EXPECT_EQ(behind, 0) << "a press in the strip went through the backdrop";
    app.Click({540, 1740});
    EXPECT_EQ(onPanel, 1) << "the backdrop covers the panel's own control";

    // The panel's pop-in scale still applies to its backdrop, about the panel's pivot.
    panel->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    // The panel's pivot is its centre, y = 100 + 1680 / 2 = 940. The backdrop reaches 940 below it
    // and 980 above; halved, those distances put its edges at 470 and 1430.
    const Rect scaled = brt->ScaledCanvasRect();
    EXPECT_NEAR(scaled.min.y, 940 - 0.5f * 940, 1e-3f);
    EXPECT_NEAR(scaled.max.y, 940 + 0.5f * 980, 1e-3f);
}

TEST_F(Ui, GridLaysOutRowsFromTheTopLeft) {
    GameObject* grid = Element("grid", {{0, 0}, {400, 400}});
    auto* g = grid->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 50};
    // Two cells per row, so the third opens the second row: x = 0 again, with its top one 50-high
    // row below 400, at 350.
    g->constraintCount = 2;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 3; ++i)
        cells.push_back(Element("cell", {{0, 0}, {1, 1}}, grid)->GetComponent<RectTransform>());
    // The cells begin as 1x1 squares in the corner; this call gives them their grid places without
    // running a frame.
    EventSystem::ArrangeLayouts();
    Rect third = cells[2]->CanvasRect();
    EXPECT_NEAR(third.min.x, 0, 1e-4f);
    EXPECT_NEAR(third.max.y, 350, 1e-4f);  // second row from the top of a 400-high grid
    EXPECT_NEAR(cells[1]->CanvasRect().min.x, 100, 1e-4f);
}

}  // namespace

#include "engine/tween/TweenManager.h"
#include "engine/ui/UiTweens.h"

namespace {

TEST_F(Ui, FillTweenEndsExactlyAndDiesWithItsImage) {
    GameObject* go = Element("bar", {{0, 0}, {100, 10}});
    Image* img = go->AddComponent<Image>();
    img->SetFillAmount(0);
    tween::FillAmount(*img, 1.0f, 0.7f);
    // 30 frames are 0.5 s of the 0.7 s tween, so the fill is part way. The next 20 bring the time
    // to about 0.83 s, past its end.
    for (int i = 0; i < 30; ++i) engine::tween::Manager().Update(1.0f / 60, 1.0f / 60);
    EXPECT_GT(img->FillAmount(), 0.0f);
    EXPECT_LT(img->FillAmount(), 1.0f);
    for (int i = 0; i < 20; ++i) engine::tween::Manager().Update(1.0f / 60, 1.0f / 60);
    EXPECT_FLOAT_EQ(img->FillAmount(), 1.0f);
    tween::FillAmount(*img, 0.0f, 1.0f);
    Destroy(go);
    // Lets the runtime carry out the Destroy before the tween manager is stepped again.
    rt.Frame(0);
    engine::tween::Manager().Update(0.1f, 0.1f);  // must not touch the freed image
    // The manager is shared beyond this fixture, so leftover tweens are removed to keep them out
    // of later tests.
    engine::tween::KillAll();
}

}  // namespace
