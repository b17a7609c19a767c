#pragma once
// The one line the player sees when progress could not be saved: shown while
// the save keeps refusing what the game set (the values wait in memory and
// are written again), hidden once they are in.
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"

namespace game {

class SaveNotice : public engine::Component {
public:
    STAMPEDE_COMPONENT(SaveNotice)

    engine::Ref<engine::GameObject> notice;  // holds the line's text

    void Awake() override;
    void Update() override;
    void Fields(engine::FieldVisitor& visitor) override;

    static constexpr const char* kMessage = "Progress could not be saved";
};

}  // namespace game
