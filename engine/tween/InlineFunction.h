/*
 * Stores the callable's bytes in the object and reaches them through two function pointers.
 * Emplace constructs the callable and sets invoke_, plus manage_ when the type needs real moves or
 * destruction. Moving transfers the callable and empties the source, and Reset destroys what is
 * held. A null invoke_ marks the empty state that operator bool reports.
 */
#pragma once
// A callable kept in fixed inline storage: never allocates. Tween callbacks
// use it so that building and firing tweens costs no heap traffic once the
// pool is warm. A callable too big for the buffer fails to compile; capture a
// pointer or a Ref instead of whole objects.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature, size_t Size = 48>
class InlineFunction;

template <class R, class... Args, size_t Size>
class InlineFunction<R(Args...), Size> {
public:
    InlineFunction() = default;
    InlineFunction(std::nullptr_t) {}
    // The constraint keeps this constructor from competing with the move constructor, and rejects
    // callables whose signature does not fit.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, InlineFunction> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) InlineFunction(F&& f) {
        Emplace(std::forward<F>(f));
    }
    InlineFunction(InlineFunction&& other) noexcept { MoveFrom(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    template <class F>
    void Emplace(F&& f) {
        using Fn = std::decay_t<F>;
        static_assert(sizeof(Fn) <= Size,
                      "callable captures too much for the inline buffer: capture a pointer or a "
                      "Ref instead of whole objects");
        static_assert(alignof(Fn) <= alignof(std::max_align_t), "over-aligned callable");
        // The move operations are declared noexcept, so a throwing move of the callable would
        // terminate the program.
        static_assert(std::is_nothrow_move_constructible_v<Fn>,
                      "callable must be nothrow move-constructible");
        Reset();
        // A null function pointer leaves the object empty instead of holding something that
        // crashes when called.
        if constexpr (std::is_pointer_v<Fn>) {
            if (f == nullptr) return;
        }
        ::new (static_cast<void*>(storage_)) Fn(std::forward<F>(f));
        // Set after construction, so if the callable's constructor throws, the object still counts
        // as empty.
        invoke_ = [](void* s, Args... args) -> R {
            return (*static_cast<Fn*>(s))(std::forward<Args>(args)...);
        };
        // Types that are trivial to copy and destroy leave manage_ null; MoveFrom then copies raw
        // bytes and Reset has nothing to destroy.
        if constexpr (!std::is_trivially_copyable_v<Fn> || !std::is_trivially_destructible_v<Fn>) {
            manage_ = [](void* self, void* from) {
                if (from) {
                    ::new (self) Fn(std::move(*static_cast<Fn*>(from)));
                    static_cast<Fn*>(from)->~Fn();
                } else {
                    static_cast<Fn*>(self)->~Fn();
                }
            };
        }
    }

    // Must not be called while empty, since invoke_ is then null. The call is const but the
    // callable is not: the cast lets a mutable lambda change its own state.
    R operator()(Args... args) const {
        return invoke_(const_cast<unsigned char*>(storage_), std::forward<Args>(args)...);
    }
    explicit operator bool() const { return invoke_ != nullptr; }

    void Reset() {
        if (manage_) manage_(storage_, nullptr);
        invoke_ = nullptr;
        manage_ = nullptr;
    }

private:
    using Invoke = R (*)(void*, Args...);
    // from != null: move-construct self from `from` and destroy it; else destroy self.
    using Manage = void (*)(void* self, void* from);

    // Expects this object to be empty already, so assignment calls Reset first. If the source is
    // empty too, nothing changes.
    void MoveFrom(InlineFunction& other) {
        if (!other.invoke_) return;
        if (other.manage_) {
            other.manage_(storage_, other.storage_);
        } else {
            std::memcpy(storage_, other.storage_, Size);
        }
        invoke_ = other.invoke_;
        manage_ = other.manage_;
        // The callable has left the source, so clearing its pointers keeps its destructor from
        // destroying it a second time.
        other.invoke_ = nullptr;
        other.manage_ = nullptr;
    }

    Invoke invoke_ = nullptr;
    Manage manage_ = nullptr;
    alignas(std::max_align_t) unsigned char storage_[Size];
};

}  // namespace engine
