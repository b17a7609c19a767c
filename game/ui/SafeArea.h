#pragma once
// Fits its own UI rectangle to the screen's safe area (clear of notches and
// system bars), once, when created.
#include "engine/core/Input.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"

namespace game {

class SafeArea : public engine::Component {
public:
    STAMPEDE_COMPONENT(SafeArea)

    engine::Ref<engine::RectTransform> _rectTransform;
    engine::ScreenRect _safeArea;
    engine::Vector2 _minAnchor{0, 0};
    engine::Vector2 _maxAnchor{1, 1};

    void Awake() override;
};

}  // namespace game
