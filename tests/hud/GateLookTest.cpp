// A gate pair on the real track reads at a glance: for the crowd's count the
// gate that gives more is framed and bright, the other dimmed; a pair that
// gives the same either way frames neither.
#include <algorithm>

#include "HudFixture.h"
#include "game/core/KeyStore.h"
#include "game/track/Gate.h"
#include "game/ui/GateLook.h"

using namespace hud_test;

namespace {

// Adds nothing to HudScene; it only gives these tests a suite name of their own.
class GateLookScene : public HudScene {};

// Compares with no tolerance, since a panel is expected to hold the very value PanelColor returns,
// not one close to it.
bool SameColor(engine::Color a, engine::Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The spread of the channels over the highest one: (1, 0.5, 0.5) gives 0.5 and any grey gives 0.
// Black also gives 0 instead of dividing by zero.
float Saturation(engine::Color c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi > 0 ? (hi - lo) / hi : 0;
}

TEST_F(GateLookScene, TheBetterGateForTheCountIsFramedAndThePoorerDimmed) {
    struct Side {
        bool multiply;
        int value;
    };
    // Left and Right are 0 and 1 on purpose: they double as the index of the side in the arrays
    // below, so their order must stay.
    enum Better { Left, Right, Even };
    // The better side follows from the count after the gate: 10 units become 10 through X1 but 25
    // through +15, while 40 units become 80 either way.
    struct Case {
        const char* what;
        int count;
        Side left, right;
        Better better;
    } cases[] = {
        {"X1 is the weak choice", 10, {true, 1}, {false, 15}, Right},
        {"X1 against a small addend, from one unit", 1, {false, 15}, {true, 1}, Left},
        {"x beats + for a big crowd", 30, {true, 3}, {false, 20}, Left},
        {"x beats + on the right", 100, {false, 59}, {true, 2}, Right},
        {"+ beats x for a small crowd", 5, {false, 59}, {true, 4}, Left},
        {"+ beats x on the right", 12, {true, 2}, {false, 30}, Right},
        {"even: neither framed", 40, {false, 40}, {true, 2}, Even},
    };
    store.SetBool(KeyStore::DragTutorialDoneKey, true);
    Load();
    game::GateLook* look = rt.FindObjectOfType<game::GateLook>();
    ASSERT_NE(look, nullptr) << "the track placed no gate pair";
    game::Gate* gates[2] = {look->left.Get(), look->right.Get()};
    engine::MeshRenderer* panels[2] = {look->leftPanel.Get(), look->rightPanel.Get()};
    engine::MeshRenderer* frames[2] = {look->leftFrame.Get(), look->rightFrame.Get()};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(gates[i], nullptr);
        ASSERT_NE(panels[i], nullptr);
        ASSERT_NE(frames[i], nullptr);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Side sides[2] = {c.left, c.right};
        for (int i = 0; i < 2; ++i) {
            gates[i]->multiply = sides[i].multiply;
            gates[i]->randomNumber = sides[i].value;
        }
        // The number is the crowd's whole size, not an addition: the cases go from 10 to 1 to 30
        // in one scene, and each expects exactly its own count.
        crowd->CreateChibi(c.count);
        app.Step();
        ASSERT_EQ(crowd->ChibiCount.Value(), c.count);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "left" : "right");
            // 1 for the better gate, -1 for the poorer, 0 for both when even. With Right better,
            // side 0 gets -1 and side 1 gets 1.
            const int standing = c.better == Even ? 0 : (c.better == i ? 1 : -1);
            const bool multiply = sides[i].multiply;
            EXPECT_EQ(frames[i]->GetGameObject().ActiveSelf(), standing > 0);
            EXPECT_TRUE(SameColor(panels[i]->color, game::GateLook::PanelColor(multiply, standing)))
                << (standing < 0 ? "should be dimmed" : "should be bright");
            // Only the better caption breathes.
            if (standing <= 0) {
                // The better side changes between cases, so a caption that was breathing must be
                // back at exactly 1 after a single step.
                EXPECT_EQ(gates[i]->gateText->GetTransform().LocalScale().x, 1.0f);
            }
        }
    }
    // Dimmed is greyed against the bright colour, for both kinds of gate.
    for (bool multiply : {false, true})
        EXPECT_LT(Saturation(game::GateLook::PanelColor(multiply, -1)),
                  Saturation(game::GateLook::PanelColor(multiply, 1)) - 0.2f);
    // An even pair keeps the bright colour; only the frame tells it from a better gate.
    EXPECT_TRUE(
        SameColor(game::GateLook::PanelColor(true, 0), game::GateLook::PanelColor(true, 1)));
}

}  // namespace
