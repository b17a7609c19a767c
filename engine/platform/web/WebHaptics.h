#pragma once
#include "engine/platform/Haptics.h"

namespace engine {

// The browser's vibrate call; browsers without it (desktop ones) do nothing.
class WebHaptics : public HapticsBackend {
public:
    void Pulse(HapticPulse pulse) override;
};

}  // namespace engine
