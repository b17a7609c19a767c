#pragma once
// Watches the wall clock of one frame at a time from a thread of its own: a
// frame that runs longer than the limit (a loop that never ends inside game
// or bot code) calls `onStuck` once, from the watcher thread, with the seconds
// it has run. A frame count cannot see such a frame, since it never returns.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class FrameWatchdog {
public:
    using Handler = std::function<void(double seconds)>;

    FrameWatchdog(double limitSeconds, Handler onStuck);
    ~FrameWatchdog();
    FrameWatchdog(const FrameWatchdog&) = delete;
    FrameWatchdog& operator=(const FrameWatchdog&) = delete;

    void FrameStarted();
    void FrameEnded();

private:
    void Watch();

    using Clock = std::chrono::steady_clock;
    const Clock::duration limit_;
    Handler onStuck_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool inFrame_ = false;
    bool fired_ = false;
    bool stop_ = false;
    Clock::time_point started_{};
    std::thread thread_;
};

// Starts and ends the watch around one frame, however the frame is left.
class WatchedFrame {
public:
    explicit WatchedFrame(FrameWatchdog* dog) : dog_(dog) {
        if (dog_) dog_->FrameStarted();
    }
    ~WatchedFrame() {
        if (dog_) dog_->FrameEnded();
    }
    WatchedFrame(const WatchedFrame&) = delete;
    WatchedFrame& operator=(const WatchedFrame&) = delete;

private:
    FrameWatchdog* dog_;
};

}  // namespace engine
