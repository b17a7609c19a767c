#include "game/crowd/Chibi.h"
#include "game/feedback/Feedback.h"

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/RenderTweens.h"
#include "engine/render/Renderers.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"
#include "game/audio/SoundDirector.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"
#include "game/track/EnemyManager.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::Chibi)

namespace {

void DisableBox(engine::GameObject& go) {
    if (auto* box = go.GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
}

}  // namespace

void Chibi::OnTriggerEnter(engine::Component& other) {
    engine::GameObject& go = other.GetGameObject();
    if (go.CompareTag("Obstacle")) SoundDirector::PlayUnitLost();
    if (go.CompareTag("Obstacle"))
        killChibi();
    else if (go.CompareTag("Enemy"))
        HitEnemy(go);
    else if (go.CompareTag("JumpPad"))
        JumpPad();
    else if (go.CompareTag("FinishWall"))
        HitFinishWall(go);
    else if (go.CompareTag("SuperJump"))
        SuperJump();
}

void Chibi::killChibi() {
    engine::GameObject& self = GetGameObject();
    // A second death in the same frame would take one more unit off the count.
    if (self.DestroyPending()) return;
    DisableBox(self);
    ChibiManager* crowd = ChibiManager::Instance();
    ObservableProperty<int>& count = crowd->ChibiCount;
    count = count.Value() - 1;
    feedback::UnitLost(self.GetTransform().Position());
    engine::Destroy(&self);
    if (jumping_) {
        // It never lands: without this the crowd would wait for it for the rest of the stage.
        jumping_ = false;
        jump_.Kill();
        crowd->JumpingFinish();
    }
}

void Chibi::HitEnemy(engine::GameObject& enemy) {
    engine::Transform* group = enemy.GetTransform().Parent();
    if (!group || group->ChildCount() == 0) return;
    SoundDirector::PlayFight();
    // Neither may meet anything else: one unit for one enemy.
    DisableBox(enemy);
    DisableBox(GetGameObject());
    EnemyManager* manager = enemy.GetComponentInParent<EnemyManager>(true);
    engine::Destroy(&enemy);
    killChibi();
    if (manager) manager->enemyCount = manager->enemyCount.Value() - 1;
}

void Chibi::JumpPad() {
    // The pad is still under a unit in the air: one jump, counted once.
    if (jumping_) return;
    jumping_ = true;
    ChibiManager::Instance()->JumpingChibi += 1;
    engine::Transform& t = GetTransform();
    engine::Ref<Chibi> self(this);
    // One even arc: the flicker of the Flash ease would touch the ground three
    // times in the jump, once just as the pad's cactus passes under the unit.
    // The jump writes the world position, so the unit ignores steering until it lands.
    jump_ = engine::tween::Jump(t, t.Position(), 2.0f, 1, 1.0f)
                .SetEase(engine::Ease::Linear)
                .OnComplete([self] {
                    if (Chibi* unit = self.Get()) unit->jumping_ = false;
                    ChibiManager::Instance()->JumpingFinish();
                });
}

void Chibi::HitFinishWall(engine::GameObject& wall) {
    SoundDirector::PlayWallHit();
    ++finishWallHitCount;
    if (finishWallHitCount >= kHitsPerWall) {
        SoundDirector::PlayWallFall();
        // Off at once, so the units behind pass through the falling wall.
        DisableBox(wall);
        const int a = engine::Random::Range(5, 10);
        const float r = engine::Random::Range(-0.5f, 0.5f);
        engine::Transform& w = wall.GetTransform();
        const engine::Vector3 wallPos = w.Position();
        const engine::Vector3 delta = wallPos - GetTransform().Position();
        const float length = glm::length(delta);
        const engine::Vector3 d = length > 1e-5f ? delta / length : engine::Vector3(0, 0, 0);
        const float fa = static_cast<float>(a);
        const engine::Vector3 target =
            wallPos + engine::Vector3(r * d.x * fa, 4.0f * d.y * fa, 5.0f * d.z * fa);

        engine::Sequence fall = engine::tween::NewSequence();
        fall.Append(engine::tween::Move(w, target, 1.0f).SetEase(engine::Ease::OutQuad));
        fall.Join(engine::tween::Rotate(w, {0, 360, 360}, 1.0f, engine::RotateMode::FullAngle)
                      .SetEase(engine::Ease::OutQuad));
        if (auto* mesh = wall.GetComponent<engine::MeshRenderer>()) {
            feedback::WallFell(wallPos, mesh->color);
            fall.Join(engine::tween::Fade(*mesh, 0.0f, 1.0f).SetEase(engine::Ease::InQuad));
        }
        engine::Ref<engine::GameObject> wallRef(&wall);
        fall.SetTarget(&w).OnComplete([wallRef] {
            if (engine::GameObject* go = wallRef.Get()) engine::Destroy(go);
        });
        GameManager::Instance()->WallCount += 1;
        finishWallHitCount = 0;
    }
    killChibi();
}

void Chibi::SuperJump() {
    GameManager::Instance()->Speed = kSuperJumpSpeed;
    feedback::UnitReachedRamp();
    engine::Transform& t = GetTransform();
    const engine::Vector3 scale = t.LocalScale();
    engine::Ref<engine::Transform> self(&t);
    engine::Sequence leap = engine::tween::NewSequence();
    leap.Append(engine::tween::Jump(t, {0, -2, 13}, 5.0f, 1, 2.3f).SetEase(engine::Ease::Flash));
    leap.Join(engine::tween::LocalScale(t, scale * 2.0f, 1.0f)
                  .SetEase(engine::Ease::InOutSine)
                  .OnComplete([self] {
                      // Vanishes in the air; it stays alive and counted for the card grading.
                      if (engine::Transform* u = self.Get())
                          engine::tween::LocalScale(*u, 0.0f, 0.6f)
                              .SetDelay(0.3f)
                              .SetEase(engine::Ease::InExpo);
                  }));
    leap.SetTarget(&t).OnComplete([] { ChibiManager::Instance()->CardAnimation(); });
}

}  // namespace game
