/*
 * Moves road hazards by starting tweens that then run on their own. Each pattern reads the
 * obstacle's transform once, when called, so the obstacle must already stand at its placed spot.
 * Speed stretches durations, and sideways distances come from roadWidth. The two stomps share one
 * sequence and differ in the sign of the tilt, while the sweep and the circle also spin the first
 * child.
 */
#include "game/track/obstacles/Obstacle.h"

#include <array>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "game/track/RoadWidth.h"

namespace game {

using engine::Ease;
using engine::LoopType;
using engine::RotateMode;
namespace tween = engine::tween;

void Obstacle::Fields(engine::FieldVisitor& visitor) {
    visitor.Field("Width", Width);
    visitor.Field("Speed", Speed);
}

void Obstacle::MovementPattern::Static(Obstacle& obstacle) {
    engine::Transform& t = obstacle.GetTransform();
    const float shift = engine::Random::Range(-kStaticShift * roadWidth, kStaticShift * roadWidth);
    t.SetPosition(t.Position() + engine::Vector3(shift, 0, 0));
}

void Obstacle::MovementPattern::Stomping_LeftSide(Obstacle& obstacle) {
    Stomp(obstacle, kStompTilt);
}

void Obstacle::MovementPattern::Stomping_RightSide(Obstacle& obstacle) {
    Stomp(obstacle, -kStompTilt);
}

// The fall, rest, rise and wait take 0.4 + 0.5 + 0.8 + 1.0 = 2.7 s, and the pause comes on top: a
// pause of 0.3 gives a 3.0 s cycle. Each Join runs the turn alongside the move before it. y0 is
// read before anything moves, so every rise returns to the placed height.
void Obstacle::MovementPattern::Stomp(Obstacle& obstacle, float tilt) {
    engine::Transform& t = obstacle.GetTransform();
    const float y0 = t.Position().y;
    // Drawn once: every cycle of this obstacle waits the same, others wait differently.
    const float pause = engine::Random::Range(0.0f, 1.0f);
    engine::Sequence s = tween::NewSequence();
    s.AppendInterval(pause)
        .Append(tween::MoveY(t, kStompHeight, kStompFall).SetEase(Ease::OutBounce))
        .Join(tween::Rotate(t, {0, 0, 0}, kStompFall).SetEase(Ease::OutBounce))
        .AppendInterval(kStompRest)
        .Append(tween::MoveY(t, y0, kStompRise).SetEase(Ease::InQuad))
        .Join(tween::Rotate(t, {0, 0, tilt}, kStompRise).SetEase(Ease::InQuad))
        .AppendInterval(kStompWait);
    s.SetTarget(&t).SetLoops(-1, LoopType::Restart);
}

void Obstacle::MovementPattern::SpinFirstChild(Obstacle& obstacle) {
    engine::Transform& t = obstacle.GetTransform();
    // The callers start their own move first, so an obstacle without a child still travels and
    // only the spin is left out.
    if (t.ChildCount() == 0) {
        engine::Log::Error("Obstacle '" + obstacle.GetGameObject().Name() +
                           "' has no blade child to spin");
        return;
    }
    engine::Transform& blade = *t.GetChild(0);
    const engine::Vector3 e = blade.LocalEulerAngles();
    // FullAngle makes 360 a whole turn instead of the same angle as 0, and Incremental adds each
    // turn to the last. With Speed 2 a turn takes 1 s.
    tween::LocalRotate(blade, {e.x, 0, 360}, obstacle.Speed * kSpinFactor, RotateMode::FullAngle)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Incremental);
}

void Obstacle::MovementPattern::MoveHorizontal(Obstacle& obstacle) {
    engine::Transform& t = obstacle.GetTransform();
    // With Speed 2 each way takes 2.4 s, so the obstacle is back at its placed x after 4.8 s.
    tween::MoveX(t, roadWidth, obstacle.Speed * kSweepFactor)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Yoyo);
    SpinFirstChild(obstacle);
}

void Obstacle::MovementPattern::MoveAround(Obstacle& obstacle) {
    engine::Transform& t = obstacle.GetTransform();
    // The path runs in the parent's frame, so the circle is built there too:
    // it then stays centred on the placed spot even when the road has moved.
    const engine::Vector3 p = t.LocalPosition();
    constexpr float kDegToRad = 0.017453292f;
    std::array<engine::Vector3, kLapPoints> points;
    points[0] = {p.x + roadWidth, p.y, p.z};
    for (int i = 1; i < kLapPoints; ++i) {
        // Points stand 10 degrees apart: i = 9 is 90 degrees, which puts the point at p.x and p.z
        // + roadWidth.
        const float a = 10.0f * static_cast<float>(i) * kDegToRad;
        points[i] = {p.x + roadWidth * std::cos(a), p.y, p.z + roadWidth * std::sin(a)};
    }
    // Start on the circle itself, or the path would first lead out from the centre.
    t.SetLocalPosition(points[0]);
    tween::LocalPath(t, points, obstacle.Speed * kLapFactor)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Restart);
    SpinFirstChild(obstacle);
}

}  // namespace game
