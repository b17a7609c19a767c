#pragma once
// The live drawables of one kind, kept by their own OnEnable/OnDisable so
// the renderer never searches the scene. Main thread only.
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
class RenderList {
public:
    static std::vector<T*>& Items() {
        static std::vector<T*> items;
        return items;
    }
    static void Add(T* item, int32_t& slot) {
        auto& v = Items();
        slot = static_cast<int32_t>(v.size());
        v.push_back(item);
    }
    // Swap-remove: order is not kept, the renderer sorts what needs sorting.
    static void Remove(int32_t& slot) {
        auto& v = Items();
        if (slot < 0 || slot >= static_cast<int32_t>(v.size())) return;
        T* last = v.back();
        v[slot] = last;
        last->renderSlot_ = slot;
        v.pop_back();
        slot = -1;
    }
};

}  // namespace engine
