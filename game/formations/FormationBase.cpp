/*
 * Samples the ground-plane jitter that layouts add to their points, and exposes the two shared
 * settings under their scene names.
 */
#include "game/formations/FormationBase.h"

#include "engine/core/FieldVisitor.h"

namespace game {

engine::Vector3 FormationBase::GetNoise(const engine::Vector3& pos) const {
    const float n = engine::math::PerlinNoise(pos.x * _noise, pos.z * _noise);
    return {n, 0, n};
}

void FormationBase::Fields(engine::FieldVisitor& visitor) {
    visitor.Field("_noise", _noise);
    visitor.Field("Spread", Spread);
}

}  // namespace game
