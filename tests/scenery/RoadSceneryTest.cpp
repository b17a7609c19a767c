// The road's surroundings on the real Game scene: laid from the start line
// past the ramp, kept off the road, and drawn instanced, a few draws for the
// whole of it.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "game/scenery/RoadScenery.h"
#include "game/track/RoadWidth.h"
#include "tests/common/GameSceneFixture.h"

namespace {

class RoadSceneryScene : public scene_test::GameSceneFixture {
protected:
    RoadSceneryScene() : GameSceneFixture(3) {}

    void SetUp() override {
        LoadGame();
        scenery = rt.FindObjectOfType<game::RoadScenery>();
        ASSERT_NE(scenery, nullptr);
        // What the scenery made: its object's own children that are a mesh.
        for (engine::Transform* t : scenery->GetTransform().Children())
            if (auto* r = t->GetGameObject().GetComponent<engine::MeshRenderer>())
                pieces.push_back(r);
        ASSERT_FALSE(pieces.empty());
        track = &scenery->GetTransform();
    }
    // A child of the track, by name, in the track's own frame.
    float LocalZ(const char* name) {
        engine::Transform* t = track->Find(name);
        EXPECT_NE(t, nullptr) << name;
        return t ? t->LocalPosition().z : 0;
    }
    std::vector<engine::MeshRenderer*> Named(const std::string& name) {
        std::vector<engine::MeshRenderer*> out;
        for (engine::MeshRenderer* r : pieces)
            if (r->GetGameObject().Name() == name) out.push_back(r);
        return out;
    }
    static int Draws(engine::DrawList& list, int& instances) {
        instances = 0;
        for (const engine::MeshBatch& b : list.opaque)
            instances += static_cast<int>(b.instances.size());
        for (const engine::MeshBatch& b : list.transparent)
            instances += static_cast<int>(b.instances.size());
        return list.DrawCalls();
    }

    game::RoadScenery* scenery = nullptr;
    engine::Transform* track = nullptr;
    std::vector<engine::MeshRenderer*> pieces;
};

TEST_F(RoadSceneryScene, TreesAndCurbsRunFromTheStartLinePastTheRamp) {
    EXPECT_EQ(static_cast<int>(pieces.size()), scenery->Pieces());
    const float start = LocalZ("StartLine"), ramp = LocalZ("Ramp");
    ASSERT_LT(start, ramp);
    // Both curbs span the whole road.
    for (engine::MeshRenderer* curb : Named("Curb")) {
        const engine::Transform& t = curb->GetTransform();
        EXPECT_LE(t.LocalPosition().z - t.LocalScale().z / 2, start);
        EXPECT_GE(t.LocalPosition().z + t.LocalScale().z / 2, ramp + 4);
    }
    EXPECT_EQ(Named("Curb").size(), 2u);
    // On each side, no stretch of the road longer than three tree spacings
    // without a tree, from before the start line to past the ramp.
    for (float side : {-1.0f, 1.0f}) {
        std::vector<float> zs;
        for (engine::MeshRenderer* trunk : Named("Trunk"))
            if (trunk->GetTransform().LocalPosition().x * side > 0)
                zs.push_back(trunk->GetTransform().LocalPosition().z);
        std::sort(zs.begin(), zs.end());
        ASSERT_FALSE(zs.empty());
        EXPECT_LE(zs.front(), start);
        EXPECT_GE(zs.back(), ramp + 10);
        for (size_t i = 1; i < zs.size(); ++i)
            EXPECT_LE(zs[i] - zs[i - 1], 3 * scenery->treeSpacing)
                << "side " << side << " at " << zs[i];
    }
}

TEST_F(RoadSceneryScene, NoTreeOrRockStandsOnTheRoad) {
    int checked = 0;
    for (const char* name : {"Trunk", "Crown", "Rock"}) {
        for (engine::MeshRenderer* r : Named(name)) {
            const engine::Transform& t = r->GetTransform();
            // Every one of these meshes fits in a unit box: the scale is its size.
            const float inner = std::fabs(t.LocalPosition().x) - t.LocalScale().x / 2;
            EXPECT_GE(inner, game::roadWidth - 1e-4f)
                << name << " at x " << t.LocalPosition().x << ", z " << t.LocalPosition().z;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST_F(RoadSceneryScene, ItsHundredsOfPiecesCostOneDrawPerKindOfMesh) {
    // The kinds of mesh and light the scenery draws with.
    std::set<std::pair<std::string, bool>> kinds;
    for (engine::MeshRenderer* r : pieces) {
        kinds.insert({r->mesh, r->unlit});
        EXPECT_GE(r->color.a, 0.999f) << r->GetGameObject().Name() << " would draw on its own";
    }
    EXPECT_LE(kinds.size(), 6u);
    ASSERT_GT(pieces.size(), 500u);

    engine::FrameBuilder builder;
    engine::DrawList with, without;
    builder.Build(1080, 1920, with);
    for (engine::MeshRenderer* r : pieces) r->GetGameObject().SetActive(false);
    builder.Build(1080, 1920, without);
    int instancesWith = 0, instancesWithout = 0;
    const int drawsWith = Draws(with, instancesWith);
    const int drawsWithout = Draws(without, instancesWithout);
    EXPECT_EQ(instancesWith - instancesWithout, static_cast<int>(pieces.size()));
    EXPECT_LE(drawsWith - drawsWithout, static_cast<int>(kinds.size()))
        << drawsWith << " draws with the scenery, " << drawsWithout << " without";
}

}  // namespace
