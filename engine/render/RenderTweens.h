/*
 * Builds tweens that change a drawable's own colour or alpha through getter and setter lambdas.
 * The lambdas hold a raw pointer, so the drawable must still exist whenever a tween reads or
 * writes it.
 */
#pragma once
// Tween forms for drawables: the object's own material colour and its alpha.
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"

namespace engine::tween {

inline Tween Fade(MeshRenderer& r, float alpha, float duration) {
    MeshRenderer* p = &r;
    return To<float>([p] { return p->color.a; }, [p](float a) { p->color.a = a; }, alpha, duration)
        .SetTarget(&r);
}
inline Tween ColorTo(MeshRenderer& r, const Color& c, float duration) {
    MeshRenderer* p = &r;
    // All four channels are animated, so this also moves the alpha that Fade() changes.
    return To<Color>([p] { return p->color; }, [p](Color v) { p->color = v; }, c, duration)
        .SetTarget(&r);
}
inline Tween Fade(SpriteRenderer& r, float alpha, float duration) {
    SpriteRenderer* p = &r;
    return To<float>([p] { return p->color.a; }, [p](float a) { p->color.a = a; }, alpha, duration)
        .SetTarget(&r);
}

}  // namespace engine::tween
