#include "game/formations/FormationBase.h"

engine::Vector3 FormationBase::GetNoise(const engine::Vector3& pos) const {
    const float n = engine::math::PerlinNoise(pos.x * _noise, pos.z * _noise);
    return {n, 0, n};
}
