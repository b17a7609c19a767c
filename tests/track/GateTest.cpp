// A gate pair: exactly one gate multiplies (X1..X4), the other adds (+15..+59),
// and the caption shows the value drawn.
#include <regex>
#include <set>
#include <utility>
#include <vector>

#include "TrackFixture.h"
#include "engine/core/Random.h"
#include "engine/render/Renderers.h"
#include "game/crowd/ChibiManager.h"
#include "game/track/Gate.h"
#include "game/track/GateManager.h"

namespace {

// Checks how a gate pair draws its kinds and values, how a gate words its caption, and how the
// crowd's upper bound is worked out from a list of gates. MakeGate supplies gates for the drawing
// tests, where a GateManager picks the kinds once the element wakes. The upper-bound test sets the
// values by hand instead and adds no manager.
class GatePair : public track_test::TrackFixture {
protected:
    game::Gate* MakeGate(engine::GameObject& parent, const char* name) {
        engine::GameObject* go = engine::GameObject::Create(name, &parent.GetTransform());
        engine::GameObject* caption = engine::GameObject::Create("Caption", &go->GetTransform());
        game::Gate* gate = go->AddComponent<game::Gate>();
        gate->gateText = caption->AddComponent<engine::TextMesh>();
        return gate;
    }
};

TEST_F(GatePair, OneMultipliesOneAddsAndCaptionsShowTheValues) {
    const std::regex times("X([1-4])");
    const std::regex plus("\\+([0-9]+)");
    std::set<int> multipliers, addends;
    for (int run = 0; run < 200; ++run) {
        // A seed per run gives varied draws that repeat from one test run to the next, so the
        // range check at the end does not pass or fail by luck.
        engine::Random::Seed(run);
        engine::GameObject* element = engine::GameObject::Create("Element");
        // The element sleeps until gateList is filled; a manager that woke as soon as it was added
        // would find no gates.
        element->SetActive(false);
        game::Gate* a = MakeGate(*element, "Left");
        game::Gate* b = MakeGate(*element, "Right");
        element->AddComponent<game::GateManager>()->gateList = {a, b};
        element->SetActive(true);
        rt.Frame(0.01f);

        // With two gates, differing flags mean that exactly one of them multiplies.
        ASSERT_NE(a->multiply, b->multiply);
        for (game::Gate* g : {a, b}) {
            const std::string caption = g->gateText.Get()->text;
            std::smatch m;
            if (g->multiply) {
                ASSERT_TRUE(std::regex_match(caption, m, times)) << caption;
                multipliers.insert(g->randomNumber);
            } else {
                ASSERT_TRUE(std::regex_match(caption, m, plus)) << caption;
                EXPECT_GE(g->randomNumber, 15);
                EXPECT_LE(g->randomNumber, 59);
                addends.insert(g->randomNumber);
            }
            // m[1] holds the digits without the X or +, so this ties the shown text to the number
            // in the gate.
            EXPECT_EQ(std::stoi(m[1]), g->randomNumber);
        }
        engine::DestroyImmediate(element);
    }
    // Both ends of each range come up.
    EXPECT_EQ(multipliers, (std::set<int>{1, 2, 3, 4}));
    EXPECT_TRUE(addends.count(15) && addends.count(59));
}

TEST_F(GatePair, CaptionIsPlainDigits) {
    // This gate has no game object or label: Caption needs just multiply and randomNumber.
    game::Gate gate;
    gate.multiply = false;
    gate.randomNumber = 42;
    EXPECT_EQ(gate.Caption(), "+42");
    gate.multiply = true;
    gate.randomNumber = 3;
    EXPECT_EQ(gate.Caption(), "X3");
}

TEST_F(GatePair, GatesWithoutCaptionOrAListAreSafe) {
    engine::GameObject* element = engine::GameObject::Create("Element");
    element->SetActive(false);
    game::Gate* bare =
        engine::GameObject::Create("Bare", &element->GetTransform())->AddComponent<game::Gate>();
    element->AddComponent<game::GateManager>()->gateList = {bare};
    engine::GameObject* empty = engine::GameObject::Create("Empty");
    // This object is active and its list is still empty, which is what brings the "has no gates"
    // line.
    empty->AddComponent<game::GateManager>();
    element->SetActive(true);
    rt.Frame(0.01f);
    EXPECT_TRUE(bare->multiply);  // the only gate is the drawn one
    // The value is drawn even though there is no label to show it on.
    EXPECT_GE(bare->randomNumber, 1);
    EXPECT_TRUE(Logged("has no gates"));
}

// The most units a run can reach, which the crowd makes room for at the
// start line: the better gate of each pair, a gate not drawn yet at the
// largest it may draw, and no more than the cap.
struct AheadCase {
    const char* name;
    int start;
    std::vector<std::pair<int, int>> pairs;  // (multiplier, addend) of each pair; 0: not drawn
    int expected;
};

TEST_F(GatePair, MostUnitsAheadTakesTheBetterGateOfEachPair) {
    const int cap = game::ChibiManager::kMostUnitsRoom;
    // Each pair takes the larger of total * multiplier and total + addend, and passes it on. For
    // "pairs in order", 10 becomes max(40, 25) = 40, then max(120, 99) = 120. For the pairs not
    // drawn yet, 1 becomes max(4, 60) = 60, then max(240, 119) = 240.
    const AheadCase cases[] = {
        {"no gates", 12, {}, 12},
        {"the adding gate is better", 10, {{2, 15}}, 25},
        {"the multiplying gate is better", 10, {{4, 15}}, 40},
        {"pairs in order", 10, {{4, 15}, {3, 59}}, 120},
        {"an addend first, then a multiplier", 1, {{1, 59}, {4, 15}}, 240},
        {"not drawn yet: x4 or +59, whichever is more", 1, {{0, 0}, {0, 0}}, 240},
        {"capped", 3000, {{4, 15}, {4, 15}}, cap},
        {"capped on the way", 9000, {{4, 15}, {1, 15}}, cap},
    };
    for (const AheadCase& c : cases) {
        std::vector<engine::GameObject*> elements;
        std::vector<const game::Gate*> gates;
        for (const auto& [times, plus] : c.pairs) {
            engine::GameObject* element = engine::GameObject::Create("Element");
            elements.push_back(element);
            game::Gate* a = MakeGate(*element, "Times");
            game::Gate* b = MakeGate(*element, "Plus");
            a->multiply = true;
            a->randomNumber = times;
            // multiply is left at its default here, and the expected sums need that default to
            // mean an adding gate.
            b->randomNumber = plus;
            gates.push_back(a);
            // The two gates of a pair share a parent and go into the list side by side, pair after
            // pair.
            gates.push_back(b);
        }
        EXPECT_EQ(game::ChibiManager::MostUnitsAhead(c.start, gates), c.expected) << c.name;
        // `gates` holds plain pointers into these objects, so they may go only after the call.
        for (engine::GameObject* e : elements) engine::DestroyImmediate(e);
    }
}

}  // namespace
