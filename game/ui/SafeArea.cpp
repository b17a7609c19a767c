/*
 * Turns the safe area from pixels into anchor fractions of the screen, so the rectangle follows
 * its parent's size.
 */
#include "game/ui/SafeArea.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::SafeArea)

void SafeArea::Awake() {
    _rectTransform = GetComponent<engine::RectTransform>();
    engine::RectTransform* rt = _rectTransform.Get();
    if (!rt) {
        engine::Log::Error("SafeArea: needs a RectTransform on its own object");
        return;
    }
    const float w = static_cast<float>(engine::Screen::Width());
    const float h = static_cast<float>(engine::Screen::Height());
    // A screen without a size would divide by zero; the anchors then stay as the scene set them.
    if (w <= 0 || h <= 0) return;
    _safeArea = engine::Screen::SafeArea();
    // On a 1000 x 2000 screen, a safe area with y 100 and height 1800 gives vertical anchors 0.05
    // and 0.95.
    _minAnchor = {_safeArea.x / w, _safeArea.y / h};
    _maxAnchor = {(_safeArea.x + _safeArea.width) / w, (_safeArea.y + _safeArea.height) / h};
    rt->anchorMin = _minAnchor;
    rt->anchorMax = _maxAnchor;
}

}  // namespace game
