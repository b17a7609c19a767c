#pragma once
// The first launch points a new player at the start control: the tutorial
// pointer leaves only that control pressable until it is used once, which
// the save remembers.
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "game/core/KeyStore.h"
#include "game/ui/attentionToTarget.h"

namespace game {

class StartTutorial : public engine::Component {
public:
    STAMPEDE_COMPONENT(StartTutorial)

    engine::Ref<attentionToTarget> pointer;
    engine::Ref<engine::Button> startButton;

    void Start() override;
    void Fields(engine::FieldVisitor& visitor) override;

    static constexpr const char* kDoneKey = KeyStore::StartTutorialDoneKey;
};

}  // namespace game
