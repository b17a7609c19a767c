#pragma once
// A model's life without animation data: an idle breathing loop (a slow
// squash of width and height) and a running loop (a hop with a squash), each
// a yoyo timeline. Killing a loop puts the model back as it was created.
#include "engine/core/Math.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/tween/Sequence.h"

namespace game {

class ChibiTweener : public engine::Component {
public:
    STAMPEDE_COMPONENT(ChibiTweener)

    float IdleScaleY = 1;    // local y scale at the deep point of the idle loop
    float IdleScaleX = 1;    // local x scale at the deep point of the idle loop
    float IdleDuration = 1;  // seconds per idle step
    engine::Sequence idleSequence;
    float squashScale = 1;           // local y scale at the top of a hop
    float animationDuration = 0.2f;  // seconds per running step
    float bounceHeight = 0;
    engine::Vector3 originalScale{1, 1, 1};
    engine::Sequence runningSequence;
    engine::Vector3 originalPos{0, 0, 0};  // world position at creation, restored as local

    void Awake() override;
    void Start() override;
    void Fields(engine::FieldVisitor& visitor) override;

    void StartIdleAnimation();
    void StartRunningAnimation();
    void StopAllTween();

private:
    void Idle();
    void Running();
};

}  // namespace game
