#pragma once
// Ready-made tweens of a Transform, on the process-wide manager. Each one
// targets the transform: destroying it kills the tween, and tween::Kill(&t),
// Pause(&t), Play(&t) reach it. Single-axis forms leave the other axes free
// for other tweens.
#include <span>

#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

namespace engine::tween {

Tween Move(Transform& t, const Vector3& world, float duration);
Tween MoveX(Transform& t, float x, float duration);
Tween MoveY(Transform& t, float y, float duration);
Tween MoveZ(Transform& t, float z, float duration);
Tween LocalMove(Transform& t, const Vector3& local, float duration);
Tween LocalMoveX(Transform& t, float x, float duration);
Tween LocalMoveY(Transform& t, float y, float duration);
Tween LocalMoveZ(Transform& t, float z, float duration);

Tween LocalScale(Transform& t, const Vector3& scale, float duration);
Tween LocalScale(Transform& t, float uniform, float duration);
Tween LocalScaleX(Transform& t, float x, float duration);
Tween LocalScaleY(Transform& t, float y, float duration);
Tween LocalScaleZ(Transform& t, float z, float duration);

// Euler angles in degrees. Shortest turns the short way; FullAngle turns by
// the angles as written, so (0, 0, 360) is a whole turn.
Tween Rotate(Transform& t, const Vector3& degrees, float duration,
             RotateMode mode = RotateMode::Shortest);
Tween LocalRotate(Transform& t, const Vector3& degrees, float duration,
                  RotateMode mode = RotateMode::Shortest);

Tween PunchScale(Transform& t, const Vector3& punch, float duration, int vibrato = 10,
                 float elasticity = 1.0f);
Tween PunchPosition(Transform& t, const Vector3& punch, float duration, int vibrato = 10,
                    float elasticity = 1.0f);

// Sets the world (or local) position along `jumps` hops of `height` to `end`.
Tween Jump(Transform& t, const Vector3& end, float height, int jumps, float duration);
Tween LocalJump(Transform& t, const Vector3& end, float height, int jumps, float duration);

// Through absolute points (world, or the parent's frame for LocalPath).
Tween Path(Transform& t, std::span<const Vector3> points, float duration);
Tween LocalPath(Transform& t, std::span<const Vector3> points, float duration);

}  // namespace engine::tween
