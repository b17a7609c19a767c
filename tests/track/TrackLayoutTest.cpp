// The track builder's layout: where the gate elements stand, how many
// obstacles and coin groups each segment gets, and where they stand.
#include <algorithm>
#include <cmath>
#include <vector>

#include "TrackFixture.h"
#include "engine/core/Random.h"
#include "game/core/KeyStore.h"
#include "game/track/EnemyManager.h"
#include "game/track/RoadWidth.h"
#include "game/track/TrackManager.h"

using game::TrackManager;

namespace {

// Builds tracks from plain templates and checks where the gates, obstacles and coin groups land.
// Build prepares a sleeping track, a test may then change its fields, and Wake lets it place
// everything; changes made after Wake come too late for the layout. Placed and Segments read the
// result back from the road's children, whose order is the order of placement. Most tests repeat
// this over many seeds and destroy the road and the track after each round, so that each layout
// starts on an empty road.
class TrackLayout : public track_test::TrackFixture {
protected:
    // Plain templates, so only the placement is under test. The player has
    // steered before (a first run's track is tested on its own).
    void Build(float finishZ, bool firstRun = false) {
        // The stored flag means the drag has been done, so a first run writes false. It has to be
        // in the store before the track wakes.
        store.SetBool(KeyStore::DragTutorialDoneKey, !firstRun);
        engine::GameObject* gate = Template("Gate");
        // The group is the gate's first child, where the enemy count is later looked up with
        // GetChild(0).
        engine::GameObject* group = Template("Group", &gate->GetTransform());
        group->AddComponent<game::EnemyManager>()->enemyPrefab = Template("Enemy");
        engine::GameObject* obstacle = Template("Obstacle");
        // The odd x, height and tilt show whether placement keeps the template's own values. The z
        // of 99 has to be replaced by one in the segment.
        obstacle->GetTransform().SetLocalPosition({1.5f, 2.0f, 99.0f});
        obstacle->GetTransform().SetLocalEulerAngles({0, 0, 30});
        engine::GameObject* coins = Template("Coins");

        road = engine::GameObject::Create("Road");
        engine::GameObject* start = engine::GameObject::Create("Start", &road->GetTransform());
        engine::GameObject* finish = engine::GameObject::Create("Finish", &road->GetTransform());
        finish->GetTransform().SetLocalPosition({0, 0, finishZ});

        engine::GameObject* host = engine::GameObject::Create("Track");
        // An active host would wake the manager on AddComponent, before its templates and lines
        // are set.
        host->SetActive(false);  // set up first, wake after
        track = host->AddComponent<TrackManager>();
        track->roadMeshHolder = &road->GetTransform();
        track->obstaclePrefabs = {obstacle};
        track->coinManager = coins;
        track->gatePrefab = gate;
        track->startLine = &start->GetTransform();
        track->finishLine = &finish->GetTransform();
        // Taken after the two line markers are added and before anything is placed, so Placed can
        // skip the markers. It is 2 here.
        holderStart = road->GetTransform().ChildCount();
    }
    void Wake() {
        track->GetGameObject().SetActive(true);
        // The layout is read after one frame has run on the woken track.
        rt.Frame(0.01f);
    }
    // The placed objects in placement order (the line markers come first).
    std::vector<engine::Transform*> Placed() const {
        const auto& all = road->GetTransform().Children();
        return {all.begin() + static_cast<long>(holderStart), all.end()};
    }

    struct Segment {
        float start, finish;
        std::vector<float> obstacleZ;
        int coinGroups = 0;
    };
    // Splits the placement order into segments: each opens with its obstacles
    // (after a gate element, or after the coins of the one before).
    std::vector<Segment> Segments(float finishZ) const {
        const auto gates = track->gatePositions;
        EXPECT_EQ(gates.size(), 2u);
        // A failed EXPECT does not stop the function, and the lines below index both gates, so it
        // leaves early with no segments.
        if (gates.size() != 2) return {};
        const float half = track->gateSize * 0.5f;
        // Each segment opens 7 past the start line or a gate and closes half a gate size short of
        // the next gate or the finish. With gates at 25 and 85, the second one opens at 32.
        std::vector<Segment> out = {{7, gates[0].z - half, {}},
                                    {gates[0].z + 7, gates[1].z - half, {}},
                                    {gates[1].z + 7, finishZ - half, {}}};
        // Stays at -1 until the first obstacle opens segment 0.
        int segment = -1;
        std::string last;
        for (engine::Transform* t : Placed()) {
            const std::string& name = t->GetGameObject().Name();
            // An obstacle opens a segment unless it directly follows another obstacle: Obstacle,
            // Obstacle, Coins, Obstacle gives segments 0, 0, 0, 1. This works because each segment
            // has at least one obstacle, with coins or a gate before the next.
            if (name == "Obstacle" && last != "Obstacle") ++segment;
            // Updated before gates are skipped, so a gate also ends a run of obstacles.
            last = name;
            if (name == "Gate") continue;
            // Coins ahead of any obstacle, or a fourth run of obstacles, would index outside the
            // three entries.
            if (segment < 0 || segment > 2) {
                ADD_FAILURE() << "placement order";
            } else if (name == "Obstacle") {
                out[segment].obstacleZ.push_back(t->Position().z);
            } else if (name == "Coins") {
                const engine::Vector3 p = t->Position();
                // Coin positions are checked here, so each test that calls Segments checks them
                // too.
                EXPECT_GE(p.z, out[segment].start);
                EXPECT_LE(p.z, out[segment].finish);
                EXPECT_LE(std::fabs(p.x), 0.6f * game::roadWidth);
                EXPECT_EQ(p.y, 0.5f);
                ++out[segment].coinGroups;
            }
        }
        return out;
    }

