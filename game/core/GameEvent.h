#pragma once
// A small typed event, raised at once on the main loop: how a lower game
// folder tells a higher one what happened without knowing who listens.
// Handlers run in the order they subscribed; a handler may subscribe or
// unsubscribe others (one removed during a raise is not called). A listener that
// dies before the event's owner unsubscribes in its OnDestroy.
#include <functional>
#include <utility>
#include <vector>

namespace game {

template <class... Args>
class GameEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns a token for Unsubscribe (never 0).
    int Subscribe(Handler handler) {
        handlers_.emplace_back(++last_, std::move(handler));
        return last_;
    }
    void Unsubscribe(int token) {
        std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
    }
    void Raise(Args... args) const {
        const auto copy = handlers_;
        for (const auto& h : copy)
            if (Subscribed(h.first)) h.second(args...);  // not one removed meanwhile
    }
    size_t SubscriberCount() const { return handlers_.size(); }

private:
    bool Subscribed(int token) const {
        for (const auto& h : handlers_)
            if (h.first == token) return true;
        return false;
    }
    std::vector<std::pair<int, Handler>> handlers_;
    int last_ = 0;
};

}  // namespace game
