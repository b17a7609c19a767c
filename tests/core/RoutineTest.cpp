/*
 * Drives small coroutines frame by frame through Runtime and checks when each kind of wait resumes
 * and what stops a routine. The routines report through Host, whose log gives the order of events
 * and whose resumed count gives the number of resumptions. Past its first wait a routine moves on
 * only inside Frame or RunFrames, so the expected counts are exact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

struct Host : Component {
    std::vector<std::string> log;
    int resumed = 0;
};

// Taken by value, the wait is copied into the coroutine frame and outlives the temporary the
// caller passed.
Routine WaitThen(Host* h, WaitBase wait, std::string what) {
    co_await wait;
    h->log.push_back(what);
    ++h->resumed;
}

Routine Loop(Host* h) {
    for (;;) {
        co_await NextFrame();
        ++h->resumed;
    }
}

class Routines : public ::testing::Test {
protected:
    Runtime rt;
    Host* host = GameObject::Create("host")->AddComponent<Host>();
};

TEST_F(Routines, EachWaitResumesAtItsPhase) {
    rt.AddHook(Phase::AfterLateUpdate, [this] { host->log.push_back("render"); });
    rt.AddHook(Phase::FixedStep, [this] { host->log.push_back("physics"); });
    host->StartRoutine(WaitThen(host, EndOfFrame(), "end"));
    host->StartRoutine(WaitThen(host, FixedStep(), "fixed"));
    host->StartRoutine(WaitThen(host, NextFrame(), "next"));
    rt.Frame(0.02f);
    // Started before the frame: the fixed step comes first, the end of frame last.
    EXPECT_EQ(host->log, (std::vector<std::string>{"physics", "fixed", "next", "render", "end"}));
}

TEST_F(Routines, NextFrameNeverResumesInTheFrameItWasAwaited) {
    host->StartRoutine(Loop(host));
    rt.Frame(0.01f);
    rt.Frame(0.01f);
    rt.Frame(0.01f);
    EXPECT_EQ(host->resumed, 3);
}

TEST_F(Routines, SecondsFollowScaledTimeAndRealSecondsDoNot) {
    host->StartRoutine(WaitThen(host, Seconds(1.0f), "scaled"));
    host->StartRoutine(WaitThen(host, RealSeconds(1.0f), "real"));
    Time::SetTimeScale(0);
    for (int i = 0; i < 120; ++i) rt.Frame(1.0f / 60);
    EXPECT_EQ(host->log, (std::vector<std::string>{"real"}));
    Time::SetTimeScale(1);
    // 59/60 s of scaled time falls just short; the extra 1e-4 in the 60th frame covers float
    // rounding.
    for (int i = 0; i < 59; ++i) rt.Frame(1.0f / 60);
    EXPECT_EQ(host->log.size(), 1u);
    rt.Frame(1.0f / 60 + 1e-4f);
    EXPECT_EQ(host->log, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(Routines, OneWaitObjectServesManyRoutines) {
    const Seconds shared(0.1f);
    for (int i = 0; i < 3; ++i) host->StartRoutine(WaitThen(host, shared, "w"));
    rt.RunFrames(10, 0.02f);
    EXPECT_EQ(host->resumed, 3);
}

TEST_F(Routines, StopByHandleAndStopWithOwner) {
    RoutineHandle h = host->StartRoutine(Loop(host));
    rt.Frame(0.01f);
    host->StopRoutine(h);
    rt.RunFrames(3, 0.01f);
    EXPECT_EQ(host->resumed, 1);
    EXPECT_FALSE(rt.Routines().IsRunning(h));

    host->StartRoutine(Loop(host));
    host->GetGameObject().SetActive(false);  // deactivation stops routines too
    rt.RunFrames(3, 0.01f);
    EXPECT_EQ(host->resumed, 1);
    EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

TEST_F(Routines, DestroyedOwnerStopsItsRoutinesWithoutTouchingIt) {
    host->StartRoutine(WaitThen(host, Seconds(0.05f), "never"));
    // The ten frames cover 0.2 s, well past the 0.05 s wait. host must not be read from here on.
    Destroy(&host->GetGameObject());
    rt.RunFrames(10, 0.02f);
    EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

Routine StopsItself(Host* h, RoutineHandle* self) {
    // The body runs up to this wait inside StartRoutine, before the caller has assigned the
    // handle. Only after the wait does *self name this routine.
    co_await NextFrame();
    h->StopRoutine(*self);
    co_await NextFrame();
    ++h->resumed;  // must never run
}

TEST_F(Routines, ARoutineMayStopItself) {
    RoutineHandle handle;
    handle = host->StartRoutine(StopsItself(host, &handle));
    rt.RunFrames(4, 0.01f);
    EXPECT_EQ(host->resumed, 0);
    EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

TEST_F(Routines, ARoutineThatNeverWaitsFinishesAtStart) {
    auto done = [](Host* h) -> Routine {
        ++h->resumed;
        co_return;
    };
    RoutineHandle handle = host->StartRoutine(done(host));
    // The body ran to its end inside StartRoutine, so no routine is left for a handle to name.
    EXPECT_FALSE(handle);
    EXPECT_EQ(host->resumed, 1);
}

}  // namespace
