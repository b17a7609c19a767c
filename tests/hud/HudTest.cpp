// The main menu on the real scene: labels and formats, the stage label clear
// of the road's first gate pair, the upgrade rows' affordability and "MAX",
// the notification timing, the first-launch pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "HudFixture.h"
#include "engine/render/Renderers.h"
#include "engine/tween/TweenManager.h"
#include "game/core/KeyStore.h"
#include "game/track/TrackManager.h"
#include "game/ui/attentionToTarget.h"

using namespace hud_test;

namespace {

// The menu's path in the scene; the tests also put it before the names of its controls.
const char* kMenu = "GameCanvas/SafeArea/MainMenu";

TEST_F(HudScene, StageLabelHasAtLeastTwoDigits) {
    for (auto [stage, text] :
         {std::pair{1, "Stage : 01"}, {12, "Stage : 12"}, {123, "Stage : 123"}}) {
        // Stored before the load, because the label is read straight after it with no frame in
        // between.
        store.SetInt(KeyStore::StageKey, stage);
        Load();
        EXPECT_EQ(ui->stageText->text, text);
        rt.Scenes().LoadScene("Game");
        app.Step();
    }
    EXPECT_EQ(game::UIManager::TwoDigits(9), "09");
}

// The screen box of what a scene object and its shown children draw of the
// unit cube (the gate panels, frames and divider), as the main camera sees it.
engine::Rect ProjectedCubes(engine::Transform& root) {
    // Starts inverted, so the first corner sets both ends. If nothing is drawn it comes back that
    // way, with min above max, and must not be read as a real area.
    engine::Rect box{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    // A lambda can't name itself, so it receives itself as an argument in order to recurse.
    auto add = [&](auto& self, engine::Transform& t) -> void {
        // A hidden object ends the walk here, so its children are left out of the box too.
        if (!t.GetGameObject().ActiveInHierarchy()) return;
        if (t.GetGameObject().GetComponent<engine::MeshRenderer>())
            for (int corner = 0; corner < 8; ++corner) {
                // Each bit of the corner's number picks the sign of one axis: 5 is binary 101, so
                // x and z are +0.5 and y is -0.5. The last 1 lets the matrix apply the object's
                // translation.
                const engine::Vector4 local((corner & 1) ? 0.5f : -0.5f,
                                            (corner & 2) ? 0.5f : -0.5f,
                                            (corner & 4) ? 0.5f : -0.5f, 1.0f);
                // All eight corners are projected, since which of them lands outermost on the
                // screen depends on the object's turn and the camera's view.
                const engine::Vector3 p = engine::Camera::Main()->WorldToScreenPoint(
                    engine::Vector3(t.LocalToWorld() * local));
                box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
                box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
            }
        for (size_t i = 0; i < t.ChildCount(); ++i) self(self, *t.GetChild(i));
    };
    add(add, root);
    return box;
}

// The label sits in the top row over the far road: wherever the first pair
// falls in its range, framed for a new player's guided run or not, its box
// stays above the pair's at every phone shape (and a tablet's).
TEST_F(HudScene, StageLabelIsClearOfTheFirstGatePair) {
    struct Shape {
        int w, h;
        float top, bottom;  // the safe area's insets, pixels
    } shapes[] = {{1080, 1920, 132, 102}, {1080, 2340, 132, 102}, {1170, 2532, 132, 102},
                  {1080, 2520, 132, 102}, {1536, 2048, 113, 87},  {1080, 1920, 0, 0}};
    float farthest = 0, range = 0;
    for (const Shape& shape : shapes)
        for (bool guided : {true, false})
            for (std::uint64_t seed = 1; seed <= 16; ++seed) {
                SCOPED_TRACE(::testing::Message()
                             << shape.w << "x" << shape.h << " inset " << shape.top
                             << (guided ? " guided" : "") << " seed " << seed);
                // The stored flag means the drag tutorial is done, so a guided run needs it false.
                store.SetBool(KeyStore::DragTutorialDoneKey, !guided);
                // Screen y grows upwards, so the safe area starts at the bottom inset and loses
                // both insets in height: 1920 - 132 - 102 leaves 1686 pixels.
                rt.SetScreen(shape.w, shape.h,
                             {0, shape.bottom, float(shape.w), shape.h - shape.top - shape.bottom});
                // Seeded before the load, so that each seed gives the same track every time the
                // test runs.
                engine::Random::Seed(seed);
                Load();
                app.Run(10);
                auto* track = rt.FindObjectOfType<game::TrackManager>();
                ASSERT_NE(track, nullptr);
                ASSERT_FALSE(track->gatePositions.empty());
                // Kept over all shapes and seeds for the check after the loops, which fails if no
                // seed placed the pair within one unit of its greatest distance.
                farthest =
                    std::max(farthest, track->gatePositions[0].z - track->startLineZPosition);
                range = track->initialGateMaxDistance;
                engine::Transform* element = track->roadMeshHolder->GetChild(0);
                engine::Transform* pair = element->Find("Gates");
                ASSERT_NE(pair, nullptr);
                auto* label = ui->stageText->GetComponent<engine::RectTransform>();
                const engine::Rect units = label->ScaledCanvasRect();
                // The label's box is in canvas units and the gates' box in screen pixels, so its
                // corners are converted before the two are compared.
                const engine::Vector2 low = label->GetCanvas()->CanvasToScreen(units.min);
                const engine::Vector2 high = label->GetCanvas()->CanvasToScreen(units.max);
                // Half a pixel is left for rounding: on a 1920 pixel screen with a 132 pixel
                // inset, the label may reach up to 1788.5.
                ASSERT_LT(high.y, shape.h - shape.top + 0.5f) << "the label is under the notch";
                // Where the seed put the pair, then at both ends of its range.
                const engine::Vector3 placed = element->Position();
                for (float at : {placed.z - track->startLineZPosition,
                                 track->initialGateMinDistance, track->initialGateMaxDistance}) {
                    // Only z changes, measured from the start line. The pair is moved within the
                    // loaded scene, so both ends of the range are tested without looking for seeds
                    // that hit them.
                    element->SetPosition({placed.x, placed.y, track->startLineZPosition + at});
                    const engine::Rect gates = ProjectedCubes(*pair);
                    // Two boxes are apart as soon as one axis has a gap between them, so any one
                    // of the four comparisons is enough.
                    const bool apart = low.y > gates.max.y || high.x < gates.min.x ||
                                       low.x > gates.max.x || high.y < gates.min.y;
                    EXPECT_TRUE(apart)
                        << "pair at " << at << ": label " << low.x << "," << low.y << " - "
                        << high.x << "," << high.y << "; gate pair " << gates.min.x << ","
                        << gates.min.y << " - " << gates.max.x << "," << gates.max.y;
                }
            }
    // The seeds reached the far end of the pair's range, where it stands highest.
    EXPECT_GT(farthest, range - 1.0f);
}

TEST_F(HudScene, NewPlayerSeesLevelOneAndFirstPricesWithPanelsClosed) {
    Load();
    EXPECT_EQ(ui->coin->text, "0");
    // Team size is stored counting from 1 and income upgrades from 0, yet both rows must open at
    // level 1.
    EXPECT_EQ(ui->teamSizeLevelText->text, "LEVEL : 1");
    EXPECT_EQ(ui->incomeLevelText->text, "LEVEL : 1");
    EXPECT_EQ(ui->teamSizeUpgradeCostText->text, "3");
    EXPECT_EQ(ui->incomeUpgradeCostText->text, "2");
    EXPECT_TRUE(Shown(kMenu));
    for (const char* panel : {"DiedPanel", "CompletedPanel", "IllustrationPanel",
                              "ChibiSelectPanel", "BonusChibiPanel", "PremiumPanel"})
        EXPECT_FALSE(Shown(std::string("GameCanvas/SafeArea/") + panel)) << panel;
    // The notice is hidden by a zero scale, not by being switched off, so the scale is what tells
    // whether it can be seen.
    EXPECT_EQ(ui->notifyMessage->GetTransform().LocalScale().x, 0.0f);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// The price row with coins exactly at the price and one below, through real clicks.
TEST_F(HudScene, RowIsAffordableFromExactlyThePrice) {
    struct Case {
        int coins;
        bool affordable;
    } cases[] = {{2, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        store.SetInt(KeyStore::CoinKey, c.coins);
        Load();
        // White means the price can be paid, red that it can't. The first income price is 2, so 2
        // coins are just enough and 1 is not.
        EXPECT_EQ(ui->incomeUpgradeCostText->color,
                  c.affordable ? engine::Color(1, 1, 1, 1) : engine::Color(1, 0, 0, 1));
        EXPECT_EQ(ui->IncomeADButton->ActiveSelf(), !c.affordable);
        // One listener exactly: with two, a single click would run the purchase code twice.
        EXPECT_EQ(ui->incomeUpgradeButton->onClick.ListenerCount(), 1u);
        Press(ui->incomeUpgradeButton);
        if (c.affordable) {
            EXPECT_EQ(gm->Coin, 0);
            EXPECT_EQ(store.GetInt(KeyStore::CoinKey), 0);
            EXPECT_EQ(gm->IncomeUpgradeCount, 1);
            EXPECT_EQ(ui->incomeLevelText->text, "LEVEL : 2");
            EXPECT_EQ(ui->incomeUpgradeCostText->text, "6");
        } else {
            // The ad path: no coins taken and no level without a watched ad.
            EXPECT_EQ(gm->Coin, 1);
            // The count is of upgrades bought, one less than the level on the label: 0 here is
            // level 1, and the other case's 1 is level 2.
            EXPECT_EQ(gm->IncomeUpgradeCount, 0);
        }
        // The first case buys a level. Putting the stored count back to 0 lets the next case meet
        // the first price of 2 again, not 6.
        store.SetInt(KeyStore::IncomeUpgradeKey, 0);
        rt.Scenes().LoadScene("Game");
        app.Step();
    }
}

TEST_F(HudScene, BothRowsAtTheTopShowMaxAndDoNothing) {
    // Both values mean level 28: team size counts from 1, income upgrades from 0.
    store.SetInt(KeyStore::TeamSizeKey, 28);
    store.SetInt(KeyStore::IncomeUpgradeKey, 27);
    // Far more coins than a price needs, so a refused click can only come from the row being at
    // its top.
    store.SetInt(KeyStore::CoinKey, 100000);
    Load();
    EXPECT_EQ(ui->teamSizeLevelText->text, "LEVEL : 28");
    EXPECT_EQ(ui->incomeLevelText->text, "LEVEL : 28");
    for (auto* row : {&ui->teamSizeUpgradeCostText, &ui->incomeUpgradeCostText})
        EXPECT_EQ((*row)->text, "MAX");
    EXPECT_FALSE(ui->teamSizeUpgradeButton->interactable);
    EXPECT_FALSE(ui->incomeUpgradeButton->interactable);
    EXPECT_FALSE(ui->TeamSizeADButton->ActiveSelf());
    EXPECT_FALSE(ui->IncomeADButton->ActiveSelf());
    EXPECT_EQ(ui->teamSizeSlider->Value(), ui->teamSizeSlider->maxValue);
    EXPECT_EQ(ui->incomeSlider->Value(), ui->incomeSlider->maxValue);
    // The clicks are still sent to the disabled buttons, to show that coins and levels stay as
    // they are.
    Press(ui->teamSizeUpgradeButton);
    Press(ui->incomeUpgradeButton);
    EXPECT_EQ(gm->Coin, 100000);
    EXPECT_EQ(crowd->TeamSize, 28);
    EXPECT_EQ(gm->IncomeUpgradeCount, 27);
}

TEST_F(HudScene, NotificationGrowsStaysAndShrinks) {
    Load();
    engine::Transform& t = ui->notifyMessage->GetTransform();
    ui->ShowNotifyMessage(game::UIManager::kNotEnoughCoin);
    EXPECT_EQ(ui->notifyMessage->text, "Not enough coin");
    // Sixty frames make a second. The checks fall at 15 frames (growing), 30 (full size), 89
    // (held, one frame before 1.5 s), 105 (shrinking) and 121 (gone, one frame past 2 s).
    app.Run(15);
    EXPECT_GT(t.LocalScale().x, 0.2f);
    EXPECT_LT(t.LocalScale().x, 1.0f);
    app.Run(15);  // 0.5 s
    EXPECT_FLOAT_EQ(t.LocalScale().x, 1.0f);
    app.Run(59);  // just under 1.5 s: still held
    EXPECT_FLOAT_EQ(t.LocalScale().x, 1.0f);
    app.Run(16);
    EXPECT_LT(t.LocalScale().x, 1.0f);
    app.Run(16);  // 2 s
    EXPECT_FLOAT_EQ(t.LocalScale().x, 0.0f);
}

TEST_F(HudScene, TooFewCoinsOnTheCoinPathShowsTheNotice) {
    store.SetInt(KeyStore::CoinKey, 5);
    Load();
    // Changed in memory only, so the row still looks affordable from the 5 coins it was drawn with
    // (the price is 3). The click itself has to check the balance again.
    gm->Coin = 0;  // spent elsewhere after the last refresh
    Press(ui->teamSizeUpgradeButton);
    EXPECT_EQ(ui->notifyMessage->text, "Not enough coin");
    EXPECT_EQ(crowd->TeamSize, 1);
}

TEST_F(HudScene, StartControlStartsTheRunAndHidesTheMenu) {
    Load();
    Press(Find(std::string(kMenu) + "/StartButton"));
    EXPECT_TRUE(gm->State);
    EXPECT_FALSE(Shown(kMenu));
}

TEST_F(HudScene, FirstLaunchPointerLeavesOnlyTheStartControl) {
    // The fixture marks the pointer as done, so this has to be undone before the load for it to
    // appear.
    store.SetBool(game::StartTutorial::kDoneKey, false);
    // Well over the first team price of 3, so only the blocking panel can be what stops the
    // purchase.
    store.SetInt(KeyStore::CoinKey, 100);
    Load();
    const std::string pointer = "GameCanvas/SafeArea/TutorialPointer";
    ASSERT_TRUE(Shown(pointer));
    // An upgrade under a blocking panel takes nothing.
    Press(ui->teamSizeUpgradeButton);
    EXPECT_EQ(crowd->TeamSize, 1);
    // The same kind of click that was blocked above must get through here, as the start control
    // lies in the gap the panels leave.
    Press(Find(std::string(kMenu) + "/StartButton"));
    EXPECT_TRUE(gm->State);
    EXPECT_FALSE(Shown(pointer));
    EXPECT_TRUE(store.GetBool(game::StartTutorial::kDoneKey));

    // Loads the scene again with the flag now saved, as a later visit would find it.
    rt.Scenes().LoadScene("Game");
    app.Step();
    app.Step();
    EXPECT_FALSE(Shown(pointer)) << "shown once only";
}

// Target 200 x 100 at the canvas centre, panels 2000 x 2000.
TEST_F(HudScene, PointerPanelsCircleTheTarget) {
    Load();
    auto* pointer =
        Find("GameCanvas/SafeArea/TutorialPointer")->GetComponent<game::attentionToTarget>();
    ASSERT_NE(pointer, nullptr);
    ASSERT_EQ(pointer->RaycastBlockers.size(), 4u);
    engine::GameObject* target =
        engine::GameObject::Create("Target", &Find("GameCanvas")->GetTransform());
    // Left at its default anchors and position, which puts it at the canvas centre; the expected
    // numbers below depend on that.
    auto* r = target->AddComponent<engine::RectTransform>();
    r->sizeDelta = {200, 100};
    // The panels form a pinwheel. The target spans x -100 to 100 and y -50 to 50, and a panel
    // reaches 1000 from its centre. The first covers x -1900 to 100 above y 50, the second x -2100
    // to -100 below y 50, and the other two mirror them. Edges meet without a gap, and the target
    // stays open.
    const engine::Vector2 expected[4] = {{-900, 1050}, {-1100, -950}, {900, -1050}, {1100, 950}};
    for (int call = 0; call < 2; ++call) {  // a second call must not drift
        pointer->setRaycastBlockerToTarget(*r);
        for (int i = 0; i < 4; ++i) {
            engine::Vector2 p = pointer->RaycastBlockers[static_cast<size_t>(i)]->anchoredPosition;
            EXPECT_FLOAT_EQ(p.x, expected[i].x) << "panel " << i;
            EXPECT_FLOAT_EQ(p.y, expected[i].y) << "panel " << i;
        }
    }
    // The pointer's own rectangle must take the target's place and size as well, not just arrange
    // the panels around it.
    auto* self = pointer->GetComponent<engine::RectTransform>();
    EXPECT_EQ(self->CanvasRect().Center(), r->CanvasRect().Center());
    EXPECT_EQ(self->CanvasRect().Size(), engine::Vector2(200, 100));
}

}  // namespace
