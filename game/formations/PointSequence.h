#pragma once
// A lazily produced, restartable run of formation points.
//
//   for (const engine::Vector3& p : formation.EvaluatePoints()) { ... }
//
// Every begin() starts a fresh traversal from the first point, and the layout's
// loop only runs as far as the caller reads, so it sees the settings as they are
// at each step. The traversal checks its owner before every step: once the
// owning object is destroyed the traversal simply ends instead of reading freed
// memory.
#include <cstddef>
#include <exception>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace game {

class PointSequence {
public:
    // What a layout writes its loop as: a coroutine that co_yields each point.
    class Generator {
    public:
        struct promise_type {
            engine::Vector3 current{0, 0, 0};
            std::exception_ptr error;

            Generator get_return_object() { return Generator(Handle::from_promise(*this)); }
            // Nothing runs until the first point is asked for.
            engine::coro::suspend_always initial_suspend() noexcept { return {}; }
            engine::coro::suspend_always final_suspend() noexcept { return {}; }
            engine::coro::suspend_always yield_value(const engine::Vector3& p) noexcept {
                current = p;
                return {};
            }
            void return_void() {}
            void unhandled_exception() { error = std::current_exception(); }
        };
        using Handle = engine::coro::coroutine_handle<promise_type>;

        Generator(Generator&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
        Generator& operator=(Generator&& o) noexcept;
        Generator(const Generator&) = delete;
        Generator& operator=(const Generator&) = delete;
        ~Generator();

    private:
        friend class PointSequence;
        explicit Generator(Handle h) : handle_(h) {}
        Handle handle_;
    };

    struct End {};

    // Single-pass and move-only: each one owns its own traversal.
    class Iterator {
    public:
        using value_type = engine::Vector3;
        using difference_type = std::ptrdiff_t;
        using iterator_concept = std::input_iterator_tag;

        Iterator(Iterator&&) noexcept = default;
        Iterator& operator=(Iterator&&) noexcept = default;

        const engine::Vector3& operator*() const { return generator_.handle_.promise().current; }
        Iterator& operator++() {
            Advance();
            return *this;
        }
        void operator++(int) { Advance(); }
        bool operator==(End) const { return !generator_.handle_; }

    private:
        friend class PointSequence;
        Iterator(engine::ObjectId owner, Generator g);
        void Advance();

        engine::ObjectId owner_;
        Generator generator_;
    };

    using Factory = std::function<Generator()>;

    // No points at all.
    PointSequence() = default;
    // owner: the object the layout reads; make: starts one traversal.
    PointSequence(engine::ObjectId owner, Factory make) : owner_(owner), make_(std::move(make)) {}

    Iterator begin() const;
    End end() const { return {}; }

    // One full traversal, collected.
    std::vector<engine::Vector3> ToVector() const;

private:
    engine::ObjectId owner_;
    Factory make_;
};

}  // namespace game
