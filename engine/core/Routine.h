#pragma once
// Routines: C++20 coroutines driven by the frame loop.
//
//   Routine Blink(Component* self) { co_await Seconds(0.5f); ... }
//   StartRoutine(Blink(this));
//
// A routine belongs to the component that started it: it stops when that
// component is destroyed or its object deactivated. Waits are plain values, so
// one wait object may be awaited by any number of routines at once.
#include <cstdint>
#include <exception>
#include <functional>

#include "engine/core/Coroutine.h"

namespace engine {

class RoutineScheduler;

enum class WaitKind : uint8_t {
    None,
    NextFrame,
    EndOfFrame,
    FixedStep,
    Seconds,
    RealSeconds,
    Until
};

struct RoutineHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        uint32_t slot = 0;
        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

// Base of every awaitable wait: tells the scheduler what the routine waits for.
struct WaitBase {
    WaitKind kind = WaitKind::NextFrame;
    float seconds = 0;
    const std::function<bool()>* predicate = nullptr;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame : WaitBase {
    NextFrame() { kind = WaitKind::NextFrame; }
};
struct EndOfFrame : WaitBase {
    EndOfFrame() { kind = WaitKind::EndOfFrame; }
};
struct FixedStep : WaitBase {
    FixedStep() { kind = WaitKind::FixedStep; }
};
// Scaled game time: frozen while the time scale is 0.
struct Seconds : WaitBase {
    explicit Seconds(float s) {
        kind = WaitKind::Seconds;
        seconds = s;
    }
};
// Unscaled time: runs on while the game is paused.
struct RealSeconds : WaitBase {
    explicit RealSeconds(float s) {
        kind = WaitKind::RealSeconds;
        seconds = s;
    }
};
// Checked once a frame with the timed waits; the predicate must outlive the wait.
struct WaitUntil : WaitBase {
    explicit WaitUntil(const std::function<bool()>& pred) {
        kind = WaitKind::Until;
        predicate = &pred;
    }
};

}  // namespace engine
