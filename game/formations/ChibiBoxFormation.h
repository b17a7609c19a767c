#pragma once
// Rectangular layout filled column by column, optionally hollow, with every
// odd row shifted sideways. Builds no list: each point is computed when read.
#include "engine/data/ComponentRegistry.h"
#include "game/formations/FormationBase.h"

namespace game {

class ChibiBoxFormation : public FormationBase {
public:
    STAMPEDE_COMPONENT(ChibiBoxFormation)

    int _unitCount = 1;    // points to produce
    bool _hollow = false;  // border points only
    float _nthOffset = 0;  // x shift of every odd row

    int UnitCount() const { return _unitCount; }
    void SetUnitCount(int value) { _unitCount = value; }

    PointSequence EvaluatePoints() const override;

    void Fields(engine::FieldVisitor& visitor) override;

private:
    PointSequence::Generator Walk() const;
};

}  // namespace game
