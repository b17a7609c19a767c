/*
 * Init fills the group and sets `enemyCount`, whose subscription keeps the counter label in step
 * when others lower it. AttackThem then stores the opposing units' parent and raises `Attack`, the
 * flag that lets Update slide enemies forward each frame until StopAttacking clears it.
 */
#include "game/track/EnemyManager.h"

#include <cmath>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/data/Instantiate.h"
#include "game/formations/ChibiTweener.h"
#include "game/session/GameManager.h"

namespace game {

void EnemyManager::Awake() {
    enemyCount.Subscribe(Callback::Bind<&EnemyManager::TextUpdate>(this));
}

// The same binding as in Awake has to be passed here, so that the property drops the callback to
// this object.
void EnemyManager::OnDestroy() {
    enemyCount.Unsubscribe(Callback::Bind<&EnemyManager::TextUpdate>(this));
}

void EnemyManager::Fields(engine::FieldVisitor& visitor) {
    visitor.Field("tweener", tweener);
    visitor.Field("CounterTxt", CounterTxt);
    visitor.Field("enemyPrefab", enemyPrefab);
    visitor.Field("DistanceFactor", DistanceFactor);
    visitor.Field("Radius", Radius);
}

void EnemyManager::Init(int count) {
    engine::GameObject* prefab = enemyPrefab.Get();
    if (!prefab && count > 0) {
        engine::Log::Error("EnemyManager on '" + GetGameObject().Name() +
                           "' has no enemyPrefab; the group stays empty");
        // A zero count skips the loop below, which would otherwise dereference the missing prefab.
        count = 0;
    }
    for (int i = 0; i < count; ++i) engine::Instantiate(*prefab, &GetTransform());
    // The count comes from the children, not from `count`, so enemies already under this object
    // are numbered and laid out too.
    enemyCount = static_cast<int>(GetTransform().ChildCount());
    // The label must show the count even when it did not change (an empty group).
    TextUpdate();
    FormatEnemy();
}

void EnemyManager::FormatEnemy() {
    engine::Transform& self = GetTransform();
    for (size_t i = 0; i < self.ChildCount(); ++i) {
        const float f = DistanceFactor * std::sqrt(static_cast<float>(i));
        const float a = Radius * static_cast<float>(i);
        self.GetChild(i)->SetLocalPosition({f * std::cos(a), kStandHeight, f * std::sin(a)});
    }
}

void EnemyManager::TextUpdate() {
    if (engine::TextMesh* label = CounterTxt.Get())
        label->text = std::to_string(enemyCount.Value());
}

void EnemyManager::Update() {
    if (!Attack) return;
    engine::Transform& self = GetTransform();
    if (self.ChildCount() < 2) return;
    engine::Transform* crowd = enemy.Get();
    // Both sides need at least two children for the pull; this also covers a crowd parent that is
    // gone or was passed as null.
    if (!crowd || crowd->ChildCount() < 2) return;
    const engine::Vector3 target = crowd->GetChild(0)->Position();
    // The frame time serves as the fraction of the remaining way: at 0.02 s an enemy 4 units off
    // moves 0.08. The clamp keeps a frame longer than a second from carrying it past the target.
    const float t = engine::math::Clamp01(engine::Time::DeltaTime());
    // The child count is read every round: the crowd's units may destroy enemies meanwhile.
    for (size_t i = 0; i < self.ChildCount(); ++i) {
        engine::Transform* e = self.GetChild(i);
        const engine::Vector3 p = e->Position();
        if (glm::distance(p, target) < kPullRadius) e->SetPosition(p + (target - p) * t);
    }
}

void EnemyManager::AttackThem(engine::Transform* enemyForce) {
    enemy = enemyForce;
    Attack = true;
    if (ChibiTweener* model = tweener.Get()) model->StartRunningAnimation();
}

void EnemyManager::StopAttacking() {
    Attack = false;
    GameManager::Instance()->State = false;
}

STAMPEDE_REGISTER_COMPONENT(EnemyManager)

}  // namespace game
