// The frame watchdog speaks once for a frame that never returns and never for
// frames that do. Its limits here are far from any real frame's length, so the
// outcome does not depend on the machine's speed.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "engine/platform/headless/FrameWatchdog.h"

namespace {

TEST(FrameWatchdog, AFrameThatDoesNotReturnIsReportedOnce) {
    std::promise<double> reported;
    std::atomic<int> calls{0};
    engine::FrameWatchdog dog(0.05, [&](double seconds) {
        if (calls++ == 0) reported.set_value(seconds);
    });
    std::future<double> ran = reported.get_future();
    {
        engine::WatchedFrame frame(&dog);
        // The frame "hangs" until the watchdog has spoken (or a minute has passed).
        ASSERT_EQ(ran.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
    EXPECT_GE(ran.get(), 0.05);
    engine::WatchedFrame next(&dog);
    EXPECT_EQ(calls.load(), 1);
}

TEST(FrameWatchdog, FramesThatReturnAreNeverReported) {
    std::atomic<int> calls{0};
    {
        engine::FrameWatchdog dog(60.0, [&](double) { ++calls; });
        for (int i = 0; i < 1000; ++i) engine::WatchedFrame frame(&dog);
    }  // and it stops at once, well before its limit
    EXPECT_EQ(calls.load(), 0);
}

}  // namespace
