/*
 * Keeps delayed tasks in a queue ordered by due time and runs them one by one with the lock
 * released. Post stamps a task with the current clock plus its delay. In Threaded and Worker modes
 * WorkerLoop takes tasks on a lasting thread; in Manual and Inline modes Advance drives RunDue.
 * All of them share one Inner, whose mutex guards the queue, the manual clock and the stopping
 * flag.
 */
#include "engine/sdk/SimScheduler.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

struct SimScheduler::Inner {
    struct Task {
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    // std::priority_queue puts the largest element on top, so comparing with "later" brings the
    // earliest task there. Equal due times fall back to seq, which keeps posting order.
    struct Later {
        bool operator()(const Task& a, const Task& b) const {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };

    explicit Inner(Mode m) : mode(m), start(std::chrono::steady_clock::now()) {}

    double RealNow() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Under the lock.
    double NowLocked() const { return mode == Mode::Threaded ? RealNow() : manualNow; }
    Task PopTop() {
        // The queue's top is const; the task is moved out just before the pop.
        Task t = std::move(const_cast<Task&>(tasks.top()));
        tasks.pop();
        return t;
    }

    const Mode mode;
    const std::chrono::steady_clock::time_point start;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::priority_queue<Task, std::vector<Task>, Later> tasks;
    std::uint64_t nextSeq = 0;
    // The clock in every mode but Threaded; it moves only through Advance.
    double manualNow = 0;
    bool stopping = false;
};

namespace {

void RunGuarded(std::function<void()>& fn) {
    // A throwing callback must not take the delivery thread down with it.
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("A simulated service callback threw: ") + e.what());
    } catch (...) {
        Log::Error("A simulated service callback threw a non-standard exception.");
    }
}

}  // namespace

SimScheduler::SimScheduler(Mode mode) : mode_(mode), inner_(std::make_shared<Inner>(mode)) {
    // The thread gets its own shared pointer to Inner rather than this, so it can finish its loop
    // after the scheduler is destroyed.
    if (mode_ == Mode::Threaded || mode_ == Mode::Worker)
        worker_ = std::thread([in = inner_] { WorkerLoop(in); });
}

SimScheduler::~SimScheduler() {
    {
        std::lock_guard lock(inner_->mutex);
        inner_->stopping = true;
        // Dropped now, on this thread: their captures may own things that
        // expect to be released outside the delivery thread.
        while (!inner_->tasks.empty()) inner_->tasks.pop();
    }
    inner_->wake.notify_all();
    if (!worker_.joinable()) return;
    // A task may release the last owner, which runs this destructor on the worker itself; a thread
    // cannot join itself.
    if (worker_.get_id() == std::this_thread::get_id())
        worker_.detach();
    else
        worker_.join();
}

double SimScheduler::Now() const {
    std::lock_guard lock(inner_->mutex);
    return inner_->NowLocked();
}

void SimScheduler::Post(double delaySeconds, std::function<void()> task) {
    if (!task) return;
    if (!(delaySeconds > 0)) delaySeconds = 0;  // also catches NaN
    {
        std::lock_guard lock(inner_->mutex);
        // Once the destructor has begun, new tasks are dropped silently.
        if (inner_->stopping) return;
        inner_->tasks.push(
            Inner::Task{inner_->NowLocked() + delaySeconds, inner_->nextSeq++, std::move(task)});
    }
    // Wakes a worker that sleeps for a later task, so that it looks at the new top of the queue.
    inner_->wake.notify_all();
}

size_t SimScheduler::Pending() const {
    std::lock_guard lock(inner_->mutex);
    return inner_->tasks.size();
}

void SimScheduler::Advance(double seconds) {
    if (mode_ == Mode::Threaded) return;
    double until;
    {
        std::lock_guard lock(inner_->mutex);
        // A negative or NaN step counts as 0. Advance(0) still runs what is already due, such as
        // tasks posted with no delay.
        until = inner_->manualNow + (seconds > 0 ? seconds : 0);
    }
    if (mode_ == Mode::Inline) {
        RunDue(*inner_, until);
        return;
    }
    if (mode_ == Mode::Worker) {
        {
            std::lock_guard lock(inner_->mutex);
            inner_->manualNow = until;
        }
        inner_->wake.notify_all();
        return;
    }
    // A fresh thread for each call, joined before returning, so callbacks run off the caller's
    // thread yet are finished when Advance returns.
    std::thread delivery([in = inner_, until] { RunDue(*in, until); });
    delivery.join();
}

void SimScheduler::RunDue(Inner& in, double until) {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(in.mutex);
            if (in.stopping || in.tasks.empty() || in.tasks.top().due > until) {
                if (in.manualNow < until) in.manualNow = until;
                return;
            }
            // Steps the clock to the task's due time before running it, so follow-up tasks are
            // timed from there. With Advance(2) from 0, a task due at 1 that posts one with delay
            // 0.5 gets it run at 1.5, in the same call.
            if (in.manualNow < in.tasks.top().due) in.manualNow = in.tasks.top().due;
            fn = in.PopTop().fn;
        }
        RunGuarded(fn);
    }
}

void SimScheduler::WorkerLoop(const std::shared_ptr<Inner>& inPtr) {
    Inner& in = *inPtr;
    std::unique_lock lock(in.mutex);
    while (!in.stopping) {
        if (in.tasks.empty()) {
            in.wake.wait(lock);
            continue;
        }
        if (in.mode == Mode::Worker) {
            // Due once Advance has moved the clock past it; a task sees its own due time.
            if (in.tasks.top().due > in.manualNow) {
                in.wake.wait(lock);
                continue;
            }
        } else {
            const double wait = in.tasks.top().due - in.RealNow();
            if (wait > 0) {
                // The wait can end early through a new post, the destructor or a spurious wake-up,
                // so the loop checks everything again.
                in.wake.wait_for(lock, std::chrono::duration<double>(wait));
                continue;
            }
        }
        std::function<void()> fn = in.PopTop().fn;
        lock.unlock();
        RunGuarded(fn);
        fn = nullptr;  // release the captures before taking the lock again
        lock.lock();
    }
}

}  // namespace engine
