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

void BroadPhaseGrid::Build(const Aabb* boxes, uint32_t count) {
    items_.clear();
    large_.clear();
    empty_ = count == 0;
    if (empty_) {
        cellStart_.assign(2, 0);
        return;
    }
    // One pass for the bounds and the extent histograms of all three axes.
    bounds_ = boxes[0];
    Aabb corners{boxes[0].min, boxes[0].min};
    histogram_.assign(3 * kBuckets, 0);
    for (uint32_t i = 0; i < count; ++i) {
        bounds_.Grow(boxes[i]);
        corners.min = glm::min(corners.min, boxes[i].min);
        corners.max = glm::max(corners.max, boxes[i].min);
        const Vector3 extent = glm::max(boxes[i].max - boxes[i].min, Vector3(0));
        ++histogram_[Bucket(extent.x)];
        ++histogram_[kBuckets + Bucket(extent.y)];
        ++histogram_[2 * kBuckets + Bucket(extent.z)];
    }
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

    // Counting sort by the cell of the low corner.
    cellStart_.assign(cells + 1, 0);
    isLarge_.assign(count, 0);
    reach_ = Vector3(0, 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        Vector3 extent = boxes[i].max - boxes[i].min;
        if (extent.x > cellSize[0] || extent.y > cellSize[1] || extent.z > cellSize[2]) {
            isLarge_[i] = 1;
            large_.push_back({boxes[i], i});
            continue;
        }
        reach_ = glm::max(reach_, extent);
        ++cellStart_[CellIndex(boxes[i].min) + 1];
    }
    for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    items_.resize(cellStart_[cells]);
    // Fill from the back so each cell keeps ascending item order and
    // cellStart_[c + 1] ends at the start of cell c.
    for (uint32_t i = count; i-- > 0;)
        if (!isLarge_[i]) items_[--cellStart_[CellIndex(boxes[i].min) + 1]] = {boxes[i], i};
    for (size_t c = 0; c < cells; ++c) cellStart_[c] = cellStart_[c + 1];
    cellStart_[cells] = static_cast<uint32_t>(items_.size());
}

}  // namespace engine
