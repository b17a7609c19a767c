#pragma once
// Layer settings of the current runtime's physics world, as static calls.
// The world is installed on first use.
#include <cstddef>

namespace engine {

class Physics {
public:
    static constexpr int kLayerCount = 32;

    // Pairs of colliders on layers a and b never touch (a == b: a layer
    // that ignores itself). Out-of-range layers are logged and ignored.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    // Room in the world for `more` colliders to come on `layer` (a crowd
    // that may grow by that many), so the frames they come in allocate no
    // list of the world's. Only room: contacts and events are the same.
    static void Reserve(size_t more, int layer);
};

}  // namespace engine
