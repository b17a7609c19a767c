#pragma once
// The clock and delivery thread of the simulated services. Every simulated
// callback is a task posted here with a delay.
//
//   Threaded: one worker thread runs tasks when their real time comes (the game).
//   Manual:   nothing runs until Advance(seconds); the due tasks then run on a
//             worker thread, and Advance returns once they have (tests).
//   Inline:   as Manual, but the tasks run on the thread calling Advance (the
//             web build, which has no threads; its frame loop advances it).
//   Worker:   as Threaded, a worker thread runs the tasks while the caller goes
//             on, but on the clock Advance moves (a headless run at full speed
//             with the delivery threads of the window build).
//
// Tasks run one at a time, in due order (ties in posting order), never under
// the scheduler's lock, so a task may post more tasks.
#include <functional>
#include <memory>
#include <thread>

namespace engine {

class SimScheduler {
public:
    enum class Mode { Threaded, Manual, Inline, Worker };

    explicit SimScheduler(Mode mode);
    // Stops the worker; tasks not yet due are dropped.
    ~SimScheduler();
    SimScheduler(const SimScheduler&) = delete;
    SimScheduler& operator=(const SimScheduler&) = delete;

    Mode GetMode() const { return mode_; }
    // Seconds on the scheduler's clock. Inside a task: the time it was due.
    double Now() const;
    void Post(double delaySeconds, std::function<void()> task);

    // Manual and Inline: moves the clock on and runs every task due by then,
    // including tasks those tasks post. Worker: moves the clock on and returns
    // at once; the worker runs what is due. Ignored in Threaded mode. Must not
    // be called from inside a task.
    void Advance(double seconds);
    size_t Pending() const;

private:
    struct Inner;
    static void RunDue(Inner& in, double until);
    static void WorkerLoop(const std::shared_ptr<Inner>& in);

    const Mode mode_;
    // The worker holds the state too, so it stays valid if the last owner lets
    // go from inside a task (the worker is then detached, not joined).
    std::shared_ptr<Inner> inner_;
    std::thread worker_;
};

}  // namespace engine
