// The box overlap test against an independent oracle: two convex solids
// meet exactly when an edge of one passes through the other.
#include <gtest/gtest.h>

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "engine/physics/OrientedBox.h"

namespace {

using namespace engine;

// A point of the solid is center + axes * u with each part of u in [-1, 1]. SegmentHits inverts
// axes, so no half-edge may be zero or lie in the plane of the others.
struct Solid {
    Vector3 center;
    glm::mat3 axes;  // columns: half-edge vectors
};

Solid ToSolid(const OrientedBox& b) {
    return {b.center, glm::mat3(b.halfAxes[0], b.halfAxes[1], b.halfAxes[2])};
}

// Clips segment p..q against the solid in its own frame, where it is [-1, 1]^3.
bool SegmentHits(const Solid& s, const Vector3& p, const Vector3& q) {
    // The inverse maps the solid to the cube [-1, 1]^3, so even a skewed box needs just three slab
    // checks, with no normals or cross products that could share a mistake with the tested code.
    glm::mat3 inv = glm::inverse(s.axes);
    Vector3 a = inv * (p - s.center), b = inv * (q - s.center);
    // t0..t1 is the part of the segment, as fractions from p to q, still inside every slab seen so
    // far.
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        float d = b[i] - a[i];
        // A segment parallel to the slab would divide by about zero. It is either outside for its
        // whole length or not limited by this axis.
        if (std::fabs(d) < 1e-12f) {
            if (std::fabs(a[i]) > 1) return false;
            continue;
        }
        // From a = -3 to b = 1, d is 4, so the segment enters at u = 0.5 and leaves at v = 1.
        // Running the other way gives them in reverse, hence the swap.
        float u = (-1 - a[i]) / d, v = (1 - a[i]) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        // Equal ends still count as a hit, so a mere touch is contact.
        if (t0 > t1) return false;
    }
    return true;
}

// The bits of k choose the corner's signs: k = 5 gives (1, -1, 1).
bool AnyEdgeHits(const Solid& from, const Solid& into) {
    std::array<Vector3, 8> corner;
    for (int k = 0; k < 8; ++k)
        corner[k] =
            from.center + from.axes * Vector3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
    // Two corners that differ in one bit share an edge. Taking just those k without the bit visits
    // each of the 12 edges once, such as 1 to 3 for bit 2.
    for (int k = 0; k < 8; ++k)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(k & bit) && SegmentHits(into, corner[k], corner[k | bit])) return true;
    return false;
}

// Both directions are needed: when a small box lies wholly inside a big one, its edges hit the big
// one while the big one's edges miss it.
bool Oracle(const Solid& a, const Solid& b) {
    return AnyEdgeHits(a, b) || AnyEdgeHits(b, a);
}

// Takes a copy, so the caller's solid stays as it was; the center does not move.
Solid Scaled(Solid s, float f) {
    s.axes *= f;
    return s;
}

