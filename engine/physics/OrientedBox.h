#pragma once
// A box in world space: a centre and three half-edge vectors. Under a
// non-uniform parent scale the edges may be skewed; the overlap test handles
// any parallelepiped.
#include <cmath>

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
    // The same box before any side is thickened; exact when !HasThinSide().
    static OrientedBox Transformed(const Matrix4& localToWorld, const Vector3& localCenter,
                                   const Vector3& localSize);
    // True when FromMatrix would thicken a side of this box.
    bool HasThinSide() const {
        const float a = MaxAbs(halfAxes[0]), b = MaxAbs(halfAxes[1]), c = MaxAbs(halfAxes[2]);
        const float sliver = 1e-6f * (1.0f + Max(Max(Max(0.0f, a), b), c));
        return a < sliver || b < sliver || c < sliver;
    }

    Aabb Bounds() const {
        const Vector3 r = glm::abs(halfAxes[0]) + glm::abs(halfAxes[1]) + glm::abs(halfAxes[2]);
        return {center - r, center + r};
    }
    // True when the box equals its bounds, so the bounds test alone is exact.
    bool IsAxisAligned() const {
        const Vector3* a = halfAxes;
        return a[0].y == 0 && a[0].z == 0 && a[1].x == 0 && a[1].z == 0 && a[2].x == 0 &&
               a[2].y == 0;
    }
    bool IsFinite() const {
        // v * 0 is 0 for finite v and NaN otherwise; a sum cannot overflow.
        const Vector3 z =
            center * 0.0f + halfAxes[0] * 0.0f + halfAxes[1] * 0.0f + halfAxes[2] * 0.0f;
        return z.x + z.y + z.z == 0.0f;
    }

    // Largest of a float pair and of a vector's magnitudes; NaN loses to a number.
    static float Max(float a, float b) { return a > b ? a : b; }
    static float MaxAbs(const Vector3& v) {
        return Max(std::fabs(v.x), Max(std::fabs(v.y), std::fabs(v.z)));
    }
};

// Separating-axis test; touching boxes overlap. Exact on its own, though an
// axis-aligned side leaves its face axes to a bounds test it runs itself.
bool Overlaps(const OrientedBox& a, const OrientedBox& b);

}  // namespace engine
