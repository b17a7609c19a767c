#pragma once
// Lets service callbacks reach their owner only while it lives. The owner
// holds the guard; callbacks hold a Link. Close() (from the owner's teardown,
// on the main thread) waits for callbacks already inside and turns later ones
// away, so a late callback on a service thread never touches a freed owner.
//
//   sdk->Load(..., [link = guard.MakeLink()](auto ad, auto err) {
//       link.With([&](Owner& o) { o.Store(ad); });
//   });
//
// A callback must not close its own guard (it would wait for itself).
#include <condition_variable>
#include <memory>
#include <mutex>

namespace engine {

template <class Owner>
class CallbackGuard {
    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        Owner* owner = nullptr;
        int inside = 0;
    };

public:
    class Link {
    public:
        Link() = default;
        // Runs f(owner) if the owner is still there; false when it is gone.
        template <class F>
        bool With(F&& f) const {
            if (!state_) return false;
            Owner* owner;
            {
                std::lock_guard lock(state_->mutex);
                owner = state_->owner;
                if (!owner) return false;
                ++state_->inside;
            }
            struct Leave {
                State* s;
                ~Leave() {
                    std::lock_guard lock(s->mutex);
                    if (--s->inside == 0) s->idle.notify_all();
                }
            } leave{state_.get()};
            f(*owner);
            return true;
        }

    private:
        friend class CallbackGuard;
        explicit Link(std::shared_ptr<State> s) : state_(std::move(s)) {}
        std::shared_ptr<State> state_;
    };

    explicit CallbackGuard(Owner* owner) : state_(std::make_shared<State>()) {
        state_->owner = owner;
    }
    ~CallbackGuard() { Close(); }
    CallbackGuard(const CallbackGuard&) = delete;
    CallbackGuard& operator=(const CallbackGuard&) = delete;

    Link MakeLink() const { return Link(state_); }
    void Close() {
        std::unique_lock lock(state_->mutex);
        state_->owner = nullptr;
        state_->idle.wait(lock, [this] { return state_->inside == 0; });
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace engine
