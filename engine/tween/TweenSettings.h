#pragma once
// Small enums shared by the tween handles and the manager.
#include <cstdint>

namespace engine {

// How a tween with more than one loop repeats.
enum class LoopType : uint8_t {
    Restart,      // jump back to the start value each loop
    Yoyo,         // play forwards, then backwards, and so on
    Incremental,  // each loop adds the same change again from where the last ended
};

// How a rotation tween reaches its end rotation.
enum class RotateMode : uint8_t {
    Shortest,   // the short way round (quaternion interpolation)
    FullAngle,  // the Euler angles as given, so 360 means one whole turn
};

}  // namespace engine
