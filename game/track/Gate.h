#pragma once
// One gate of a pair: it either multiplies the crowd count or adds to it. The
// crowd reads `multiply` and `randomNumber` on the first touch.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderers.h"

namespace game {

class Gate : public engine::Component {
public:
    STAMPEDE_COMPONENT(Gate)

    engine::Ref<engine::TextMesh> gateText;  // the caption
    int randomNumber = 0;
    bool multiply = false;

    // Draws the value (x1..x4 or +15..+59) and writes the caption.
    void InitialSetting();

    // "X3" or "+42".
    std::string Caption() const;

    void Fields(engine::FieldVisitor& visitor) override;

    static constexpr int kMultiplyMin = 1;  // inclusive
    static constexpr int kMultiplyEnd = 5;  // exclusive
    static constexpr int kAddMin = 15;
    static constexpr int kAddEnd = 60;
};

}  // namespace game
