#pragma once
// Frame time as the game reads it. Inside a fixed step DeltaTime() is the fixed step.
#include <cstdint>

namespace engine {

class Time {
public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float TimeScale();
    static void SetTimeScale(float scale);  // 0 freezes scaled time
    static double Now();                    // scaled seconds since start
    static double UnscaledNow();
    static uint64_t FrameCount();
    static float FixedDeltaTime();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
};

}  // namespace engine
