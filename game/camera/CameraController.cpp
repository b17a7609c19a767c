/*
 * Moves the camera in two ways: tweens carry it to the finish view, and one shared routine slides
 * it between the starting position and the close view. Awake has to run before a ZoomOut, because
 * the way back ends at the position it records.
 */
#include "game/camera/CameraController.h"

#include <glm/geometric.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/TransformTweens.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::CameraController)

void CameraController::Fields(engine::FieldVisitor& v) {
    v.Field("FinishView", FinishView);
    v.Field("MaxZoomIn", MaxZoomIn);
    v.Field("ZoomSpeed", ZoomSpeed);
}

void CameraController::Awake() {
    InitPos = GetTransform().Position();
}

void CameraController::SetFinishView() {
    engine::Transform& t = GetTransform();
    engine::tween::Move(t, FinishView, kFinishViewDuration).SetEase(engine::Ease::InOutQuad);
    engine::tween::Rotate(t, {6, 0, 0}, kFinishViewDuration).SetEase(engine::Ease::InOutQuad);
}

void CameraController::ZoomIn(std::function<void()> OnComplete) {
    if (ZoomInCoroutine) return;
    // The opposite zoom has to stop first, or two routines would write the position in the same
    // frames.
    if (ZoomOutCoroutine) {
        StopRoutine(ZoomOutCoroutine);
        ZoomOutCoroutine = {};
    }
    // The routine's first step runs now; a zoom that ends at once leaves the handle empty.
    ZoomInCoroutine = StartRoutine(Zoom(MaxZoomIn, std::move(OnComplete)));
}

void CameraController::ZoomOut(std::function<void()> OnComplete) {
    if (ZoomOutCoroutine) return;
    if (ZoomInCoroutine) {
        StopRoutine(ZoomInCoroutine);
        ZoomInCoroutine = {};
    }
    ZoomOutCoroutine = StartRoutine(Zoom(InitPos, std::move(OnComplete)));
}

// Interpolates from wherever the camera stands, so a reversed zoom starts without a jump. With
// ZoomSpeed 2 progress reaches 1 after half a second; the loop ends sooner once within
// kSnapDistance.
engine::Routine CameraController::Zoom(engine::Vector3 target, std::function<void()> onComplete) {
    engine::Transform& t = GetTransform();
    const engine::Vector3 start = t.LocalPosition();
    float progress = 0;
    while (glm::distance(t.LocalPosition(), target) > kSnapDistance) {
        progress += engine::Time::DeltaTime() * ZoomSpeed;
        t.SetLocalPosition(start + (target - start) * engine::math::Clamp01(progress));
        co_await engine::NextFrame();
    }
    t.SetLocalPosition(target);
    // Both handles are cleared before the callback, so it may start another zoom.
    ZoomInCoroutine = {};
    ZoomOutCoroutine = {};
    if (onComplete) onComplete();
}

}  // namespace game
