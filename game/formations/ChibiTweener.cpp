/*
 * Runs one of two endless tween loops on the object's transform: a breathing idle or a hopping
 * run. Awake records the rest scale and position that the loops are built around, so it has to run
 * before either is built. A switch kills the other loop and clears its handle first, then restarts
 * or builds its own. Both loops drive the x or y scale, so they must not play together.
 */
#include "game/formations/ChibiTweener.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::ChibiTweener)

using engine::Ease;

void ChibiTweener::Fields(engine::FieldVisitor& v) {
    v.Field("IdleScaleY", IdleScaleY);
    v.Field("IdleScaleX", IdleScaleX);
    v.Field("IdleDuration", IdleDuration);
    v.Field("squashScale", squashScale);
    v.Field("animationDuration", animationDuration);
    v.Field("bounceHeight", bounceHeight);
}

void ChibiTweener::Awake() {
    originalPos = GetTransform().Position();
    originalScale = GetTransform().LocalScale();
}

void ChibiTweener::Start() {
    if (!idleSequence.IsActive()) Idle();
}

// Join runs a tween alongside the Append before it, so both scales reach the idle values together
// and then return together. With IdleDuration 1 one pass takes 2 seconds.
void ChibiTweener::Idle() {
    engine::Transform& t = GetTransform();
    engine::Ref<engine::Transform> self(&t);
    const engine::Vector3 scale = originalScale;
    idleSequence = engine::tween::NewSequence();
    idleSequence
        .Append(engine::tween::LocalScaleY(t, IdleScaleY, IdleDuration).SetEase(Ease::InOutQuad))
        .Join(engine::tween::LocalScaleX(t, IdleScaleX, IdleDuration).SetEase(Ease::InOutQuad))
        .Append(engine::tween::LocalScaleY(t, scale.y, IdleDuration).SetEase(Ease::InOutQuad))
        .Join(engine::tween::LocalScaleX(t, scale.x, IdleDuration).SetEase(Ease::InOutQuad));
    // The callback holds a Ref and a copy of the scale instead of this, so it does not depend on
    // the component and does nothing once the transform is gone.
    idleSequence.SetLoops(-1, engine::LoopType::Yoyo).SetTarget(&t).OnKill([self, scale] {
        if (engine::Transform* tr = self.Get()) tr->SetLocalScale(scale);
    });
}

// Rise and squash share the first step, fall and stretch the second: at animationDuration 0.2 a
// hop takes 0.4 seconds. The height is counted from originalPos, not from the current position, so
// a restart in mid-hop cannot add up.
void ChibiTweener::Running() {
    engine::Transform& t = GetTransform();
    engine::Ref<engine::Transform> self(&t);
    const engine::Vector3 scale = originalScale;
    const engine::Vector3 pos = originalPos;
    runningSequence = engine::tween::NewSequence();
    runningSequence
        .Append(
            engine::tween::LocalScaleY(t, squashScale, animationDuration).SetEase(Ease::InOutQuad))
        .Join(engine::tween::LocalMoveY(t, pos.y + bounceHeight, animationDuration)
                  .SetEase(Ease::InOutQuad))
        .Append(engine::tween::LocalMoveY(t, pos.y, animationDuration).SetEase(Ease::InOutQuad))
        .Join(engine::tween::LocalScaleY(t, scale.y, animationDuration).SetEase(Ease::InOutQuad));
    runningSequence.SetLoops(-1, engine::LoopType::Yoyo).SetTarget(&t).OnKill([self, scale, pos] {
        if (engine::Transform* tr = self.Get()) {
            tr->SetLocalScale(scale);
            tr->SetLocalPosition(pos);
        }
    });
}

void ChibiTweener::StartIdleAnimation() {
    runningSequence.Kill();
    runningSequence = {};
    if (idleSequence.IsActive())
        idleSequence.Restart();
    else
        Idle();
}

void ChibiTweener::StartRunningAnimation() {
    idleSequence.Kill();
    idleSequence = {};
    if (runningSequence.IsActive())
        runningSequence.Restart();
    else
        Running();
}

void ChibiTweener::StopAllTween() {
    runningSequence.Kill();
    runningSequence = {};
    idleSequence.Kill();
    idleSequence = {};
}

}  // namespace game
