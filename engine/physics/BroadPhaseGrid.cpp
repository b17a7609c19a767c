#include "engine/physics/BroadPhaseGrid.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int kMaxCellsPerAxis = 256;
constexpr int kMaxCellsPerItem = 16;  // beyond this a box goes to the large list
}  // namespace

void BroadPhaseGrid::Build(const Aabb* boxes, uint32_t count) {
    items_.clear();
    large_.clear();
    empty_ = count == 0;
    if (empty_) {
        cellStart_.assign(2, 0);
        return;
    }
    bounds_ = boxes[0];
    Vector3 extentSum(0, 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        bounds_.Grow(boxes[i]);
        extentSum += boxes[i].max - boxes[i].min;
    }
    // Cells about the size of an average box, within a budget that grows
    // with the item count.
    const Vector3 span = bounds_.max - bounds_.min;
    const Vector3 average = extentSum / float(count);
    double want[3];
    double total = 1;
    for (int a = 0; a < 3; ++a) {
        double cell = std::max<double>(average[a], span[a] / kMaxCellsPerAxis);
        want[a] = (span[a] > 0 && cell > 0) ? std::ceil(span[a] / cell) : 1.0;
        want[a] = std::clamp(want[a], 1.0, double(kMaxCellsPerAxis));
        total *= want[a];
    }
    const double budget = std::clamp(4.0 * count, 64.0, 65536.0);
    const double shrink = total > budget ? std::cbrt(budget / total) : 1.0;
    for (int a = 0; a < 3; ++a) {
        dims_[a] = std::max(1, static_cast<int>(want[a] * shrink));
        origin_[a] = bounds_.min[a];
        inverseCell_[a] = span[a] > 0 ? float(dims_[a]) / span[a] : 0.0f;
    }
    const size_t cells = size_t(dims_[0]) * dims_[1] * dims_[2];

    // Counting sort of the items into their cells.
    cellStart_.assign(cells + 1, 0);
    scratch_.assign(count, 0);  // 1 for large items
    int lo[3], hi[3];
    for (uint32_t i = 0; i < count; ++i) {
        Range(boxes[i], lo, hi);
        int covered = (hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
        if (covered > kMaxCellsPerItem) {
            scratch_[i] = 1;
            large_.push_back({boxes[i], i});
            continue;
        }
        for (int z = lo[2]; z <= hi[2]; ++z)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int x = lo[0]; x <= hi[0]; ++x) ++cellStart_[(z * dims_[1] + y) * dims_[0] + x + 1];
    }
    for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    items_.resize(cellStart_[cells]);
    // Fill from the back of each cell so cellStart_ ends up at the cell's start.
    for (uint32_t i = count; i-- > 0;) {
        if (scratch_[i]) continue;
        Range(boxes[i], lo, hi);
        for (int z = lo[2]; z <= hi[2]; ++z)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int x = lo[0]; x <= hi[0]; ++x) {
                    size_t c = (z * dims_[1] + y) * dims_[0] + x;
                    items_[--cellStart_[c + 1]] = {boxes[i], i};
                }
    }
    // After the back-fill, cellStart_[c + 1] holds the start of cell c: shift down.
    for (size_t c = 0; c < cells; ++c) cellStart_[c] = cellStart_[c + 1];
    cellStart_[cells] = static_cast<uint32_t>(items_.size());
}

}  // namespace engine
