/*
 * Answers the static Time, Input and Screen calls from the Runtime that is current at the moment
 * of each call. Nothing is kept here, so a change of current Runtime shows in the very next call.
 * The two setters write into the same time data the getters read, so a new value is visible at
 * once.
 */
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

float Time::DeltaTime() {
    return Runtime::Current().TimeData().deltaTime;
}
float Time::UnscaledDeltaTime() {
    // Picks the fixed step by the flag here, while DeltaTime() returns its stored field as it
    // stands.
    auto& t = Runtime::Current().TimeData();
    return t.inFixedStep ? t.fixedDeltaTime : t.unscaledDeltaTime;
}
float Time::TimeScale() {
    return Runtime::Current().TimeData().timeScale;
}
void Time::SetTimeScale(float scale) {
    // A negative scale is stored as 0: -0.5 freezes scaled time instead of running it backwards.
    Runtime::Current().TimeData().timeScale = scale < 0 ? 0 : scale;
}
double Time::Now() {
    return Runtime::Current().TimeData().time;
}
double Time::UnscaledNow() {
    return Runtime::Current().TimeData().unscaledTime;
}
uint64_t Time::FrameCount() {
    return Runtime::Current().TimeData().frameCount;
}
float Time::FixedDeltaTime() {
    return Runtime::Current().TimeData().fixedDeltaTime;
}
int Time::TargetFrameRate() {
    return Runtime::Current().TimeData().targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
    Runtime::Current().TimeData().targetFrameRate = fps;
}

bool Input::PointerDown() {
    return Runtime::Current().Pointer().down;
}
bool Input::PointerHeld() {
    return Runtime::Current().Pointer().held;
}
bool Input::PointerUp() {
    return Runtime::Current().Pointer().up;
}
Vector2 Input::PointerPosition() {
    return Runtime::Current().Pointer().position;
}

int Screen::Width() {
    return Runtime::Current().ScreenWidth();
}
int Screen::Height() {
    return Runtime::Current().ScreenHeight();
}
ScreenRect Screen::SafeArea() {
    return Runtime::Current().SafeArea();
}

}  // namespace engine
