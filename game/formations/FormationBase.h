#pragma once
// Base of the formation layouts: an ordered run of points, one per unit,
// relative to a group's centre in the ground plane (x sideways, z along the
// track, y up). Layouts are pure functions of their settings; nothing is kept
// between traversals.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/formations/PointSequence.h"

namespace game {

class FormationBase : public engine::Component {
public:
    // Scene settings (names as the scene files write them).
    float _noise = 0;     // jitter sampling frequency; 0 gives every point the same offset
    float Spread = 1.0f;  // scale; each layout decides what it scales

    // Lazy and restartable; see PointSequence.
    virtual PointSequence EvaluatePoints() const = 0;

    // The jitter at pos: (n, 0, n) with n 2D Perlin noise at (x, z) times _noise.
    engine::Vector3 GetNoise(const engine::Vector3& pos) const;

    void Fields(engine::FieldVisitor& visitor) override;

protected:
    FormationBase() = default;
};

}  // namespace game
