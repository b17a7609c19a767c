/*
 * Holds the timing of particle bursts and the camera mathematics behind the drawable components. A
 * camera's matrices are worked out afresh on each call from its transform and fields, with
 * VerticalFieldOfView feeding ProjectionMatrix and both matrices feeding WorldToScreenPoint.
 * Particle state is just a start time, a flag and a play counter.
 */
#include "engine/render/Renderers.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

std::shared_ptr<Material> RenderSettings::skybox;
float RenderSettings::groundHeight = 0.0f;

void ParticleSystem::Play() {
    playing_ = true;
    startedAt_ = Runtime::Exists() ? Time::UnscaledNow() : 0;
    ++playCount_;
}

// Stop does not reset the start time, so the age keeps growing after it.
float ParticleSystem::Age() const {
    if (startedAt_ < 0) return -1;
    return static_cast<float>(Time::UnscaledNow() - startedAt_);
}

bool ParticleSystem::IsPlaying() const {
    return playing_ && Age() >= 0 && Age() < duration;
}

Matrix4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    Vector3 eye = t.Position();
    return glm::lookAtLH(eye, eye + t.Forward(), t.Up());
}

float Camera::VerticalFieldOfView(float aspect) const {
    if (!(aspect > 0) || !(fitWidthBelowAspect > 0) || aspect >= fitWidthBelowAspect)
        return fieldOfView;
    // Same horizontal half-angle as at the fitting aspect.
    float halfH = std::atan(std::tan(fieldOfView * 0.5f * math::kDeg2Rad) * fitWidthBelowAspect);
    // With a field of view of 60, a fitting aspect of 1 and an aspect of 0.5, the result is about
    // 98 degrees.
    float v = 2.0f * std::atan(std::tan(halfH) / aspect) * math::kRad2Deg;
    return std::min(v, 150.0f);
}

Matrix4 Camera::ProjectionMatrix(float aspect) const {
    const float v = VerticalFieldOfView(aspect);
    // The exact comparison works because VerticalFieldOfView returns the field itself when nothing
    // widens.
    if (v == fieldOfView || extraHeightAbove == 0.5f || !(aspect > 0))
        return glm::perspectiveLH_NO(v * math::kDeg2Rad, aspect, nearClip, farClip);
    // An off-centre frustum: the gained height goes above and below as asked.
    const float base = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    const float half = std::tan(v * 0.5f * math::kDeg2Rad);
    const float gained = 2 * (half - base);
    const float above = math::Clamp01(extraHeightAbove);
    const float top = base + gained * above, bottom = -(base + gained * (1 - above));
    // The symmetric frustum of that height, its image moved up or down in clip space.
    Matrix4 p = glm::perspectiveLH_NO(v * math::kDeg2Rad, aspect, nearClip, farClip);
    // This term is multiplied by depth and later divided by it, so the shift is the same at every
    // distance. In the example above with extraHeightAbove 1, top is 1.73, bottom -0.58 and the
    // term -0.5.
    p[2][1] = -(top + bottom) / (top - bottom);
    return p;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    Vector4 clip = ProjectionMatrix(w / h) * ViewMatrix() * Vector4(world, 1.0f);
    // Depth is negative behind the camera; x and y are a real screen position only when it is
    // positive.
    float depth = glm::dot(world - GetTransform().Position(), GetTransform().Forward());
    if (clip.w == 0) return {0, 0, depth};
    Vector3 ndc = Vector3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h, depth};
}

Camera* Camera::Main() {
    // The earliest made of the live cameras, so the choice does not flicker.
    Camera* best = nullptr;
    // List order changes when a camera is removed, so Sequence decides instead; with no enabled
    // camera the result is null.
    for (Camera* c : RenderList<Camera>::Items())
        if (!best || c->Sequence() < best->Sequence()) best = c;
    return best;
}

}  // namespace engine
