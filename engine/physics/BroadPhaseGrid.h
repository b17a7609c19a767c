#pragma once
// A uniform grid over one layer's boxes, built when that layer is the smaller
// side of an interacting layer pair. The other layer's boxes query it, so
// the cost is one grid lookup per box of the larger side.
#include <cstdint>
#include <vector>

#include "engine/physics/Aabb.h"

namespace engine {

class BroadPhaseGrid {
public:
    // Rebuilds over `boxes`; item i of a query result is boxes[i].
    void Build(const Aabb* boxes, uint32_t count);

    // Calls fn(item) once for every item whose box overlaps `q`.
    template <class Fn>
    void Query(const Aabb& q, Fn&& fn) const;

    size_t CellCount() const { return cellStart_.empty() ? 0 : cellStart_.size() - 1; }
    size_t LargeItemCount() const { return large_.size(); }

private:
    struct Item {
        Aabb box;
        uint32_t index;
    };
    int CellOf(float v, int axis) const {
        float f = (v - origin_[axis]) * inverseCell_[axis];
        if (!(f >= 0)) return 0;  // also catches NaN
        if (f >= float(dims_[axis])) return dims_[axis] - 1;
        return static_cast<int>(f);
    }
    bool Range(const Aabb& b, int lo[3], int hi[3]) const {
        for (int a = 0; a < 3; ++a) {
            lo[a] = CellOf(b.min[a], a);
            hi[a] = CellOf(b.max[a], a);
        }
        return true;
    }

    Aabb bounds_;
    Vector3 origin_{0, 0, 0};
    Vector3 inverseCell_{0, 0, 0};
    int dims_[3] = {1, 1, 1};
    bool empty_ = true;
    std::vector<uint32_t> cellStart_;  // items of cell c: [cellStart_[c], cellStart_[c + 1])
    std::vector<Item> items_;
    std::vector<Item> large_;  // boxes spanning many cells, tested against every query
    std::vector<uint32_t> scratch_;
};

template <class Fn>
void BroadPhaseGrid::Query(const Aabb& q, Fn&& fn) const {
    for (const Item& it : large_)
        if (q.Overlaps(it.box)) fn(it.index);
    if (empty_ || !q.Overlaps(bounds_)) return;
    int lo[3], hi[3];
    Range(q, lo, hi);
    for (int z = lo[2]; z <= hi[2]; ++z) {
        for (int y = lo[1]; y <= hi[1]; ++y) {
            int row = (z * dims_[1] + y) * dims_[0];
            for (int x = lo[0]; x <= hi[0]; ++x) {
                uint32_t end = cellStart_[row + x + 1];
                for (uint32_t k = cellStart_[row + x]; k < end; ++k) {
                    const Item& it = items_[k];
                    if (!q.Overlaps(it.box)) continue;
                    // Report a pair only in the cell holding the low corner of the
                    // overlap, so boxes sharing several cells meet once.
                    if (CellOf(std::max(q.min.x, it.box.min.x), 0) != x ||
                        CellOf(std::max(q.min.y, it.box.min.y), 1) != y ||
                        CellOf(std::max(q.min.z, it.box.min.z), 2) != z)
                        continue;
                    fn(it.index);
                }
            }
        }
    }
}

}  // namespace engine