struct Maker {
    std::mt19937 rng;
    float U(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    Quaternion Q() { return glm::normalize(Quaternion(U(-1, 1), U(-1, 1), U(-1, 1), U(-1, 1))); }
    // A random world matrix; with `skew` a rotated parent with non-uniform scale.
    Matrix4 M(bool skew) {
        // Applied right to left: scale, then turn, then move.
        Matrix4 m = glm::translate(Matrix4(1), Vector3(U(-2, 2), U(-2, 2), U(-2, 2))) *
                    glm::mat4_cast(Q()) *
                    glm::scale(Matrix4(1), Vector3(U(0.2f, 2), U(0.2f, 2), U(0.2f, 2)));
        // This turn acts before the non-uniform scale, so box edges that were perpendicular come
        // out slanted.
        if (skew) m = m * glm::mat4_cast(Q());
        return m;
    }
    // Turned about the vertical only, as units, gates and hazards stand;
    // with `skew` a turned parent with a non-uniform level scale.
    Matrix4 Upright(bool skew) {
        const Vector3 up(0, 1, 0);
        Matrix4 m = glm::translate(Matrix4(1), Vector3(U(-2, 2), U(-1, 1), U(-2, 2))) *
                    glm::rotate(Matrix4(1), U(0, 6.3f), up) *
                    glm::scale(Matrix4(1), Vector3(U(0.2f, 2), U(0.2f, 2), U(0.2f, 2)));
        // Both turns are about y, so the vertical edges stay vertical and the slant is confined to
        // the horizontal plane.
        if (skew) m = m * glm::rotate(Matrix4(1), U(0, 6.3f), up);
        return m;
    }
    OrientedBox Box(bool skew, bool upright = false) {
        return OrientedBox::FromMatrix(upright ? Upright(skew) : M(skew),
                                       Vector3(U(-0.5f, 0.5f), 0, U(-0.5f, 0.5f)),
                                       Vector3(U(0.1f, 2), U(0.1f, 2), U(0.1f, 2)));
    }
};

class BoxOverlap : public ::testing::TestWithParam<unsigned> {};

// Pairs of any pose, and pairs that both stand upright (their own shortcut).
TEST_P(BoxOverlap, AgreesWithEdgeClippingOnRandomPairs) {
    Maker make{std::mt19937(GetParam())};
    int decided = 0, touching = 0;
    for (int i = 0; i < 8000; ++i) {
        // At most one box of a pair is skewed: a for every third i, b for the other odd i, neither
        // for the rest.
        bool skew = i % 3 == 0;
        bool upright = i >= 4000;
        OrientedBox a = make.Box(skew, upright), b = make.Box(!skew && i % 2, upright);
        Solid sa = ToSolid(a), sb = ToSolid(b);
        // Skip pairs that a hair's change would flip: float noise, not logic.
        bool inner = Oracle(Scaled(sa, 0.999f), Scaled(sb, 0.999f));
        bool outer = Oracle(Scaled(sa, 1.001f), Scaled(sb, 1.001f));
        // Undecided pairs are dropped here, so the later share checks count against decided, not
        // 8000.
        if (inner != outer) continue;
        ++decided;
        touching += inner;
        ASSERT_EQ(Overlaps(a, b), inner) << "pair " << i << (skew ? " (skewed)" : "");
        // The answer must not depend on which box comes first.
        ASSERT_EQ(Overlaps(b, a), inner) << "pair " << i << " swapped";
        if (inner) {
            ASSERT_TRUE(a.Bounds().Overlaps(b.Bounds())) << "bounds must hold the box";
        }
    }
    // Both outcomes must be well represented, or the table proves little.
    EXPECT_GT(touching, decided / 10);
    // With 7000 decided pairs, touching must lie between 701 and 6299.
    EXPECT_LT(touching, decided * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BoxOverlap, ::testing::Values(1u, 2u, 3u, 42u, 1234u, 99991u));

// Zero sizes make the axes singular, so the oracle can't judge these boxes and the expected
// answers are written by hand.
struct FlatCase {
    const char* name;
    Vector3 sizeA, sizeB, offsetB;
    bool touch;
};

class FlatBoxes : public ::testing::TestWithParam<FlatCase> {};

// Both boxes share one tilt, and offsetB is turned with it, so the cases can be read as if
// unrotated: CoplanarApart has centers 1.5 apart against half sizes of 0.5 + 0.5. The tilt keeps
// the zero-length axes from being the only simple part of the problem.
TEST_P(FlatBoxes, KeepTheirSeparatingAxes) {
    const FlatCase& c = GetParam();
    Matrix4 tilt = glm::mat4_cast(glm::angleAxis(0.3f, glm::normalize(Vector3(1, 2, 3))));
    OrientedBox a = OrientedBox::FromMatrix(tilt, Vector3(0), c.sizeA);
    OrientedBox b = OrientedBox::FromMatrix(tilt, c.offsetB, c.sizeB);
    EXPECT_EQ(Overlaps(a, b), c.touch);
    EXPECT_TRUE(a.IsFinite() && b.IsFinite());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlatBoxes,
    ::testing::Values(FlatCase{"CoplanarApart", {1, 1, 0}, {1, 1, 0}, {1.5f, 0, 0}, false},
                      FlatCase{"CoplanarOverlap", {1, 1, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, true},
                      FlatCase{"StackedPlanes", {1, 1, 0}, {1, 1, 0}, {0, 0, 0.1f}, false},
                      FlatCase{"SegmentsApart", {1, 0, 0}, {1, 0, 0}, {0, 0.2f, 0}, false},
                      FlatCase{"SegmentThroughBox", {3, 0, 0}, {1, 1, 1}, {0, 0, 0}, true},
                      FlatCase{"PointInside", {0, 0, 0}, {1, 1, 1}, {0.4f, 0.4f, 0}, true},
                      FlatCase{"PointOutside", {0, 0, 0}, {1, 1, 1}, {0.6f, 0, 0}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The point sits at the origin, inside the unit box there, but outside the one at x = 2, which
// starts at 1.5.
TEST(OrientedBoxShape, ZeroScaleCollapsesToAPointNotToNothing) {
    Matrix4 m = glm::scale(Matrix4(1), Vector3(0, 0, 0));
    OrientedBox p = OrientedBox::FromMatrix(m, Vector3(0), Vector3(1));
    OrientedBox around = OrientedBox::FromMatrix(Matrix4(1), Vector3(0), Vector3(1));
    EXPECT_TRUE(p.IsFinite());
    EXPECT_TRUE(Overlaps(p, around));
    EXPECT_FALSE(Overlaps(p, OrientedBox::FromMatrix(Matrix4(1), Vector3(2, 0, 0), Vector3(1))));
}

}  // namespace
