#pragma once
// The process's random generator. Unseeded (from the clock) unless a seed is set,
// so a test or `--seed` can make a run repeatable.
#include <cstdint>

namespace engine {

class Random {
public:
    // A float between a and b, both ends possible; a and b may come in any order.
    static float Range(float a, float b);
    // An int from a up to but excluding b; a when b <= a.
    static int Range(int a, int b);
    static float Value();  // 0..1 inclusive
    static void Seed(uint64_t seed);
};

}  // namespace engine
