#pragma once
// Handle to one tween made by TweenManager (or the tween:: functions).
#include "engine/tween/TweenHandle.h"

namespace engine {

class Tween final : public TweenOptions<Tween> {
public:
    Tween() = default;

private:
    friend class TweenManager;
    using TweenOptions<Tween>::TweenOptions;
};

}  // namespace engine
