#pragma once
// Ring-by-ring hexagonal layout: a centre point, then rings of 6, 12, 18...
// points walked counter-clockwise. Only rings that fit completely are used, so
// the layout holds the largest hexagonal number (1, 7, 19, 37...) not above
// _unitCount.
#include <array>
#include <vector>

#include "engine/data/ComponentRegistry.h"
#include "game/formations/FormationBase.h"

namespace game {

class HexagonFormation : public FormationBase {
public:
    STAMPEDE_COMPONENT(HexagonFormation)

    int _unitCount = 20;           // units the formation is asked to hold
    float _hexagonSpacing = 1.0f;  // distance between neighbouring points

    // The ring walk's directions, in walking order.
    static constexpr std::array<engine::Vector3, 6> kDirections = {
        engine::Vector3(1, 0, 0),
        engine::Vector3(0.5f, 0, 0.8660254f),
        engine::Vector3(-0.5f, 0, 0.8660254f),
        engine::Vector3(-1, 0, 0),
        engine::Vector3(-0.5f, 0, -0.8660254f),
        engine::Vector3(0.5f, 0, -0.8660254f)};

    // Builds the ring list when the first point is read; here Spread scales only
    // the jitter, never the spacing.
    PointSequence EvaluatePoints() const override;

    void Fields(engine::FieldVisitor& visitor) override;

    // The helpers below are public so tests can reach them; game code uses
    // EvaluatePoints only.

    // Points that `rings` complete rings hold: 3 L (L - 1) + 1, 0 for no rings.
    static int64_t Capacity(int rings);
    // Smallest ring count (at least 1) whose capacity holds unitCount.
    static int CalculateHexagonLayer(int unitCount);
    // Rings 1..layer, innermost first, stopping at the first ring that does not
    // fit completely into _unitCount.
    std::vector<engine::Vector3> GenerateHexagonFormation(int layer) const;
    // The points of one ring, at most remainingUnits of them (ring 1 is always
    // the centre).
    std::vector<engine::Vector3> GenerateLayerPositions(int layer, int remainingUnits) const;
    // The rings for unitsInLayer, then unitCount - unitsInLayer extra points in
    // a straight queue along +x from the last ring point. Empty, with an error
    // logged, when there is no ring point to queue from.
    std::vector<engine::Vector3> QueueExtraUnits(int unitCount, int unitsInLayer) const;

private:
    PointSequence::Generator Walk() const;
};

}  // namespace game
