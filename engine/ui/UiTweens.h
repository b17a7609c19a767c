/*
 * Each helper wraps one property in a getter and a setter, hands both to To with the end value and
 * duration, and returns the resulting Tween by value for the caller to adjust further.
 */
#pragma once
// Tween forms for UI: fill amount, slider value, anchored position, group and
// graphic alpha. Each targets its component, so destroying it kills the tween.
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine::tween {

inline Tween FillAmount(Image& img, float to, float duration) {
    Image* p = &img;
    // The lambdas hold a bare pointer that does not keep the image alive, so SetTarget must stay
    // in the chain.
    return To<float>([p] { return p->FillAmount(); }, [p](float v) { p->SetFillAmount(v); }, to,
                     duration)
        .SetTarget(&img);
}
inline Tween SliderValue(Slider& s, float to, float duration) {
    Slider* p = &s;
    return To<float>([p] { return p->Value(); }, [p](float v) { p->SetValue(v); }, to, duration)
        .SetTarget(&s);
}
inline Tween AnchorPos(RectTransform& rt, const Vector2& to, float duration) {
    RectTransform* p = &rt;
    // Both axes are written together, so other code moving just x meanwhile gets overwritten.
    return To<Vector2>([p] { return p->anchoredPosition; },
                       [p](Vector2 v) { p->anchoredPosition = v; }, to, duration)
        .SetTarget(&rt);
}
inline Tween Fade(CanvasGroup& g, float to, float duration) {
    CanvasGroup* p = &g;
    return To<float>([p] { return p->alpha; }, [p](float v) { p->alpha = v; }, to, duration)
        .SetTarget(&g);
}
inline Tween Fade(Graphic& g, float to, float duration) {
    Graphic* p = &g;
    // Touches only the alpha channel; a tint set on r, g or b during the fade survives.
    return To<float>([p] { return p->color.a; }, [p](float v) { p->color.a = v; }, to, duration)
        .SetTarget(&g);
}

}  // namespace engine::tween
