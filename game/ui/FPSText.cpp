/*
 * Turns a smoothed, unscaled frame time into the two frame rate labels, so a paused time scale
 * does not distort them.
 */
#include "game/ui/FPSText.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::FPSText)

void FPSText::Fields(engine::FieldVisitor& v) {
    v.Field("fpsText", fpsText);
    v.Field("avgFpsText", avgFpsText);
}

void FPSText::Awake() {
    if (!enabledByCommandLine) GetGameObject().SetActive(false);
}

void FPSText::Update() {
    // Moves a tenth of the way to the newest frame: from 0.020 s, a 0.030 s frame gives 0.021 s.
    deltaTime += (engine::Time::UnscaledDeltaTime() - deltaTime) * 0.1f;
    if (deltaTime <= 0) return;  // a zero-length frame has no rate
    const float rate = 1.0f / deltaTime;
    ++frameCount;
    // The average is the mean of these smoothed rates, not frames divided by elapsed time.
    fpsSum += rate;
    if (engine::Text* t = fpsText.Get())
        t->text = "FPS: " + std::to_string(static_cast<int>(std::ceil(rate)));
    if (engine::Text* t = avgFpsText.Get())
        t->text =
            "Avg FPS: " +
            std::to_string(static_cast<int>(std::ceil(fpsSum / static_cast<float>(frameCount))));
}

}  // namespace game
