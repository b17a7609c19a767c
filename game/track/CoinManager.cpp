/*
 * Start builds the whole group in one pass: the income level sets a coin count, the copies become
 * children of this object, FormatCoin places them and Tween starts the bob. After that no code
 * here runs per frame; the endless tween moves the group.
 */
#include "game/track/CoinManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Instantiate.h"
#include "engine/tween/TransformTweens.h"
#include "game/session/GameManager.h"

namespace game {

void CoinManager::Fields(engine::FieldVisitor& visitor) {
    visitor.Field("coinPrefab", coinPrefab);
    visitor.Field("DistanceFactor", DistanceFactor);
    visitor.Field("Radius", Radius);
}

int CoinManager::DrawCoinCount(int incomeLevel) {
    // Wide enough that 4u cannot overflow for any saved level.
    const long long u = incomeLevel;
    const int lower = static_cast<int>(std::clamp<long long>(3 * u, kMinCoins, INT_MAX / 2));
    // Range leaves out its upper bound, hence the + 1. Level 5 gives 15 and 21, so 15 to 20 coins;
    // level 16 gives 48 and 51, so 48 to 50.
    const int upper = static_cast<int>(std::clamp<long long>(4 * u, LLONG_MIN / 8, kMaxCoins)) + 1;
    if (upper <= lower) return std::max(std::min(lower, upper), kMinCoins);
    return engine::Random::Range(lower, upper);
}

void CoinManager::Start() {
    CreateCoin();
}

void CoinManager::CreateCoin() {
    engine::GameObject* prefab = coinPrefab.Get();
    if (!prefab) {
        engine::Log::Error("CoinManager on '" + GetGameObject().Name() + "' has no coinPrefab");
        return;
    }
    const int count = DrawCoinCount(GameManager::Instance()->IncomeUpgradeCount);
    for (int i = 0; i < count; ++i) engine::Instantiate(*prefab, &GetTransform());
    FormatCoin();
    Tween();
}

void CoinManager::FormatCoin() {
    engine::Transform& self = GetTransform();
    for (size_t i = 0; i < self.ChildCount(); ++i) {
        // The square root keeps the coins evenly dense as the spiral grows: coin 0 sits in the
        // centre, coin 4 at twice DistanceFactor, coin 9 at three times.
        const float f = DistanceFactor * std::sqrt(static_cast<float>(i));
        const float a = Radius * static_cast<float>(i);
        self.GetChild(i)->SetLocalPosition({f * std::cos(a), 0, f * std::sin(a)});
    }
}

void CoinManager::Tween() {
    // The group's own transform bobs, not the coins, so the local positions set by FormatCoin stay
    // as they are.
    engine::Transform& self = GetTransform();
    engine::tween::LocalMoveY(self, self.LocalPosition().y + kBobHeight, kBobDuration)
        .SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo);
}

STAMPEDE_REGISTER_COMPONENT(CoinManager)

}  // namespace game
