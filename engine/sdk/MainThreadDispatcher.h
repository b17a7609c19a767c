#pragma once
// The one way from a service's thread back to the main loop. Actions posted
// from any thread run on the main loop in arrival order, each as a short
// routine that invokes the action and then waits one frame.
//
// The queue is process-wide and locked; the component that drains it lives in
// the persistent scene and is made on first request. Each frame it takes one
// entry at a time under the lock and runs it with the lock released, so an
// action may post another (it runs in the same drain) without deadlock.
#include <cstddef>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {

class MainThreadDispatcher : public Component {
public:
    // Main thread: the live dispatcher, made now when there is none.
    static MainThreadDispatcher& Instance();
    static bool Exists();  // main thread

    // Any thread. Throws std::invalid_argument for an empty action.
    static void Enqueue(std::function<void()> action);
    // Any thread. Entries posted and not yet started.
    static size_t QueuedCount();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static Routine RunThenWait(std::function<void()> action);
};

}  // namespace engine