    engine::GameObject* road = nullptr;
    TrackManager* track = nullptr;
    size_t holderStart = 0;
};

TEST_F(TrackLayout, GatesStandInTheirRangesWithTheirEnemies) {
    for (int run = 0; run < 40; ++run) {
        engine::Random::Seed(run);
        Build(400);
        Wake();
        // Asserted, because both entries are read next.
        ASSERT_EQ(track->gatePositions.size(), 2u);
        const engine::Vector3 g1 = track->gatePositions[0];
        const engine::Vector3 g2 = track->gatePositions[1];
        EXPECT_EQ(g1.x, 0);
        EXPECT_EQ(g1.y, 0);
        EXPECT_GE(g1.z, 20);
        EXPECT_LE(g1.z, 30);
        // The second gate is placed relative to the first, 50 to 70 further on, so with g1 at 30
        // it may stand at up to 100.
        EXPECT_GE(g2.z - g1.z, 50 - 1e-4f);
        EXPECT_LE(g2.z - g1.z, 70 + 1e-4f);

        std::vector<int> enemies;
        for (engine::Transform* t : Placed())
            if (t->GetGameObject().Name() == "Gate") {
                // `enemies` is still empty at the first gate and holds one count at the second, so
                // it also tells which position to expect.
                EXPECT_EQ(t->Position().z, enemies.empty() ? g1.z : g2.z);
                enemies.push_back(t->GetChild(0)
                                      ->GetGameObject()
                                      .GetComponent<game::EnemyManager>()
                                      ->enemyCount.Value());
            }
        // The second group is twice the size of the first.
        EXPECT_EQ(enemies, (std::vector<int>{20, 40}));
        engine::DestroyImmediate(road);
        engine::DestroyImmediate(&track->GetGameObject());
    }
}

TEST_F(TrackLayout, ObstaclesSpreadOverEachSegmentAtTheTemplateHeight) {
    for (int run = 0; run < 40; ++run) {
        engine::Random::Seed(100 + run);
        Build(220);
        // Set between Build and Wake, so the layout uses the same spacing as the ceiling checked
        // below.
        track->spacing = 5;
        Wake();
        for (const Segment& s : Segments(220)) {
            const float length = s.finish - s.start;
            const int count = static_cast<int>(s.obstacleZ.size());
            EXPECT_GE(count, 1);
            EXPECT_LE(count, std::max(static_cast<int>(std::floor(length / 5)), 2));
            // In placement order, each within 5 of its even share of the segment.
            for (int i = 1; i <= count; ++i) {
                // Dividing by count + 1 keeps the even shares off both ends: two obstacles on a
                // length of 30 belong 10 and 20 past the start, each then shifted by up to 5.
                const float base = length / static_cast<float>(count + 1) * i + s.start;
                EXPECT_NEAR(s.obstacleZ[i - 1], base, 5.0f + 1e-3f);
            }
        }
        for (engine::Transform* t : Placed())
            if (t->GetGameObject().Name() == "Obstacle") {
                // Placement changes z alone; x, height and tilt come from the template.
                EXPECT_EQ(t->Position().x, 1.5f);
                EXPECT_EQ(t->Position().y, 2.0f);
                EXPECT_NEAR(t->LocalEulerAngles().z, 30, 1e-3f);
            }
        engine::DestroyImmediate(road);
        engine::DestroyImmediate(&track->GetGameObject());
    }
}

TEST_F(TrackLayout, UntilTheFirstDragTheRoadToTheFirstPairHoldsOnlyCoins) {
    for (int run = 0; run < 10; ++run) {
        engine::Random::Seed(300 + run);
        Build(220, /*firstRun=*/true);
        Wake();
        ASSERT_EQ(track->gatePositions.size(), 2u);
        // Objects are sorted by their z against the first pair and not through Segments, which
        // needs obstacles in the first stretch.
        const float firstPair = track->gatePositions[0].z;
        int coinsBefore = 0, obstaclesAfter = 0;
        for (engine::Transform* t : Placed()) {
            const std::string& name = t->GetGameObject().Name();
            const bool before = t->Position().z < firstPair;
            if (name == "Obstacle") {
                EXPECT_FALSE(before) << "an obstacle at z " << t->Position().z;
                ++obstaclesAfter;
            }
            if (name == "Coins" && before) ++coinsBefore;
        }
        EXPECT_GE(coinsBefore, 2) << "the first stretch still pays";
        EXPECT_GE(obstaclesAfter, 2) << "the rest of the track is as usual";
        engine::DestroyImmediate(road);
        engine::DestroyImmediate(&track->GetGameObject());
    }
}

TEST_F(TrackLayout, ObstacleCeilingFollowsSegmentLength) {
    // The ceiling is length / spacing rounded down, then held between 2 and 10000: 12 / 5 is 2.4
    // and gives 2, and 40 / 5 gives 8.
    struct Case {
        float length, spacing;
        int most;
    } cases[] = {
        {12, 5, 2},         // n = 2
        {40, 5, 8},         //
        {3, 5, 2},          // short: still up to 2
        {-10, 5, 2},        // reversed segment
        {40, 0, 2},         // no spacing: a fallback, not a division by zero
        {40, -3, 2},        //
        {1e30f, 5, 10000},  // capped, so the count stays a defined int
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackManager::MaxObstacles(c.length, c.spacing), c.most)
            << c.length << " / " << c.spacing;
}

TEST_F(TrackLayout, CoinGroupsPerSegmentFollowTheIncomeLevel) {
    // The counts match level / 3 rounded down and held between 2 and 6: level 8 gives 2, 9 gives
    // 3, 17 gives 5, and 500 stops at 6.
    const std::pair<int, int> cases[] = {{0, 2},  {5, 2},  {8, 2},  {9, 3},  {11, 3}, {12, 4},
                                         {15, 5}, {17, 5}, {18, 6}, {20, 6}, {500, 6}};
    for (auto [level, groups] : cases) {
        engine::Random::Seed(level);
        // The level has to be in place before Wake, when the coin groups are placed.
        Gm().IncomeUpgradeCount = level;
        Build(220);
        Wake();
        for (const Segment& s : Segments(220)) EXPECT_EQ(s.coinGroups, groups) << "level " << level;
        engine::DestroyImmediate(road);
        engine::DestroyImmediate(&track->GetGameObject());
    }
}

TEST_F(TrackLayout, ShortTrackPutsTheSecondGateInsideTheRoomLeft) {
    for (int run = 0; run < 20; ++run) {
        engine::Random::Seed(200 + run);
        Build(80);
        // Equal bounds pin the first gate at z 20, so the room left is the same for each seed.
        track->initialGateMinDistance = track->initialGateMaxDistance = 20;
        Wake();
        ASSERT_EQ(track->gatePositions.size(), 2u);
        // Room = 80 - 20 - 14 - 10 = 36, below the least spacing of 50.
        const float gap = track->gatePositions[1].z - track->gatePositions[0].z;
        // When the room falls below the least spacing, the gap lies between the two. The second
        // gate then stands at z 56 to 70, still short of the finish at 80.
        EXPECT_GE(gap, 36 - 1e-4f);
        EXPECT_LE(gap, 50 + 1e-4f);
        engine::DestroyImmediate(road);
        engine::DestroyImmediate(&track->GetGameObject());
    }
}

TEST_F(TrackLayout, MissingTemplatesAreLoggedAndTheRestIsPlaced) {
    Build(220);
    track->obstaclePrefabs.clear();
    track->gatePrefab = nullptr;
    Wake();
    EXPECT_TRUE(Logged("obstaclePrefabs is empty"));
    EXPECT_TRUE(Logged("no gatePrefab"));
    int coins = 0;
    for (engine::Transform* t : Placed()) coins += t->GetGameObject().Name() == "Coins";
    // Three segments with two groups each: gate positions still divide the track when there is no
    // gate template to place.
    EXPECT_EQ(coins, 3 * 2);

    // Cleared so that the next check cannot be met by a line from the first build.
    log.Clear();
    Build(220);
    track->roadMeshHolder = nullptr;
    Wake();
    EXPECT_TRUE(Logged("no roadMeshHolder"));
    // Placed reads the road object itself, so it still works with roadMeshHolder unset, and finds
    // nothing after the markers.
    EXPECT_TRUE(Placed().empty());
}

}  // namespace
