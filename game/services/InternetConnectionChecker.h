#pragma once
// Pauses the game behind an alert while the device reports no network: every
// frame, offline shows the alert, freezes game time and clears
// GameManager::isConnected; online undoes all three. No delay, no retry count:
// the first frame with the network back resumes the game.
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"

namespace game {

class InternetConnectionChecker : public engine::Component {
public:
    STAMPEDE_COMPONENT(InternetConnectionChecker)
    // Before the session manager, so the road sees this frame's state.
    static constexpr int kExecutionOrder = -100;

    void Update() override { CheckNetConnection(); }
    void Fields(engine::FieldVisitor& visitor) override;

private:
    void CheckNetConnection();

    engine::Ref<engine::GameObject> connectionAlert;
};

}  // namespace game
