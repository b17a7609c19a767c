#include "game/formations/ChibiBoxFormation.h"

#include <cmath>
#include <cstdint>

#include "engine/core/FieldVisitor.h"

namespace game {

PointSequence ChibiBoxFormation::EvaluatePoints() const {
    return PointSequence(Id(), [this] { return Walk(); });
}

void ChibiBoxFormation::Fields(engine::FieldVisitor& visitor) {
    FormationBase::Fields(visitor);
    visitor.Field("_unitCount", _unitCount);
    visitor.Field("_hollow", _hollow);
    visitor.Field("_nthOffset", _nthOffset);
}

PointSequence::Generator ChibiBoxFormation::Walk() const {
    const int count = _unitCount;
    // sqrt of a negative and 0 / 0 would turn into undefined int conversions.
    if (count <= 0) co_return;
    const int rows = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    const int columns =
        static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(rows)));
    const engine::Vector3 middle(columns * 0.5f, 0, rows * 0.5f);

    for (int x = 0; x < columns; ++x) {
        // The count is read live; 64-bit so a huge box cannot overflow the index.
        for (int z = 0; z < rows && x + int64_t{z} * columns < _unitCount; ++z) {
            // The border uses the full grid even where the last row is short.
            const bool border = z == 0 || z == rows - 1 || x == 0 || x == columns - 1;
            if (_hollow && !border) continue;
            const float shift = (z % 2 == 1) ? _nthOffset : 0.0f;
            const engine::Vector3 raw =
                engine::Vector3(static_cast<float>(x) + shift, 0, static_cast<float>(z)) - middle;
            co_yield (raw + GetNoise(raw)) * Spread;
        }
    }
}

}  // namespace game

STAMPEDE_REGISTER_COMPONENT(game::ChibiBoxFormation)
