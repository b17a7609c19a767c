#pragma once
// One crowd unit's own reactions, by the tag of what its trigger volume
// touches: it dies on obstacles, trades itself for one enemy, hops on jump
// pads, knocks finish walls down in a shared count of hits, and leaps off the
// ramp. No per-frame work: a unit costs nothing until it touches something.
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/tween/Tween.h"

namespace game {

class Chibi : public engine::Component {
public:
    STAMPEDE_COMPONENT(Chibi)

    // Finish-wall hits since the last wall fell. Process-wide on purpose: a scene
    // reload keeps it, so hits left over from one stage count towards the next.
    static inline int finishWallHitCount = 0;

    void OnTriggerEnter(engine::Component& other) override;

    // Off the count, then gone at the end of the frame.
    void killChibi();
    // In the air after a jump pad, until it lands or dies.
    bool IsJumping() const { return jumping_; }

    static constexpr int kHitsPerWall = 6;
    static constexpr float kSuperJumpSpeed = 11.0f;

private:
    void HitEnemy(engine::GameObject& enemy);
    void JumpPad();
    void HitFinishWall(engine::GameObject& wall);
    void SuperJump();

    bool jumping_ = false;
    engine::Tween jump_;
};

}  // namespace game
