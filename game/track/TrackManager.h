#pragma once
// Fills the straight road between the start and the finish line once, on its
// first frame: two gate elements at random distances (20 and 40 enemies) and,
// in the three segments around them, random obstacles and coin groups. Every
// placed object is a child of `roadMeshHolder`, so it comes towards the crowd
// with the road. Until the player's first drag, the road to the first gate
// pair is clear and that pair guides a crowd left in the middle to its adding gate.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"

namespace game {

class RoadCreator;

class TrackManager : public engine::Component {
public:
    STAMPEDE_COMPONENT(TrackManager)

    engine::Ref<engine::Transform> roadMeshHolder;
    // The gate element laid out to guide a player's first run (until the
    // first drag), or empty; its look reads it. Set while placing, not saved.
    engine::Ref<engine::GameObject> guidedPair;
    std::vector<engine::Ref<engine::GameObject>> obstaclePrefabs;
    engine::Ref<engine::GameObject> coinManager;  // the coin group template
    engine::Ref<RoadCreator> roadCreator;         // held for the scene set-up only
    engine::Ref<engine::GameObject> gatePrefab;
    engine::Ref<engine::Transform> finishLine;
    engine::Ref<engine::Transform> startLine;
    float spacing = 5;
    float gateSpacingMin = 50;
    float gateSpacingMax = 70;
    float initialGateMinDistance = 20;
    float initialGateMaxDistance = 30;
    float gateSize = 14;
    float minDistanceToFinish = 10;
    std::vector<engine::Vector3> gatePositions;
    float startLineZPosition = 0;
    float finishLineZPosition = 0;

    void Awake() override;
    void Start() override;
    void Fields(engine::FieldVisitor& visitor) override;

    // Obstacles a segment of `length` gets at most: length / spacing, at least 2.
    static int MaxObstacles(float length, float spacing);
    // Coin groups per segment at an income level: level / 3, within 2..6.
    static int CoinGroupCount(int incomeLevel);

    static constexpr float kSegmentOffset = 7;  // free length after the start and each element
    static constexpr float kObstacleJitter = 5;
    static constexpr float kCoinSpread = 0.6f;  // of roadWidth
    static constexpr float kCoinHeight = 0.5f;
    static constexpr int kFirstEnemies = 20;
    static constexpr int kSecondEnemies = 40;

private:
    void PlaceGatesAndElements();
    void PlaceObstaclesAndCoins(float startZ, float finishZ, bool obstacles = true);
    engine::GameObject* PlaceGate(float z, int enemies);
};

}  // namespace game
