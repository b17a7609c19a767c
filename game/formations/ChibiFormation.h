#pragma once
// Keeps a set of units standing on the points of a formation layout: one
// SetFormation call creates units for points that have none, removes units
// that have no point (newest first, so the rest keep their points), and walks
// every unit a bounded step towards its point. Nothing calls it by itself; an
// owner that wants units to follow drives it once per frame.
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/data/ComponentRegistry.h"
#include "game/formations/FormationBase.h"

namespace game {

class ChibiFormation : public engine::Component {
public:
    STAMPEDE_COMPONENT(ChibiFormation)

    engine::Ref<FormationBase> _formation;         // scene, else this object's own layout
    engine::Ref<engine::GameObject> _chibiPrefab;  // one unit
    float _unitSpeed = 2;                          // distance per second
    std::vector<engine::Ref<engine::GameObject>> _spawnedUnits;  // unit i stands on point i
    std::vector<engine::Vector3> _points;     // last update's points, relative to this object
    engine::Ref<engine::GameObject> _parent;  // new units go under it: this object

    // The layout; when none is set, this object's FormationBase is looked up
    // and kept. To choose one, write _formation (SetFormation is the update).
    FormationBase* Formation();

    // One update: match units to points, then step each towards its point.
    void SetFormation();

    void Awake() override;
    void Fields(engine::FieldVisitor& visitor) override;

private:
    // One new unit on each point (relative to this object), in order.
    void Spawn(std::span<const engine::Vector3> points);
    // Removes the newest num units.
    void Kill(int num);

    // An owner may drive this every frame: report bad set-up once, not per frame.
    bool reportedNoFormation_ = false;
    bool reportedNoPrefab_ = false;
};

}  // namespace game
