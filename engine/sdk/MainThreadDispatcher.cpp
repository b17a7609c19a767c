/*
 * Carries work from any thread to the main loop through one locked queue shared by the whole
 * process. Posting only appends an entry; the component's frame update empties the queue and
 * starts one routine per entry. Posting does not create the component, so entries wait until one
 * is live.
 */
#include "engine/sdk/MainThreadDispatcher.h"

#include <deque>
#include <mutex>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> entries;
};

Queue& TheQueue() {
    static Queue* queue = new Queue();  // never destroyed: threads may post at exit
    return *queue;
}

Ref<MainThreadDispatcher> g_instance;  // main thread only, like every Ref

}  // namespace

MainThreadDispatcher& MainThreadDispatcher::Instance() {
    if (MainThreadDispatcher* live = g_instance.Get()) return *live;
    if (auto* found = Runtime::Current().FindObjectOfType<MainThreadDispatcher>(true)) {
        g_instance = found;
        return *found;
    }
    GameObject* go = GameObject::Create("MainThreadDispatcher");
    DontDestroyOnLoad(go);
    auto* made = go->AddComponent<MainThreadDispatcher>();
    g_instance = made;
    return *made;
}

bool MainThreadDispatcher::Exists() {
    return g_instance.Get() != nullptr;
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    if (!action) throw std::invalid_argument("MainThreadDispatcher::Enqueue: the action is empty");
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.entries.push_back(std::move(action));
}

size_t MainThreadDispatcher::QueuedCount() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.entries.size();
}

void MainThreadDispatcher::Awake() {
    // A second dispatcher removes its whole game object, so one component stays responsible for
    // the queue.
    if (MainThreadDispatcher* live = g_instance.Get(); live && live != this) {
        Destroy(&GetGameObject());
        return;
    }
    g_instance = this;
    DontDestroyOnLoad(&GetGameObject());
}

void MainThreadDispatcher::Update() {
    Queue& q = TheQueue();
    // The loop ends only on an empty queue, so an action must not post itself again every time it
    // runs.
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard lock(q.mutex);
            if (q.entries.empty()) return;
            action = std::move(q.entries.front());
            q.entries.pop_front();
        }
        StartRoutine(RunThenWait(std::move(action)));
    }
}

void MainThreadDispatcher::OnDestroy() {
    // A duplicate discarded by Awake stops here, leaving the live instance and its waiting entries
    // alone.
    if (g_instance.Get() != this) return;
    g_instance.Reset();
    // What was posted for this main loop cannot run in another one.
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.entries.clear();
}

// The action is taken by value so that it lives in the coroutine's own frame; a reference to
// Update's local would dangle after the wait.
Routine MainThreadDispatcher::RunThenWait(std::function<void()> action) {
    action();
    co_await NextFrame();
}

}  // namespace engine
