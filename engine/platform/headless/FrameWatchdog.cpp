/*
 * A second thread sleeps until the current frame's deadline and calls the handler if that frame is
 * still running. The mutex guards the flags and start time shared by both threads.
 */
#include "engine/platform/headless/FrameWatchdog.h"

namespace engine {

// `thread_` is declared last in the class, so the members Watch() uses are constructed before the
// thread starts.
FrameWatchdog::FrameWatchdog(double limitSeconds, Handler onStuck)
    : limit_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(limitSeconds > 0 ? limitSeconds : 0))),
      onStuck_(std::move(onStuck)),
      thread_([this] { Watch(); }) {}

FrameWatchdog::~FrameWatchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // The join also waits for a handler that is still running.
    thread_.join();
}

void FrameWatchdog::FrameStarted() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inFrame_ = true;
        started_ = Clock::now();
    }
    wake_.notify_all();
}

void FrameWatchdog::FrameEnded() {
    // No wake-up is needed: the watcher finds `inFrame_` false when its wait ends.
    std::lock_guard<std::mutex> lock(mutex_);
    inFrame_ = false;
}

void FrameWatchdog::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (!inFrame_ || fired_) {
            wake_.wait(lock);
            continue;
        }
        // Frame starts are only ever later: a wake-up before the deadline just looks again.
        const Clock::time_point deadline = started_ + limit_;
        if (Clock::now() < deadline) {
            wake_.wait_until(lock, deadline);
            continue;
        }
        // Not reset by later frames, so the handler runs at most once per watchdog.
        fired_ = true;
        const double ran = std::chrono::duration<double>(Clock::now() - started_).count();
        // Unlocked so a slow handler cannot block FrameStarted() or FrameEnded().
        lock.unlock();
        if (onStuck_) onStuck_(ran);
        lock.lock();
    }
}

}  // namespace engine
