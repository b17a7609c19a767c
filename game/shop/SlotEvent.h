#pragma once
// A one-argument event for the selector's slots. Listeners run in the order
// they were added; a listener added while the event runs waits for the next one.
#include <functional>
#include <vector>

namespace game {

template <class Arg>
class SlotEvent {
public:
    void AddListener(std::function<void(Arg&)> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }
    void Invoke(Arg& arg) {
        auto running = listeners_;
        for (auto& fn : running) fn(arg);
    }

private:
    std::vector<std::function<void(Arg&)>> listeners_;
};

}  // namespace game
