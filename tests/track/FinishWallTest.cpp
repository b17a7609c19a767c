// The finish walls: spread along the track, numbered down from #20, coloured
// round the hue circle.
#include <string>

#include "TrackFixture.h"
#include "engine/core/Math.h"
#include "engine/render/Renderers.h"
#include "game/track/FinishWallManager.h"

namespace {

// Builds rows of stacked walls and checks what FinishWallManager makes of them: their spacing,
// label numbers and colours. The manager goes onto the row after its walls exist, and its lists
// are read without running a frame. Entry i of walls, materials and texts belongs to the same
// wall, which the tests rely on when they compare the three.
class FinishWalls : public track_test::TrackFixture {
protected:
    // `n` walls stacked at z = 100, each with a label one level down.
    game::FinishWallManager* Make(int n) {
        engine::GameObject* row = engine::GameObject::Create("Walls");
        for (int i = 0; i < n; ++i) {
            engine::GameObject* wall = engine::GameObject::Create("Wall", &row->GetTransform());
            wall->GetTransform().SetPosition({-2.9f, 1.25f, 100});
            // A half-clear grey matches none of the expected colours, so both the hue and the
            // alpha of 1 must come from the manager.
            wall->AddComponent<engine::MeshRenderer>()->color = {0.5f, 0.5f, 0.5f, 0.8f};
            engine::GameObject* face = engine::GameObject::Create("Face", &wall->GetTransform());
            // The label is a grandchild of the wall, so a search of direct children alone would
            // miss it.
            engine::GameObject::Create("Label", &face->GetTransform())
                ->AddComponent<engine::TextMesh>();
        }
        return row->AddComponent<game::FinishWallManager>();
    }
    static void ExpectColor(const engine::Color& got, const engine::Color& want) {
        EXPECT_NEAR(got.r, want.r, 1e-5f);
        EXPECT_NEAR(got.g, want.g, 1e-5f);
        EXPECT_NEAR(got.b, want.b, 1e-5f);
        EXPECT_NEAR(got.a, want.a, 1e-5f);
    }
};

TEST_F(FinishWalls, SixWallsSpreadNumberedAndInRainbowOrder) {
    auto* row = Make(6);
    ASSERT_EQ(row->walls.size(), 6u);
    ASSERT_EQ(row->materials.size(), 6u);
    ASSERT_EQ(row->texts.size(), 6u);
    // Six walls step the hue by 1/6, or 60 degrees: wall 2 is at 120 degrees, which is green.
    const engine::Color rainbow[] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        const engine::Vector3 p = row->walls[i].Get()->GetTransform().Position();
        // The first wall keeps its place and the rest follow 2.5 apart, so wall 3 stands at z
        // 107.5. The x and y stay as they were.
        EXPECT_EQ(p, engine::Vector3(-2.9f, 1.25f, 100 + 2.5f * i));
        EXPECT_EQ(row->texts[i].Get()->text, "#" + std::to_string(20 - i));
        ExpectColor(row->materials[i].Get()->color, rainbow[i]);
    }
}

TEST_F(FinishWalls, OneWallStaysRedAtTwenty) {
    auto* row = Make(1);
    EXPECT_EQ(row->walls[0].Get()->GetTransform().Position().z, 100);
    EXPECT_EQ(row->texts[0].Get()->text, "#20");
    ExpectColor(row->materials[0].Get()->color, {1, 0, 0, 1});
}

TEST_F(FinishWalls, WallsPastTwentyCountIntoNegatives) {
    auto* row = Make(23);
    EXPECT_EQ(row->texts[20].Get()->text, "#0");
    EXPECT_EQ(row->texts[22].Get()->text, "#-2");
    // 100 + 2.5 * 22 = 155: the spacing goes on past the twentieth wall.
    EXPECT_EQ(row->walls[22].Get()->GetTransform().Position().z, 155);
}

TEST_F(FinishWalls, EmptyRowAndBareWallsAreFine) {
    EXPECT_TRUE(Make(0)->walls.empty());
    engine::GameObject* row = engine::GameObject::Create("Walls");
    engine::GameObject::Create("Plain", &row->GetTransform());
    auto* m = row->AddComponent<game::FinishWallManager>();
    ASSERT_EQ(m->walls.size(), 1u);
    // A wall without a renderer or label still takes an empty entry in each list, which keeps the
    // indexes in step.
    EXPECT_FALSE(m->materials[0]);
    EXPECT_FALSE(m->texts[0]);
}

}  // namespace
