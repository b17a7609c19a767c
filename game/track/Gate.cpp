/*
 * Draws a gate's value from the range its kind calls for and writes it as the caption.
 */
#include "game/track/Gate.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Random.h"

namespace game {

// `multiply` must be settled before this call, because it picks both the range and the caption's
// sign.
void Gate::InitialSetting() {
    randomNumber = multiply ? engine::Random::Range(kMultiplyMin, kMultiplyEnd)
                            : engine::Random::Range(kAddMin, kAddEnd);
    if (engine::TextMesh* label = gateText.Get()) label->text = Caption();
}

std::string Gate::Caption() const {
    return (multiply ? "X" : "+") + std::to_string(randomNumber);
}

void Gate::Fields(engine::FieldVisitor& visitor) {
    visitor.Field("gateText", gateText);
    visitor.Field("randomNumber", randomNumber);
    visitor.Field("multiply", multiply);
}

STAMPEDE_REGISTER_COMPONENT(Gate)

}  // namespace game
