#pragma once
// One T per Runtime, made on first use and destroyed with the Runtime.
//
// Runtime::SetService would be the natural home, but it does not compile yet
// (its map default-constructs a deleter-typed unique_ptr). Until it does, the
// state rides on a no-op hook: the Runtime drops its hooks after its objects,
// which ends the state at the right time, and a new Runtime gets a fresh one.
#include <memory>

#include "engine/core/Runtime.h"

namespace engine::detail {

template <class T>
T& RuntimeLocal() {
    static std::weak_ptr<T> current;
    if (auto state = current.lock()) return *state;
    auto state = std::make_shared<T>();
    Runtime::Current().AddHook(Phase::FrameEnd, [state] {});
    current = state;
    return *state;
}

}  // namespace engine::detail
