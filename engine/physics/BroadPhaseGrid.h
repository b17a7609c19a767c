#pragma once
// A uniform grid over one layer's boxes. Each box sits in the one cell that
// holds its low corner, and a query widens itself by the largest box extent
// on its low side, so building is one pass and no pair is reported twice.
// Boxes much larger than a cell go to a short list tested against every query.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/Aabb.h"

namespace engine {

class BroadPhaseGrid {
public:
    // Rebuilds over `boxes` (all finite); item i of a query result is boxes[i].
    void Build(const Aabb* boxes, uint32_t count);
    // Room to build over `count` boxes without growing (nothing else changes).
    void Reserve(uint32_t count);

    // The boxes built over have all moved by `offset` since (up to rounding)
    // and now read `current`: queries go on without a rebuild, against the
    // boxes where they are now. `current` must stay valid until the next call.
    void Follow(const Aabb* current, const Vector3& offset);

    // Calls fn(item) once for every item whose box overlaps `q`.
    template <class Fn>
    void Query(const Aabb& q, Fn&& fn) const;

    // The items as the cells hold them (cell by cell), then the large ones.
    void CellOrder(std::vector<uint32_t>& out) const {
        out.clear();
        const uint32_t used = cellStart_.empty() ? 0 : cellStart_.back();
        for (uint32_t k = 0; k < used; ++k) out.push_back(items_[k].index);
        for (const Item& it : large_) out.push_back(it.index);
    }
    // Of every box at the last build.
    const Aabb& Bounds() const { return bounds_; }
    size_t CellCount() const { return cellStart_.empty() ? 0 : cellStart_.size() - 1; }
    size_t LargeItemCount() const { return large_.size(); }

private:
    struct Item {
        Aabb box;
        uint32_t index;
    };
    // A size that nine boxes in ten do not exceed on that axis (within a quarter octave).
    static constexpr uint32_t kBuckets = 1024;  // quarter octaves of a float
    static constexpr uint32_t kLargeItem = ~0u;
    float Percentile90(uint32_t count, int axis) const;
    int CellOf(float v, int axis) const {
        float f = (v - origin_[axis]) * inverseCell_[axis];
        f = f < 0 ? 0 : f;
        f = f > lastCell_[axis] ? lastCell_[axis] : f;
        return static_cast<int>(f);
    }
    int CellIndex(const Vector3& p) const {
        return (CellOf(p.z, 2) * dims_[1] + CellOf(p.y, 1)) * dims_[0] + CellOf(p.x, 0);
    }
    // Calls fn(item) for every stored item whose stored box overlaps `q`.
    template <class Fn>
    void Walk(const Aabb& q, Fn&& fn) const;

    Aabb bounds_;  // of every box, for a quick miss
    Vector3 origin_{0, 0, 0};
    Vector3 inverseCell_{0, 0, 0};
    Vector3 lastCell_{0, 0, 0};  // dims_ - 1, as floats
    Vector3 reach_{0, 0, 0};     // largest extent of a box kept in the cells
    int dims_[3] = {1, 1, 1};
    bool empty_ = true;
    std::vector<uint32_t> cellStart_;  // items of cell c: [cellStart_[c], cellStart_[c + 1])
    std::vector<Item> items_;          // only up to cellStart_.back() in use; the rest is spare
    std::vector<Item> large_;
    std::vector<uint32_t> histogram_;  // extents per axis, kBuckets each
    std::vector<uint32_t> cellOf_;     // per box while building; kLargeItem for the large list
    const Aabb* current_ = nullptr;    // while following: where the boxes are now
    Vector3 offset_{0, 0, 0};          // how far they moved since the build
    float magnitude_ = 0;              // of the coordinates, for the rounding slack
};

template <class Fn>
void BroadPhaseGrid::Query(const Aabb& q, Fn&& fn) const {
    if (!current_) {
        Walk(q, fn);
        return;
    }
    // Look the stored boxes up with the query moved back and widened by far
    // more than the rounding of both shifts, then test the boxes as they are now.
    const Vector3 size = glm::max(glm::abs(q.min), glm::abs(q.max));
    const float slack = 1e-5f * (std::max(size.x, std::max(size.y, size.z)) + magnitude_);
    const Aabb back{q.min - offset_ - slack, q.max - offset_ + slack};
    Walk(back, [&](uint32_t i) {
        if (q.Overlaps(current_[i])) fn(i);
    });
}

template <class Fn>
void BroadPhaseGrid::Walk(const Aabb& q, Fn&& fn) const {
    for (const Item& it : large_)
        if (q.Overlaps(it.box)) fn(it.index);
    if (empty_ || !q.Overlaps(bounds_)) return;
    const Vector3 from = q.min - reach_;
    const int x0 = CellOf(from.x, 0), x1 = CellOf(q.max.x, 0);
    const int y0 = CellOf(from.y, 1), y1 = CellOf(q.max.y, 1);
    const int z0 = CellOf(from.z, 2), z1 = CellOf(q.max.z, 2);
    for (int z = z0; z <= z1; ++z) {
        for (int y = y0; y <= y1; ++y) {
            const int row = (z * dims_[1] + y) * dims_[0];
            // Cells of one row are contiguous, and so are their items.
            const uint32_t end = cellStart_[row + x1 + 1];
            for (uint32_t k = cellStart_[row + x0]; k < end; ++k)
                if (q.Overlaps(items_[k].box)) fn(items_[k].index);
        }
    }
}

}  // namespace engine
