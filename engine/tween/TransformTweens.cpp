/*
 * Builds tweens that read and write one property of a Transform through small getter and setter
 * lambdas. Each function picks the property and its space, world or local, passes the pair to the
 * process-wide manager and sets the transform as the target. The lambdas hold a raw pointer, so
 * that target matters for lifetime: it ties the tween to the transform, which must not be gone
 * when a setter runs.
 */
#include "engine/tween/TransformTweens.h"

namespace engine::tween {

namespace {

// Getter/setter pairs capture only the pointer: 16 bytes of inline storage.
auto WorldPosition(Transform* t) {
    // Returned as a pair so that the move, jump and path tweens can share the same accessors and
    // unpack them with a structured binding.
    return std::pair([t] { return t->Position(); }, [t](const Vector3& v) { t->SetPosition(v); });
}
auto LocalPosition(Transform* t) {
    return std::pair([t] { return t->LocalPosition(); },
                     [t](const Vector3& v) { t->SetLocalPosition(v); });
}

// The setter reads the position afresh on each update and replaces one component. With MoveX and
// MoveY running together, X writes (3, 0, 0), then Y reads that and writes (3, 5, 0), so neither
// undoes the other. A position captured once at the start would break this.
template <int Axis>
Tween WorldAxis(Transform& t, float value, float duration) {
    Transform* p = &t;
    return Manager()
        .To<float>([p] { return p->Position()[Axis]; },
                   [p](float v) {
                       Vector3 pos = p->Position();
                       pos[Axis] = v;
                       p->SetPosition(pos);
                   },
                   value, duration)
        .SetTarget(&t);
}

// Same read, replace and write as WorldAxis, but in the parent's frame, so the tweened value is
// unaffected by the parent's own motion.
template <int Axis>
Tween LocalAxis(Transform& t, float value, float duration) {
    Transform* p = &t;
    return Manager()
        .To<float>([p] { return p->LocalPosition()[Axis]; },
                   [p](float v) {
                       Vector3 pos = p->LocalPosition();
                       pos[Axis] = v;
                       p->SetLocalPosition(pos);
                   },
                   value, duration)
        .SetTarget(&t);
}

// Rereads the scale on each update for the same reason as the position helpers: tweens on other
// axes may have changed it in between.
template <int Axis>
Tween ScaleAxis(Transform& t, float value, float duration) {
    Transform* p = &t;
    return Manager()
        .To<float>([p] { return p->LocalScale()[Axis]; },
                   [p](float v) {
                       Vector3 s = p->LocalScale();
                       s[Axis] = v;
                       p->SetLocalScale(s);
                   },
                   value, duration)
        .SetTarget(&t);
}

}  // namespace

// Writes all three components on each update, so it competes with a MoveX, MoveY or MoveZ running
// on the same transform.
Tween Move(Transform& t, const Vector3& world, float duration) {
    auto [get, set] = WorldPosition(&t);
    return Manager().To<Vector3>(get, set, world, duration).SetTarget(&t);
}
Tween MoveX(Transform& t, float x, float duration) {
    return WorldAxis<0>(t, x, duration);
}
Tween MoveY(Transform& t, float y, float duration) {
    return WorldAxis<1>(t, y, duration);
}
Tween MoveZ(Transform& t, float z, float duration) {
    return WorldAxis<2>(t, z, duration);
}

Tween LocalMove(Transform& t, const Vector3& local, float duration) {
    auto [get, set] = LocalPosition(&t);
    return Manager().To<Vector3>(get, set, local, duration).SetTarget(&t);
}
Tween LocalMoveX(Transform& t, float x, float duration) {
    return LocalAxis<0>(t, x, duration);
}
Tween LocalMoveY(Transform& t, float y, float duration) {
    return LocalAxis<1>(t, y, duration);
}
Tween LocalMoveZ(Transform& t, float z, float duration) {
    return LocalAxis<2>(t, z, duration);
}

Tween LocalScale(Transform& t, const Vector3& scale, float duration) {
    Transform* p = &t;
    return Manager()
        .To<Vector3>([p] { return p->LocalScale(); },
                     [p](const Vector3& v) { p->SetLocalScale(v); }, scale, duration)
        .SetTarget(&t);
}
// Goes through the vector form, so a single tween drives the whole scale.
Tween LocalScale(Transform& t, float uniform, float duration) {
    return LocalScale(t, Vector3(uniform), duration);
}
Tween LocalScaleX(Transform& t, float x, float duration) {
    return ScaleAxis<0>(t, x, duration);
}
Tween LocalScaleY(Transform& t, float y, float duration) {
    return ScaleAxis<1>(t, y, duration);
}
Tween LocalScaleZ(Transform& t, float z, float duration) {
    return ScaleAxis<2>(t, z, duration);
}

// The mode decides what is interpolated. FullAngle tweens the Euler angles themselves, so turns
// beyond 180 degrees survive. Shortest converts the target to a quaternion first, which keeps the
// final orientation but not the number of turns: (0, 0, 360) becomes the same orientation as (0,
// 0, 0).
Tween Rotate(Transform& t, const Vector3& degrees, float duration, RotateMode mode) {
    Transform* p = &t;
    if (mode == RotateMode::FullAngle) {
        return Manager()
            .EulerTo([p] { return p->EulerAngles(); },
                     [p](const Vector3& v) { p->SetEulerAngles(v); }, degrees, duration)
            .SetTarget(&t);
    }
    return Manager()
        .To<Quaternion>([p] { return p->Rotation(); },
                        [p](const Quaternion& q) { p->SetRotation(q); }, math::Euler(degrees),
                        duration)
        .SetTarget(&t);
}

// Same choice as in Rotate, with both the getter and the setter working relative to the parent.
// Keep the two in the same space, or the tween would start from a value that does not belong to
// its target.
Tween LocalRotate(Transform& t, const Vector3& degrees, float duration, RotateMode mode) {
    Transform* p = &t;
    if (mode == RotateMode::FullAngle) {
        return Manager()
            .EulerTo([p] { return p->LocalEulerAngles(); },
                     [p](const Vector3& v) { p->SetLocalEulerAngles(v); }, degrees, duration)
            .SetTarget(&t);
    }
    return Manager()
        .To<Quaternion>([p] { return p->LocalRotation(); },
                        [p](const Quaternion& q) { p->SetLocalRotation(q); }, math::Euler(degrees),
                        duration)
        .SetTarget(&t);
}

// `punch` is passed on as a vector in scale units, with no target scale, unlike in LocalScale.
Tween PunchScale(Transform& t, const Vector3& punch, float duration, int vibrato,
                 float elasticity) {
    Transform* p = &t;
    return Manager()
        .Punch([p] { return p->LocalScale(); }, [p](const Vector3& v) { p->SetLocalScale(v); },
               punch, duration, vibrato, elasticity)
        .SetTarget(&t);
}

// Works on the local position, although the name does not say so; under a rotated parent the punch
// follows the parent's axes.
Tween PunchPosition(Transform& t, const Vector3& punch, float duration, int vibrato,
                    float elasticity) {
    auto [get, set] = LocalPosition(&t);
    return Manager().Punch(get, set, punch, duration, vibrato, elasticity).SetTarget(&t);
}

// `end` is a world position; use LocalJump for a point in the parent's frame.
Tween Jump(Transform& t, const Vector3& end, float height, int jumps, float duration) {
    auto [get, set] = WorldPosition(&t);
    return Manager().Jump(get, set, end, height, jumps, duration).SetTarget(&t);
}

Tween LocalJump(Transform& t, const Vector3& end, float height, int jumps, float duration) {
    auto [get, set] = LocalPosition(&t);
    return Manager().Jump(get, set, end, height, jumps, duration).SetTarget(&t);
}

// The points are read as world positions, matching the accessors chosen here. LocalPath differs
// only in those accessors, so a change to one usually belongs in both.
Tween Path(Transform& t, std::span<const Vector3> points, float duration) {
    auto [get, set] = WorldPosition(&t);
    return Manager().Path(get, set, points, duration).SetTarget(&t);
}

Tween LocalPath(Transform& t, std::span<const Vector3> points, float duration) {
    auto [get, set] = LocalPosition(&t);
    return Manager().Path(get, set, points, duration).SetTarget(&t);
}

}  // namespace engine::tween
