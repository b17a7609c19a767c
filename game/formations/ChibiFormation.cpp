#include "game/formations/ChibiFormation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/Instantiate.h"

namespace game {

namespace {

// Moves from `from` towards `to` by at most maxStep; lands exactly when within
// reach. A negative step moves away, as a negative speed asks.
engine::Vector3 MoveTowards(const engine::Vector3& from, const engine::Vector3& to, float maxStep) {
    const engine::Vector3 delta = to - from;
    const float distSq = glm::dot(delta, delta);
    if (distSq == 0 || (maxStep >= 0 && distSq <= maxStep * maxStep)) return to;
    const float dist = std::sqrt(distSq);
    return from + delta / dist * maxStep;
}

}  // namespace

void ChibiFormation::Awake() {
    _parent = &GetGameObject();
}

void ChibiFormation::Fields(engine::FieldVisitor& visitor) {
    visitor.Field("_formation", _formation);
    visitor.Field("_chibiPrefab", _chibiPrefab);
    visitor.Field("_unitSpeed", _unitSpeed);
    // Listed so that a copy of a spawner keeps pointing at its own copied units.
    visitor.Field("_spawnedUnits", _spawnedUnits);
    visitor.Field("_points", _points);
}

FormationBase* ChibiFormation::Formation() {
    if (!_formation) _formation = GetComponent<FormationBase>();
    return _formation.Get();
}

void ChibiFormation::SetFormation() {
    FormationBase* formation = Formation();
    if (!formation) {
        if (!reportedNoFormation_) {
            engine::Log::Error("ChibiFormation on '" + GetGameObject().Name() +
                               "': no FormationBase set or on the object; units left as they are");
            reportedNoFormation_ = true;
        }
        return;
    }
    _points = formation->EvaluatePoints().ToVector();

    // A unit destroyed by something else would hold its point for ever and
    // break the step below; drop it so the point gets a fresh unit.
    std::erase_if(_spawnedUnits, [](const engine::Ref<engine::GameObject>& unit) {
        return !unit || unit->DestroyPending();
    });

    const size_t units = _spawnedUnits.size();
    if (units < _points.size()) {
        Spawn(std::span<const engine::Vector3>(_points).subspan(units));
    } else if (units > _points.size()) {
        Kill(static_cast<int>(units - _points.size()));
    }

    const engine::Vector3 centre = GetTransform().Position();
    const float step = _unitSpeed * engine::Time::DeltaTime();
    // Spawn may have fallen short (no template), so walk only the pairs there
    // are.
    const size_t n = std::min(_spawnedUnits.size(), _points.size());
    for (size_t i = 0; i < n; ++i) {
        engine::Transform& unit = _spawnedUnits[i]->GetTransform();
        // The point is an offset in world axes: the object's rotation and scale
        // do not turn or stretch the formation.
        unit.SetPosition(MoveTowards(unit.Position(), centre + _points[i], step));
    }
}

void ChibiFormation::Spawn(std::span<const engine::Vector3> points) {
    engine::GameObject* prefab = _chibiPrefab.Get();
    if (!prefab) {
        if (!reportedNoPrefab_ && !points.empty()) {
            engine::Log::Error("ChibiFormation on '" + GetGameObject().Name() +
                               "': no _chibiPrefab set; no units spawned");
            reportedNoPrefab_ = true;
        }
        return;
    }
    engine::GameObject* parent = _parent ? _parent.Get() : &GetGameObject();
    const engine::Vector3 centre = GetTransform().Position();
    for (const engine::Vector3& p : points) {
        engine::GameObject* unit = engine::Instantiate(
            *prefab, centre + p, engine::Quaternion(1, 0, 0, 0), &parent->GetTransform());
        if (!unit) break;  // the copy failed and logged why
        _spawnedUnits.emplace_back(unit);
    }
}

void ChibiFormation::Kill(int num) {
    for (int i = 0; i < num && !_spawnedUnits.empty(); ++i) {
        engine::GameObject* unit = _spawnedUnits.back().Get();
        _spawnedUnits.pop_back();
        engine::Destroy(unit);
    }
}

}  // namespace game

STAMPEDE_REGISTER_COMPONENT(game::ChibiFormation)
