#pragma once
// A multi-handler event raised by an outside service, possibly from its own
// threads. Handlers run in the order they were added, outside the event's lock,
// so a handler may add or remove handlers (the change applies to the next raise).
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class SdkEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns a token for Remove; empty handlers are ignored (token 0).
    int Add(Handler handler) {
        if (!handler) return 0;
        std::lock_guard lock(mutex_);
        auto next = handlers_ ? std::make_shared<List>(*handlers_) : std::make_shared<List>();
        next->emplace_back(++lastToken_, std::move(handler));
        handlers_ = std::move(next);
        return lastToken_;
    }
    void Remove(int token) {
        std::lock_guard lock(mutex_);
        if (!handlers_) return;
        auto next = std::make_shared<List>(*handlers_);
        std::erase_if(*next, [token](const auto& e) { return e.first == token; });
        handlers_ = std::move(next);
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        handlers_.reset();
    }
    size_t Count() const {
        std::lock_guard lock(mutex_);
        return handlers_ ? handlers_->size() : 0;
    }
    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = handlers_;
        }
        if (!snapshot) return;
        for (const auto& entry : *snapshot) entry.second(args...);
    }

private:
    using List = std::vector<std::pair<int, Handler>>;
    mutable std::mutex mutex_;
    std::shared_ptr<const List> handlers_;
    int lastToken_ = 0;
};

}  // namespace engine
