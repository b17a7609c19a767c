#include "engine/physics/OrientedBox.h"

#include <cmath>

namespace engine {

namespace {

// Normalised without squaring first, so huge vectors do not overflow.
Vector3 Unit(const Vector3& v) {
    Vector3 s = v / OrientedBox::MaxAbs(v);
    return s / std::sqrt(glm::dot(s, s));
}

// A unit vector at right angles to `v` (non-zero).
Vector3 AnyPerpendicular(const Vector3& v) {
    Vector3 u = Unit(v);
    Vector3 other = std::fabs(u.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    return Unit(glm::cross(u, other));
}

}  // namespace

OrientedBox OrientedBox::Transformed(const Matrix4& m, const Vector3& localCenter,
                                     const Vector3& localSize) {
    OrientedBox b;
    b.center = Vector3(m * Vector4(localCenter, 1.0f));
    for (int i = 0; i < 3; ++i) b.halfAxes[i] = Vector3(m[i]) * (localSize[i] * 0.5f);
    return b;
}

OrientedBox OrientedBox::FromMatrix(const Matrix4& m, const Vector3& localCenter,
                                    const Vector3& localSize) {
    OrientedBox b = Transformed(m, localCenter, localSize);
    const Vector3 columns[3] = {Vector3(m[0]), Vector3(m[1]), Vector3(m[2])};
    // Flat sides get a sliver of thickness in a direction that keeps the
    // three axes independent; otherwise face normals vanish and the test
    // could report overlap for boxes that lie side by side in one plane.
    float longest = 0;
    for (int i = 0; i < 3; ++i) longest = Max(longest, MaxAbs(b.halfAxes[i]));
    const float sliver = 1e-6f * (1.0f + longest);
    for (int i = 0; i < 3; ++i) {
        if (MaxAbs(b.halfAxes[i]) >= sliver) continue;
        const Vector3& p = b.halfAxes[(i + 1) % 3];
        const Vector3& q = b.halfAxes[(i + 2) % 3];
        Vector3 dir(0, 0, 0);
        if (MaxAbs(p) > 0 && MaxAbs(q) > 0) dir = glm::cross(Unit(p), Unit(q));
        if (MaxAbs(dir) > 1e-6f) {
            dir = Unit(dir);
        } else if (MaxAbs(columns[i]) > 0) {
            dir = Unit(columns[i]);
        } else if (MaxAbs(p) > 0) {
            dir = AnyPerpendicular(p);
        } else if (MaxAbs(q) > 0) {
            dir = AnyPerpendicular(q);
        } else {
            dir = Vector3(i == 0, i == 1, i == 2);
        }
        // A collapsed neighbour must not end up parallel to this one.
        if (MaxAbs(p) > 0 && MaxAbs(glm::cross(dir, Unit(p))) < 1e-6f) dir = AnyPerpendicular(p);
        b.halfAxes[i] = dir * sliver;
    }
    return b;
}

namespace {

float Radius(const OrientedBox& b, const Vector3& axis) {
    return std::fabs(glm::dot(b.halfAxes[0], axis)) + std::fabs(glm::dot(b.halfAxes[1], axis)) +
           std::fabs(glm::dot(b.halfAxes[2], axis));
}

bool Separates(const OrientedBox& a, const OrientedBox& b, const Vector3& d, const Vector3& axis) {
    return std::fabs(glm::dot(d, axis)) > Radius(a, axis) + Radius(b, axis);
}

// Turned about the vertical only: one vertical edge, two level ones. Units,
// gates and hazards all stand so.
bool Upright(const OrientedBox& b) {
    const Vector3* a = b.halfAxes;
    return a[0].y == 0 && a[2].y == 0 && a[1].x == 0 && a[1].z == 0;
}

// Two upright boxes are prisms over parallelograms: apart exactly when their
// heights miss or one of the four edge normals of the floor plan separates
// them (every edge cross product is vertical or one of those normals).
bool UprightOverlap(const OrientedBox& a, const OrientedBox& b, const Vector3& d) {
    if (std::fabs(d.y) > std::fabs(a.halfAxes[1].y) + std::fabs(b.halfAxes[1].y)) return false;
    const float ax0 = a.halfAxes[0].x, az0 = a.halfAxes[0].z, ax2 = a.halfAxes[2].x,
                az2 = a.halfAxes[2].z;
    const float bx0 = b.halfAxes[0].x, bz0 = b.halfAxes[0].z, bx2 = b.halfAxes[2].x,
                bz2 = b.halfAxes[2].z;
    auto apart = [&](float nx, float nz) {
        const float ra = std::fabs(ax0 * nx + az0 * nz) + std::fabs(ax2 * nx + az2 * nz);
        const float rb = std::fabs(bx0 * nx + bz0 * nz) + std::fabs(bx2 * nx + bz2 * nz);
        return std::fabs(d.x * nx + d.z * nz) > ra + rb;
    };
    return !(apart(-az0, ax0) || apart(-az2, ax2) || apart(-bz0, bx0) || apart(-bz2, bx2));
}

}  // namespace

bool Overlaps(const OrientedBox& a, const OrientedBox& b) {
    const Vector3 d = b.center - a.center;
    if (Upright(a) && Upright(b)) return UprightOverlap(a, b, d);
    const Vector3* u = a.halfAxes;
    const Vector3* v = b.halfAxes;
    const bool alignedA = a.IsAxisAligned(), alignedB = b.IsAxisAligned();
    // An axis-aligned box's face normals are the world axes: one bounds test.
    if ((alignedA || alignedB) && !a.Bounds().Overlaps(b.Bounds())) return false;
    if (alignedA && alignedB) return true;
    // Face normals; for skewed boxes these are the cross products of edges.
    if (!alignedA)
        for (int i = 0; i < 3; ++i)
            if (Separates(a, b, d, glm::cross(u[(i + 1) % 3], u[(i + 2) % 3]))) return false;
    if (!alignedB)
        for (int i = 0; i < 3; ++i)
            if (Separates(a, b, d, glm::cross(v[(i + 1) % 3], v[(i + 2) % 3]))) return false;
    // Edge pairs. Near-parallel edges give a tiny, noisy axis: the face
    // normals already cover that case, so skip it.
    float uu[3], vv[3];
    for (int i = 0; i < 3; ++i) {
        uu[i] = glm::dot(u[i], u[i]);
        vv[i] = glm::dot(v[i], v[i]);
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const Vector3 axis = glm::cross(u[i], v[j]);
            const float scale = uu[i] * vv[j];
            bool parallel;
            if (std::isfinite(scale)) {
                parallel = glm::dot(axis, axis) <= 1e-10f * scale;
            } else {  // huge boxes: the squares overflow float
                glm::dvec3 ad(axis), ud(u[i]), vd(v[j]);
                parallel = glm::dot(ad, ad) <= 1e-10 * glm::dot(ud, ud) * glm::dot(vd, vd);
            }
            if (!parallel && Separates(a, b, d, axis)) return false;
        }
    }
    return true;
}

}  // namespace engine
