#pragma once
// A group of coins on the road: on its first frame it makes more coins the
// higher the income level, lays them out in a sunflower spiral and bobs.
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"

namespace game {

class CoinManager : public engine::Component {
public:
    STAMPEDE_COMPONENT(CoinManager)

    engine::Ref<engine::GameObject> coinPrefab;
    float DistanceFactor = 0;  // radial spacing of the spiral
    float Radius = 0;          // angle step of the spiral, radians per coin

    void Start() override;
    void Fields(engine::FieldVisitor& visitor) override;

    // Coins a group holds at an income level: 3u to 4u, capped at 50, at least
    // 3. Where that range is empty (level 0, level 17 and up) the smaller bound
    // is taken, raised to 3: level 0 gives 3 coins, levels 17 and up give 51.
    static int DrawCoinCount(int incomeLevel);

    static constexpr int kMinCoins = 3;
    static constexpr int kMaxCoins = 50;
    static constexpr float kBobHeight = 0.1f;
    static constexpr float kBobDuration = 1.0f;

private:
    void CreateCoin();
    void FormatCoin();
    void Tween();
};

}  // namespace game
