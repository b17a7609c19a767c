#pragma once
// One coin: every crowd unit that touches it adds one to the run's takings;
// the coin then shrinks away while rising and switches itself off.
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"

namespace game {

class Coin : public engine::Component {
public:
    STAMPEDE_COMPONENT(Coin)

    void OnTriggerEnter(engine::Component& other) override;

    static constexpr float kPickDuration = 0.5f;
    static constexpr float kRise = 2.0f;
};

}  // namespace game
