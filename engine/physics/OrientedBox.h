#pragma once
// A box in world space: a centre and three half-edge vectors. Under a
// non-uniform parent scale the edges may be skewed; the overlap test handles
// any parallelepiped.
#include "engine/core/Math.h"
#include "engine/physics/Aabb.h"

namespace engine {

struct OrientedBox {
    Vector3 center{0, 0, 0};
    Vector3 halfAxes[3] = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};

    // The box `localCenter`/`localSize` of a transform whose world matrix is
    // `localToWorld`. A flat or zero-scaled side is kept as a sliver, so
    // the overlap test never loses its separating axes.
    static OrientedBox FromMatrix(const Matrix4& localToWorld, const Vector3& localCenter,
                                  const Vector3& localSize);

    Aabb Bounds() const;
    // True when the box equals its bounds, so the bounds test alone is exact.
    bool IsAxisAligned() const;
    bool IsFinite() const;
};

// Separating-axis test; touching boxes overlap. Exact on its own, though an
// axis-aligned side leaves its face axes to a bounds test it runs itself.
bool Overlaps(const OrientedBox& a, const OrientedBox& b);

}  // namespace engine
