#pragma once
// An enemy group in a gate element's enemy zone: the enemies are this object's
// children, standing in a sunflower spiral under a 3D counter. While fighting,
// every enemy within reach of the crowd's first unit slides towards it. The
// killing is done by the crowd units, which lower `enemyCount`.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderers.h"
#include "game/core/ObservableProperty.h"

namespace game {

class ChibiTweener;

class EnemyManager : public engine::Component {
public:
    STAMPEDE_COMPONENT(EnemyManager)

    engine::Ref<ChibiTweener> tweener;  // the group's model; runs once the fight starts
    engine::Ref<engine::TextMesh> CounterTxt;
    engine::Ref<engine::GameObject> enemyPrefab;
    float DistanceFactor = 0;  // radial spacing of the spiral
    float Radius = 0;          // angle step of the spiral, radians per enemy
    ObservableProperty<int> enemyCount{0};
    engine::Ref<engine::Transform> enemy;  // while fighting: the crowd units' parent
    bool Attack = false;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Fields(engine::FieldVisitor& visitor) override;

    // Makes `count` enemies (none for count <= 0) and lays the group out.
    void Init(int count);
    // Starts the fight against the units under `enemyForce`.
    void AttackThem(engine::Transform* enemyForce);
    // The crowd was wiped out: the fight ends and the road stops.
    void StopAttacking();

    static constexpr float kPullRadius = 4.5f;
    static constexpr float kStandHeight = 2.5f;

private:
    void FormatEnemy();
    void TextUpdate();
};

}  // namespace game
