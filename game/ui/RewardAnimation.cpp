/*
 * Plays a pile of reward pictures that pop up, burst outwards, fly to a counter and shrink away,
 * after which each returns to its starting place for the next play. Start has to record those
 * places first, because CountRewards refuses a pile with more pictures than places. Coins,
 * jewelries and lightnings share this one path and differ in pile, destination and scale.
 */
#include "game/ui/RewardAnimation.h"

#include <memory>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/UiTweens.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::RewardAnimation)

void RewardAnimation::Fields(engine::FieldVisitor& v) {
    v.Field("pileOfCoins", pileOfCoins);
    v.Field("pileOfJewelries", pileOfJewelries);
    v.Field("pileOfLightnings", pileOfLightnings);
    v.Field("gold", gold);
    v.Field("coinsAmount", coinsAmount);
    v.Field("jewelriesAmount", jewelriesAmount);
    v.Field("lightningsAmount", lightningsAmount);
    v.Field("destinationCoins", destinationCoins);
    v.Field("destinationJewelries", destinationJewelries);
    v.Field("destinationLightnings", destinationLightnings);
    // The starting places are visited too, but Start overwrites them for every pile that is set.
    v.Field("initialPosCoins", initialPosCoins);
    v.Field("initialPosJewelries", initialPosJewelries);
    v.Field("initialPosLightnings", initialPosLightnings);
    v.Field("initialRotationCoins", initialRotationCoins);
    v.Field("initialRotationJewelries", initialRotationJewelries);
    v.Field("initialRotationLightnings", initialRotationLightnings);
}

void RewardAnimation::Start() {
    InitializeArrays(pileOfCoins.Get(), initialPosCoins, initialRotationCoins, coinsAmount);
    InitializeArrays(pileOfJewelries.Get(), initialPosJewelries, initialRotationJewelries,
                     jewelriesAmount);
    InitializeArrays(pileOfLightnings.Get(), initialPosLightnings, initialRotationLightnings,
                     lightningsAmount);
}

// An amount of 0 is replaced by the number of children, while any other value is kept. The lists
// hold the larger of the two: an amount of 8 with 10 children gives 10 entries, an amount of 12
// gives 12.
void RewardAnimation::InitializeArrays(engine::GameObject* pile,
                                       std::vector<engine::Vector2>& initialPos,
                                       std::vector<engine::Quaternion>& initialRotation,
                                       int& amount) {
    if (!pile) return;
    const auto& children = pile->GetTransform().Children();
    const int count = static_cast<int>(children.size());
    if (amount == 0) amount = count;
    // Every picture needs its own entry, whatever amount the scene gives.
    const size_t n = static_cast<size_t>(std::max(amount, count));
    // A child without a RectTransform keeps this zero position.
    initialPos.assign(n, engine::Vector2(0, 0));
    initialRotation.assign(n, engine::Quaternion(1, 0, 0, 0));
    for (size_t k = 0; k < children.size(); ++k) {
        if (auto* rt = children[k]->GetGameObject().GetComponent<engine::RectTransform>())
            initialPos[k] = rt->anchoredPosition;
        initialRotation[k] = children[k]->Rotation();
    }
}

void RewardAnimation::CountCoins() {
    CountRewards(pileOfCoins.Get(), initialPosCoins, initialRotationCoins, destinationCoins.Get(),
                 0.6f);
}

void RewardAnimation::CountJewelries() {
    CountRewards(pileOfJewelries.Get(), initialPosJewelries, initialRotationJewelries,
                 destinationJewelries.Get(), 0.6f);
}

void RewardAnimation::CountLightnings() {
    CountRewards(pileOfLightnings.Get(), initialPosLightnings, initialRotationLightnings,
                 destinationLightnings.Get(), 1.0f);
}

