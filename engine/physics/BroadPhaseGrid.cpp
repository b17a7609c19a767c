#include "engine/physics/BroadPhaseGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
constexpr int kMaxCellsPerAxis = 1024;

// Quarter-octave bucket of a non-negative float, from its exponent and top
// two mantissa bits: a cheap histogram key that keeps the order of values.
// memcpy, not std::bit_cast: the web toolchain's library has no bit_cast.
uint32_t Bucket(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits >> 21;
}
float BucketTop(uint32_t bucket) {
    uint32_t bits = (bucket + 1) << 21;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
}  // namespace

float BroadPhaseGrid::Percentile90(uint32_t count, int axis) const {
    const uint32_t* h = histogram_.data() + axis * kBuckets;
    const uint32_t want = count - count / 10;  // at least nine in ten at or below
    uint32_t seen = 0;
    for (uint32_t b = 0; b < kBuckets; ++b)
        if ((seen += h[b]) >= want) return b == 0 ? 0.0f : BucketTop(b);
    return 0.0f;
}

void BroadPhaseGrid::Follow(const Aabb* current, const Vector3& offset) {
    current_ = current;
    offset_ = offset;
    const Vector3 m =
        glm::max(glm::max(glm::abs(bounds_.min), glm::abs(bounds_.max)), glm::abs(offset));
    magnitude_ = std::max(m.x, std::max(m.y, m.z));
}

namespace {
// Doubling, from room for a few hundred boxes.
constexpr size_t kFirstRoom = 256;
template <class V>
void GrowTo(V& v, size_t n, size_t first = kFirstRoom) {
    if (v.capacity() < n) v.reserve(std::max({n, 2 * v.capacity(), first}));
}
}  // namespace

void BroadPhaseGrid::Reserve(uint32_t count) {
    histogram_.reserve(3 * kBuckets);
    GrowTo(cellStart_, 2 * size_t(std::max(count, 32u)) + 1, 4 * kFirstRoom);
    if (cellOf_.size() < count) cellOf_.resize(count);
    if (items_.size() < count) items_.resize(count);
    GrowTo(large_, count / 4 + 1, 64);
}

void BroadPhaseGrid::Build(const Aabb* boxes, uint32_t count) {
    current_ = nullptr;
    large_.clear();
    empty_ = count == 0;
    if (empty_) {
        cellStart_.assign(2, 0);
        return;
    }
    // One pass for the bounds and the extent histograms of all three axes.
    // Locals throughout: stores through the vectors' pointers would otherwise
    // make the compiler reload every member after each one.
    Aabb bounds = boxes[0];
    Aabb corners{boxes[0].min, boxes[0].min};
    histogram_.assign(3 * kBuckets, 0);
    uint32_t* hx = histogram_.data();
    uint32_t* hy = hx + kBuckets;
    uint32_t* hz = hy + kBuckets;
    for (uint32_t i = 0; i < count; ++i) {
        const Aabb& b = boxes[i];
        bounds.Grow(b);
        corners.min = glm::min(corners.min, b.min);
        corners.max = glm::max(corners.max, b.min);
        const Vector3 extent = glm::max(b.max - b.min, Vector3(0));
        ++hx[Bucket(extent.x)];
        ++hy[Bucket(extent.y)];
        ++hz[Bucket(extent.z)];
    }
    bounds_ = bounds;
    // Cells as large as nine boxes in ten: few boxes go to the large list
    // and a query rarely widens by more than one cell.
    const Vector3 span = corners.max - corners.min;
    double want[3];
    double total = 1;
    float cellSize[3];
    for (int a = 0; a < 3; ++a) {
        cellSize[a] = std::max(Percentile90(count, a), span[a] / kMaxCellsPerAxis);
        want[a] = (span[a] > 0 && cellSize[a] > 0) ? std::ceil(span[a] / cellSize[a]) : 1.0;
        want[a] = std::clamp(want[a], 1.0, double(kMaxCellsPerAxis));
        total *= want[a];
    }
    const double budget = std::clamp(2.0 * count, 64.0, 262144.0);
    const double shrink = total > budget ? std::cbrt(budget / total) : 1.0;
    for (int a = 0; a < 3; ++a) {
        dims_[a] = std::max(1, static_cast<int>(want[a] * shrink));
        origin_[a] = corners.min[a];
        inverseCell_[a] = span[a] > 0 ? float(dims_[a]) / span[a] : 0.0f;
        lastCell_[a] = float(dims_[a] - 1);
        // Boxes up to two cells (any size on a one-cell axis) stay in the grid,
        // so a query widens by two cells at most.
        cellSize[a] = dims_[a] > 1 ? 2.0f * span[a] / float(dims_[a]) : INFINITY;
    }
    const size_t cells = size_t(dims_[0]) * dims_[1] * dims_[2];
    const Vector3 maxInGrid(cellSize[0], cellSize[1], cellSize[2]);

    // Counting sort by the cell of the low corner, each box's cell worked out once.
    // The lists' room doubles (only what is used is filled), the cells' with
    // room for the most cells this many boxes may have: a crowd that spreads
    // out or loses a few members rebuilds its grid without touching the heap.
    GrowTo(cellStart_, std::max(cells, size_t(budget)) + 1, 4 * kFirstRoom);
    cellStart_.assign(cells + 1, 0);
    if (cellOf_.size() < count) {
        GrowTo(cellOf_, count);
        cellOf_.resize(count);
    }
    if (items_.size() < count) {
        GrowTo(items_, count);
        items_.resize(count);
    }
    uint32_t* start = cellStart_.data();
    uint32_t* cellOf = cellOf_.data();
    const Vector3 origin = origin_, inverse = inverseCell_, last = lastCell_;
    const uint32_t dimX = dims_[0], dimY = dims_[1];
    auto cellIndex = [&](const Vector3& p) {
        const Vector3 f = glm::clamp((p - origin) * inverse, Vector3(0), last);
        return (uint32_t(f.z) * dimY + uint32_t(f.y)) * dimX + uint32_t(f.x);
    };
    Vector3 reach(0, 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const Aabb& b = boxes[i];
        const Vector3 extent = b.max - b.min;
        if (extent.x > maxInGrid.x || extent.y > maxInGrid.y || extent.z > maxInGrid.z) {
            cellOf[i] = kLargeItem;
            large_.push_back({b, i});
            continue;
        }
        reach = glm::max(reach, extent);
        const uint32_t c = cellIndex(b.min);
        cellOf[i] = c;
        ++start[c + 1];
    }
    reach_ = reach;
    for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    // start[c] is the write position of cell c; in index order, so each cell
    // keeps ascending item order. Afterwards it holds the end of cell c.
    Item* items = items_.data();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t c = cellOf[i];
        if (c != kLargeItem) items[start[c]++] = {boxes[i], i};
    }
    for (size_t c = cells; c > 0; --c) start[c] = start[c - 1];
    start[0] = 0;
}

}  // namespace engine
