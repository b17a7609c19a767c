#pragma once
// A value that tells its subscribers when a write changes it. Subscribing and
// unsubscribing may happen on any thread: the callback list is immutable and
// replaced whole with a compare-and-swap, so a writer always walks a
// consistent list and never holds a lock while callbacks run.
#include <memory>
#include <mutex>
#include <vector>

namespace game {

// A parameterless callback bound to an object and a method. Two callbacks are
// equal when they name the same object and method, however they were built.
class Callback {
public:
    template <auto Method, class C>
    static Callback Bind(C* object) {
        Callback cb;
        cb.object_ = object;
        cb.thunk_ = [](void* o) { (static_cast<C*>(o)->*Method)(); };
        return cb;
    }
    static Callback Function(void (*fn)()) {
        Callback cb;
        cb.object_ = reinterpret_cast<void*>(fn);
        cb.thunk_ = [](void* o) { reinterpret_cast<void (*)()>(o)(); };
        return cb;
    }
    void operator()() const { thunk_(object_); }
    // The thunk is one per method (a distinct lambda per template instance), so
    // comparing it compares the method.
    bool operator==(const Callback& o) const { return object_ == o.object_ && thunk_ == o.thunk_; }

private:
    void* object_ = nullptr;
    void (*thunk_)(void*) = nullptr;
};

template <class T>
class ObservableProperty {
public:
    explicit ObservableProperty(T initialValue = T{}) : value_(initialValue) {}

    const T& Value() const { return value_; }
    void SetValue(const T& v) {
        if (value_ == v) return;
        value_ = v;
        auto list = Load();
        if (!list) return;
        for (const Callback& cb : *list) cb();
    }
    ObservableProperty& operator=(const T& v) {
        SetValue(v);
        return *this;
    }

    void Subscribe(const Callback& cb) {
        Update([&](const List* cur) {
            auto next = cur ? std::make_shared<List>(*cur) : std::make_shared<List>();
            next->push_back(cb);
            return next;
        });
    }
    // Removes the last equal subscription; nothing when none is subscribed.
    void Unsubscribe(const Callback& cb) {
        Update([&](const List* cur) -> std::shared_ptr<List> {
            if (!cur) return nullptr;
            auto next = std::make_shared<List>(*cur);
            for (auto it = next->rbegin(); it != next->rend(); ++it)
                if (*it == cb) {
                    next->erase(std::next(it).base());
                    return next;
                }
            return nullptr;  // unchanged
        });
    }
    size_t SubscriberCount() const {
        auto list = Load();
        return list ? list->size() : 0;
    }

private:
    using List = std::vector<Callback>;
    using Ptr = std::shared_ptr<const List>;

    // The pointer itself is guarded by a small lock held only to copy or swap
    // it; lists are built outside it. (libstdc++ 12's std::atomic<shared_ptr>
    // releases its internal lock with relaxed order in load(), which races
    // with the next swap on weakly ordered CPUs, so it is not used.)
    Ptr Load() const {
        std::lock_guard lock(listMutex_);
        return list_;
    }
    // Installs `desired` if the list is still `expected`; else `expected` gets the current one.
    bool Swap(Ptr& expected, Ptr desired) {
        std::lock_guard lock(listMutex_);
        if (list_ != expected) {
            expected = list_;
            return false;
        }
        list_ = std::move(desired);
        return true;
    }
    mutable std::mutex listMutex_;
    Ptr list_;

    template <class Build>
    void Update(Build build) {
        Ptr cur = Load();
        for (;;) {
            std::shared_ptr<List> next = build(cur.get());
            if (!next) return;
            if (Swap(cur, Ptr(std::move(next)))) return;
            // Another thread installed a list in between: `cur` now holds it, rebuild.
        }
    }

    T value_;
};

}  // namespace game
