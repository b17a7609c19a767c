#pragma once
// A reward handed out on screen: a pile of small pictures pops up, bursts
// apart, flies picture by picture to a target and shrinks away there while
// the counter next to it pulses; every picture then goes back to where it
// started, so the effect can run again. Three piles, each with its target.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace game {

class RewardAnimation : public engine::Component {
public:
    STAMPEDE_COMPONENT(RewardAnimation)

    engine::Ref<engine::GameObject> pileOfCoins;
    engine::Ref<engine::GameObject> pileOfJewelries;
    engine::Ref<engine::GameObject> pileOfLightnings;
    engine::Ref<engine::Text> gold;
    int coinsAmount = 0;  // 0: the pile's child count
    int jewelriesAmount = 0;
    int lightningsAmount = 0;
    engine::Ref<engine::RectTransform> destinationCoins;
    engine::Ref<engine::RectTransform> destinationJewelries;
    engine::Ref<engine::RectTransform> destinationLightnings;
    std::vector<engine::Vector2> initialPosCoins;
    std::vector<engine::Vector2> initialPosJewelries;
    std::vector<engine::Vector2> initialPosLightnings;
    std::vector<engine::Quaternion> initialRotationCoins;
    std::vector<engine::Quaternion> initialRotationJewelries;
    std::vector<engine::Quaternion> initialRotationLightnings;

    void Start() override;
    void Fields(engine::FieldVisitor& visitor) override;

    void CountCoins();
    void CountJewelries();
    void CountLightnings();

    void InitializeArrays(engine::GameObject* pile, std::vector<engine::Vector2>& initialPos,
                          std::vector<engine::Quaternion>& initialRotation, int& amount);
    void CountRewards(engine::GameObject* pile, const std::vector<engine::Vector2>& initialPos,
                      const std::vector<engine::Quaternion>& initialRotation,
                      engine::RectTransform* destination, float scale);

    static constexpr float kBurst = 200.0f;  // canvas units either way
    static constexpr float kStagger = 0.05f;
};

}  // namespace game
