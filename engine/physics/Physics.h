#pragma once
// Layer settings of the current runtime's physics world, as static calls.
// The world is installed on first use.
namespace engine {

class Physics {
public:
    static constexpr int kLayerCount = 32;

    // Pairs of colliders on layers a and b never touch (a == b: a layer
    // that ignores itself). Out-of-range layers are logged and ignored.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
};

}  // namespace engine
