/*
 * Awake reads where the track starts and ends, and Start then lays everything out from front to
 * back. Each gate position is drawn relative to the one before, and the stretch leading up to it
 * is filled as soon as it is known. PlaceGate also fills the element's enemy group, while
 * PlaceObstaclesAndCoins scatters copies whose own Start methods do the rest, such as making a
 * group's coins.
 */
#include "game/track/TrackManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Instantiate.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/session/GameManager.h"
#include "game/track/EnemyManager.h"
#include "game/track/RoadCreator.h"
#include "game/track/RoadWidth.h"

namespace game {

void TrackManager::Fields(engine::FieldVisitor& visitor) {
    visitor.Field("roadMeshHolder", roadMeshHolder);
    visitor.Field("obstaclePrefabs", obstaclePrefabs);
    visitor.Field("coinManager", coinManager);
    visitor.Field("roadCreator", roadCreator);
    visitor.Field("gatePrefab", gatePrefab);
    visitor.Field("finishLine", finishLine);
    visitor.Field("startLine", startLine);
    visitor.Field("spacing", spacing);
    visitor.Field("gateSpacingMin", gateSpacingMin);
    visitor.Field("gateSpacingMax", gateSpacingMax);
    visitor.Field("initialGateMinDistance", initialGateMinDistance);
    visitor.Field("initialGateMaxDistance", initialGateMaxDistance);
    visitor.Field("gateSize", gateSize);
    visitor.Field("minDistanceToFinish", minDistanceToFinish);
    visitor.Field("gatePositions", gatePositions);
    visitor.Field("startLineZPosition", startLineZPosition);
    visitor.Field("finishLineZPosition", finishLineZPosition);
}

void TrackManager::Awake() {
    if (engine::Transform* start = startLine.Get())
        startLineZPosition = start->Position().z;
    else
        engine::Log::Error("TrackManager: no startLine; the track starts at z = 0");
    if (engine::Transform* finish = finishLine.Get())
        finishLineZPosition = finish->Position().z;
    else
        engine::Log::Error("TrackManager: no finishLine; the track ends at z = 0");
}

void TrackManager::Start() {
    PlaceGatesAndElements();
}

// With spacing 5, a length of 23 gives 4; a length of 3, or a negative one, falls back to 2.
int TrackManager::MaxObstacles(float length, float spacing) {
    // A spacing of 0 or less, or a length beyond any real track, would make the
    // quotient meaningless; the cap also keeps the float-to-int step defined.
    constexpr float kCap = 10000;
    float n = spacing > 0 ? std::floor(length / spacing) : 0;
    if (!(n >= 2)) n = 2;  // also catches NaN
    return static_cast<int>(std::min(n, kCap));
}

// The division drops the remainder: levels up to 8 give 2 groups, level 10 gives 3, and level 18
// and up give 6.
int TrackManager::CoinGroupCount(int incomeLevel) {
    return std::max(std::min(incomeLevel / 3, 6), 2);
}

engine::GameObject* TrackManager::PlaceGate(float z, int enemies) {
    engine::GameObject* prefab = gatePrefab.Get();
    if (!prefab) {
        engine::Log::Error("TrackManager: no gatePrefab; no gate element is placed");
        return nullptr;
    }
    const engine::Vector3 at(0, 0, z);
    engine::GameObject* element =
        engine::Instantiate(*prefab, at, engine::Quaternion(1, 0, 0, 0), roadMeshHolder.Get());
    // The group is filled here, straight after the copy is made, since EnemyManager has no Start
    // that would do it.
    if (EnemyManager* group = element->GetComponentInChildren<EnemyManager>(true))
        group->Init(enemies);
    else
        engine::Log::Error("TrackManager: the gate element holds no EnemyManager");
    gatePositions.push_back(at);
    return element;
}

void TrackManager::PlaceGatesAndElements() {
    if (!roadMeshHolder.Get()) {
        engine::Log::Error("TrackManager: no roadMeshHolder; nothing is placed");
        return;
    }
    const float s = startLineZPosition;
    const float f = finishLineZPosition;

    const bool guide = !PlayerPrefs::GetBool(KeyStore::DragTutorialDoneKey, false);
    const float g1 = s + engine::Random::Range(initialGateMinDistance, initialGateMaxDistance);
    engine::GameObject* first = PlaceGate(g1, kFirstEnemies);
    if (guide) guidedPair = first;
    // The segment begins 7 past the start and ends half a gate element before the gate: with s = 0
    // and g1 = 25 it runs from 7 to 18. In a guided run it still gets its coins.
    PlaceObstaclesAndCoins(s + kSegmentOffset, g1 - gateSize * 0.5f, /*obstacles=*/!guide);

    // This is the largest gap that still leaves a gate element's size plus `minDistanceToFinish`
    // before the finish. With the default fields, f = 110 and g1 = 25, room is 61, so the gap is
    // drawn from 50 to 61 instead of 70 and g2 is at most 86.
    const float room = f - g1 - gateSize - minDistanceToFinish;
    const float g2 = g1 + engine::Random::Range(gateSpacingMin, std::min(gateSpacingMax, room));
    PlaceGate(g2, kSecondEnemies);
    PlaceObstaclesAndCoins(g1 + kSegmentOffset, g2 - gateSize * 0.5f);

    PlaceObstaclesAndCoins(g2 + kSegmentOffset, f - gateSize * 0.5f);
}

void TrackManager::PlaceObstaclesAndCoins(float startZ, float finishZ, bool obstacles) {
    engine::Transform* holder = roadMeshHolder.Get();
    const float length = finishZ - startZ;

    if (!obstacles) {
        // Nothing to dodge before the player has learnt to steer.
    } else if (obstaclePrefabs.empty()) {
        engine::Log::Error("TrackManager: obstaclePrefabs is empty; no obstacles are placed");
    } else {
        // The integer Range excludes its upper end, so the + 1 makes the maximum itself possible.
        const int count = engine::Random::Range(1, MaxObstacles(length, spacing) + 1);
        const int kinds = static_cast<int>(obstaclePrefabs.size());
        for (int i = 1; i <= count; ++i) {
            const float jitter = engine::Random::Range(-kObstacleJitter, kObstacleJitter);
            engine::GameObject* prefab = obstaclePrefabs[engine::Random::Range(0, kinds)].Get();
            if (!prefab) {
                engine::Log::Error("TrackManager: an obstaclePrefabs entry is empty");
                continue;
            }
            const engine::Transform& pt = prefab->GetTransform();
            // Obstacles sit at equal steps with no slot on either end, then shift by up to 5
            // either way. For length 24, startZ 7 and three obstacles the step is 6, giving 13, 19
            // and 25 before the jitter.
            const float z =
                length / static_cast<float>(count + 1) * static_cast<float>(i) + startZ + jitter;
            engine::GameObject* copy = engine::Instantiate(*prefab, holder);
            if (!copy) continue;  // refused and logged by the copy
            // Only z comes from the segment; x and y are the prefab's own, so each kind keeps its
            // authored height and side offset.
            copy->GetTransform().SetPosition({pt.LocalPosition().x, pt.LocalPosition().y, z});
        }
    }

    engine::GameObject* coins = coinManager.Get();
    if (!coins) {
        engine::Log::Error("TrackManager: no coinManager; no coin groups are placed");
        return;
    }
    // This is the number per segment, and the method runs for three segments: level 9 places 9
    // groups in all.
    const int groups = CoinGroupCount(GameManager::Instance()->IncomeUpgradeCount);
    for (int i = 0; i < groups; ++i) {
        const float z = engine::Random::Range(startZ, finishZ);
        // With a half-width of 4 the group's centre lands within 2.4 of the centre line, leaving
        // room for the spiral around it.
        const float x = engine::Random::Range(-kCoinSpread * roadWidth, kCoinSpread * roadWidth);
        engine::GameObject* copy = engine::Instantiate(*coins, holder);
        if (!copy) continue;
        copy->GetTransform().SetPosition({x, kCoinHeight, z});
    }
}

STAMPEDE_REGISTER_COMPONENT(TrackManager)

}  // namespace game