// Times for a picture with delay d: pop and burst from 0 to 0.3 s, turn upright from d to d + 0.5,
// flight from d + 0.4 to d + 0.8, shrink from d + 1.3 to d + 1.6. It therefore rests at the
// counter for half a second.
void RewardAnimation::CountRewards(engine::GameObject* pile,
                                   const std::vector<engine::Vector2>& initialPos,
                                   const std::vector<engine::Quaternion>& initialRotation,
                                   engine::RectTransform* destination, float scale) {
    if (!pile || !destination) return;
    const auto& children = pile->GetTransform().Children();
    if (initialPos.size() < children.size() || initialRotation.size() < children.size()) {
        engine::Log::Error("RewardAnimation: pile '" + pile->Name() +
                           "' has more pictures than starting places; not played");
        return;
    }
    // The pictures end strictly in child order, so the n-th ending belongs to child n.
    auto resetCount = std::make_shared<size_t>(0);
    // The callbacks run long after this call returns, so they hold pointers to the lists. The
    // callers pass member vectors, which must outlive the tweens.
    const auto* pos = &initialPos;
    const auto* rot = &initialRotation;
    const engine::Vector2 target = destination->PivotPosition();
    float d = 0;
    for (engine::Transform* child : children) {
        auto* rt = child->GetGameObject().GetComponent<engine::RectTransform>();
        if (!rt) continue;
        // y drawn first, as x86-64 builds always did: argument order is the
        // compiler's choice, and a seeded run must look the same on ARM.
        const float burstY = engine::Random::Range(-kBurst, kBurst);
        const float burstX = engine::Random::Range(-kBurst, kBurst);
        const engine::Vector2 offset(burstX, burstY);
        // Read before any tween moves the picture. If it is anchored at (10, 0) with its pivot at
        // (100, 50), a target of (400, 250) gives an arrival at (310, 200).
        const engine::Vector2 start = rt->anchoredPosition;
        // Same move in the child's own frame as from its pivot to the target's.
        const engine::Vector2 arrive = start + (target - rt->PivotPosition());
        engine::tween::LocalScale(*child, scale, 0.3f).SetEase(engine::Ease::OutBack);
        engine::tween::AnchorPos(*rt, start + offset, 0.3f).SetEase(engine::Ease::OutBack);
        // The burst is over at 0.3 s and this starts at 0.4 s at the earliest, so the two never
        // pull at the same position together. The arrival is worked out from the start, so the
        // random burst does not shift the landing.
        engine::tween::AnchorPos(*rt, arrive, 0.4f)
            .SetDelay(d + 0.4f)
            .SetEase(engine::Ease::OutQuad);
        engine::tween::Rotate(*child, {0, 0, 0}, 0.5f).SetDelay(d).SetEase(engine::Ease::Flash);
        engine::Transform* parent = &pile->GetTransform();
        // The picture is put back at scale 0, so its jump from the counter to the pile is not
        // seen.
        engine::tween::LocalScale(*child, 0.0f, 0.3f)
            .SetDelay(d + 1.3f)
            .SetEase(engine::Ease::OutBack)
            .OnComplete([parent, resetCount, pos, rot] {
                const size_t k = (*resetCount)++;
                // The pile may have lost children since the tweens began, and the index must not
                // run past those left.
                if (k >= parent->ChildCount()) return;
                engine::Transform* c = parent->GetChild(k);
                if (auto* r = c->GetGameObject().GetComponent<engine::RectTransform>())
                    r->anchoredPosition = (*pos)[k];
                c->SetRotation((*rot)[k]);
            });
        // Ten passes of 0.1 s are five swells out and back, from 1.2 s to 2.2 s. The even count
        // ends on a return pass and not at 1.1.
        if (engine::Text* label = gold.Get())
            engine::tween::LocalScale(label->GetTransform(), 1.1f, 0.1f)
                .SetLoops(10, engine::LoopType::Yoyo)
                .SetEase(engine::Ease::InOutSine)
                .SetDelay(1.2f);
        // Only the delayed steps are staggered; the opening pop and burst start together for the
        // whole pile.
        d += kStagger;
    }
}

}  // namespace game
