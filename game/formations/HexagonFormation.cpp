/*
 * Turns a unit count into jittered points on concentric hexagonal rings. The first read of a
 * traversal picks the ring count and builds the full rings into a vector; after that, points are
 * yielded one at a time with noise added. A change to the count or spacing therefore shows only in
 * the next traversal, while Spread and _noise are read again at each point.
 */
#include "game/formations/HexagonFormation.h"

#include <algorithm>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"

namespace game {

// The lambda holds a raw this, so the Id passed beside it is what lets the sequence stop once the
// component is gone.
PointSequence HexagonFormation::EvaluatePoints() const {
    return PointSequence(Id(), [this] { return Walk(); });
}

void HexagonFormation::Fields(engine::FieldVisitor& visitor) {
    FormationBase::Fields(visitor);
    visitor.Field("_unitCount", _unitCount);
    visitor.Field("_hexagonSpacing", _hexagonSpacing);
}

PointSequence::Generator HexagonFormation::Walk() const {
    const std::vector<engine::Vector3> points =
        GenerateHexagonFormation(CalculateHexagonLayer(_unitCount));
    for (const engine::Vector3& p : points) {
        const float n = GetNoise(p).x;
        co_yield engine::Vector3(p.x + n * Spread, p.y, p.z + n * Spread);
    }
}

int64_t HexagonFormation::Capacity(int rings) {
    if (rings <= 0) return 0;
    const int64_t l = rings;
    return 3 * l * (l - 1) + 1;
}

// For 20 units the capacities run 1, 7, 19, 37, so this returns 4. GenerateHexagonFormation then
// drops ring 4, because 37 is above 20, and 19 points remain.
int HexagonFormation::CalculateHexagonLayer(int unitCount) {
    int rings = 1;
    while (Capacity(rings) < unitCount) ++rings;
    return rings;
}

std::vector<engine::Vector3> HexagonFormation::GenerateHexagonFormation(int layer) const {
    std::vector<engine::Vector3> points;
    for (int i = 0; i < layer; ++i) {
        if (Capacity(i + 1) > _unitCount) break;
        // Units left after the inner rings: with 20 units, ring 3 (i = 2) gets 20 - 7 = 13 and
        // uses 12 of them.
        const auto remaining = static_cast<int>(_unitCount - Capacity(i));
        std::vector<engine::Vector3> ring = GenerateLayerPositions(i + 1, remaining);
        points.insert(points.end(), ring.begin(), ring.end());
    }
    return points;
}

std::vector<engine::Vector3> HexagonFormation::GenerateLayerPositions(int layer,
                                                                      int remainingUnits) const {
    std::vector<engine::Vector3> points;
    if (layer <= 0) return points;
    if (layer == 1) {
        points.emplace_back(0, 0, 0);
        return points;
    }
    // Ring number layer has k steps on each of its six sides, so ring 3 has k = 2 and 12 points.
    const int k = layer - 1;
    const float s = _hexagonSpacing;
    const float kf = static_cast<float>(k);
    // Start on the corner along direction 4; the walk ends back on it.
    engine::Vector3 current(kf * -0.5f * s, 0, -0.8660254f * kf * s);
    points.reserve(static_cast<size_t>(std::clamp(remainingUnits, 0, 6 * k)));
    for (const engine::Vector3& d : kDirections) {
        if (remainingUnits < 1) break;
        const int steps = std::min(remainingUnits, k);
        for (int i = 0; i < steps; ++i) {
            // Repeated addition, so the closing point matches the corner only up
            // to rounding.
            current.x += d.x * s;
            current.y += d.y * s;
            current.z += d.z * s;
            points.push_back(current);
            --remainingUnits;
        }
    }
    return points;
}

std::vector<engine::Vector3> HexagonFormation::QueueExtraUnits(int unitCount,
                                                               int unitsInLayer) const {
    std::vector<engine::Vector3> points =
        GenerateHexagonFormation(CalculateHexagonLayer(unitsInLayer));
    if (points.empty()) {
        engine::Log::Error(
            "HexagonFormation: no ring point to queue extra units from (_unitCount " +
            std::to_string(_unitCount) + ")");
        return points;
    }
    engine::Vector3 last = points.back();
    // The queue starts one spacing beyond the last ring point, and unitsInLayer is taken as the
    // number already placed.
    for (int i = unitsInLayer; i < unitCount; ++i) {
        last.x += _hexagonSpacing;
        points.push_back(last);
    }
    return points;
}

}  // namespace game

STAMPEDE_REGISTER_COMPONENT(game::HexagonFormation)
