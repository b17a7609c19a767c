/*
 * Turns a scene name into live objects: the source parses it, then Activate builds the result,
 * swaps the scenes and tells the loaded handlers. Immediate, end-of-frame and asynchronous loads
 * differ in when and where they parse, but share that last step. Queued loads take effect only
 * when the runtime calls ActivateReady and RunPendingLoad. A failure in either step is logged and
 * recorded for TakeFailure.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

SceneManager::SceneManager(Runtime& runtime) : runtime_(runtime) {}

SceneManager::~SceneManager() {
    // Destroying a joinable std::thread ends the program, so a parse still running is waited for.
    for (auto& op : pendingAsync_)
        if (op->worker_.joinable()) op->worker_.join();
}

Scene& SceneManager::CreateScene(const std::string& name, bool dormant) {
    scenes_.push_back(std::unique_ptr<Scene>(new Scene(runtime_, name, dormant)));
    return *scenes_.back();
}

Scene* SceneManager::GetSceneByName(const std::string& name) const {
    for (auto& s : scenes_)
        if (s->Name() == name && !s->Dormant()) return s.get();
    return nullptr;
}

int SceneManager::SubscribeSceneLoaded(LoadedHandler handler) {
    int id = nextHandlerId_++;
    loadedHandlers_.emplace_back(id, std::move(handler));
    return id;
}

void SceneManager::UnsubscribeSceneLoaded(int id) {
    std::erase_if(loadedHandlers_, [id](auto& p) { return p.first == id; });
}

void SceneManager::RecordFailure(const std::string& name, const std::string& error) {
    if (!failure_) failure_ = SceneLoadFailure{name, error};
}

std::optional<SceneLoadFailure> SceneManager::TakeFailure() {
    // Moving from an optional leaves it engaged; the reset is what lets RecordFailure store the
    // next failure.
    std::optional<SceneLoadFailure> f = std::move(failure_);
    failure_.reset();
    return f;
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    pendingSync_.emplace_back(name, mode);
}

bool SceneManager::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    if (!source_) {
        Log::Error("Cannot load scene '" + name + "': no scene source is set");
        RecordFailure(name, "no scene source is set");
        return false;
    }
    std::string error;
    auto parsed = source_->Parse(name, error);
    if (!parsed) {
        Log::Error("Cannot load scene '" + name + "': " + error);
        RecordFailure(name, error);
        return false;
    }
    return Activate(name, mode, parsed);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name,
                                                             LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    op->name_ = name;
    op->mode_ = mode;
    auto source = source_;
    // The closure holds its own reference to the source, so a later SetSource does not affect a
    // parse under way.
    auto work = [op, source, name]() {
        if (!source) {
            op->error_ = "no scene source is set";
        } else {
            op->result_ = source->Parse(name, op->error_);
        }
        // Loading is done; the rest (0.9 → 1) is activation.
        op->progress_.store(0.9f);
        // Stored last, so that whoever sees the flag also sees the result and error written before
        // it.
        op->parsed_.store(true);
    };
    if (threaded_)
        op->worker_ = std::thread(work);
    else
        work();
    pendingAsync_.push_back(op);
    return op;
}

void SceneManager::ActivateReady() {
    // The index advances only past operations that stay; an erase moves the next one into the same
    // slot.
    for (size_t i = 0; i < pendingAsync_.size();) {
        auto op = pendingAsync_[i];
        if (!op->parsed_.load()) {
            ++i;
            continue;
        }
        if (op->worker_.joinable()) op->worker_.join();
        if (!op->result_) {
            Log::Error("Cannot load scene '" + op->name_ + "': " + op->error_);
            RecordFailure(op->name_, op->error_);
            op->failed_.store(true);
            op->done_.store(true);
            pendingAsync_.erase(pendingAsync_.begin() + i);
            continue;
        }
        if (!op->allow_.load()) {
            if (prepareWhileHeld_ && !op->prepared_ && source_)
                op->prepared_ = source_->Prepare(op->result_);
            ++i;
            continue;
        }
        // Removed before Activate, whose handlers may start another load and so reallocate the
        // list; the local op keeps the operation alive.
        pendingAsync_.erase(pendingAsync_.begin() + i);
        bool ok = Activate(op->name_, op->mode_, op->result_);
        op->result_.reset();
        op->failed_.store(!ok);
        op->progress_.store(1.0f);
        op->done_.store(true);
    }
}

void SceneManager::RunPendingLoad() {
    if (pendingSync_.empty()) return;
    auto [name, mode] = pendingSync_.back();  // the last request wins
    // Cleared before loading, so a LoadScene call made by a handler stays queued for the next run.
    // Requests for A and then B load only B, even if B is additive.
    pendingSync_.clear();
    LoadSceneNow(name, mode);
}

void SceneManager::UnloadScene(Scene& scene) {
    runtime_.DestroyScene(scene);
    if (active_ == &scene) active_ = nullptr;
    // This frees the Scene, so the caller's reference dangles afterwards.
    std::erase_if(scenes_, [&](auto& s) { return s.get() == &scene; });
}

bool SceneManager::Activate(const std::string& name, LoadSceneMode mode,
                            const std::shared_ptr<void>& parsed) {
    Scene& scene = CreateScene(name, false);
    std::string error;
    runtime_.BeginBatch();
    // Building comes before any unloading, so a failed build leaves the previous scene loaded and
    // active.
    bool ok = source_ && source_->Build(scene, parsed, error);
    if (!ok) {
        // Never leave half a scene behind.
        runtime_.batchObjects_.clear();
        runtime_.EndBatch();
        UnloadScene(scene);
        Log::Error("Cannot build scene '" + name + "': " + error);
        RecordFailure(name, error);
        return false;
    }
    if (mode == LoadSceneMode::Single) {
        // Gathered first because UnloadScene erases from scenes_, which would invalidate the loop
        // over it.
        std::vector<Scene*> old;
        for (auto& s : scenes_)
            if (s.get() != &scene && !s->Dormant() && s.get() != &runtime_.PersistentScene())
                old.push_back(s.get());
        for (Scene* s : old) UnloadScene(*s);
    }
    // Set before the batch ends, so code run as the objects wake already finds the new scene
    // active.
    active_ = &scene;
    runtime_.EndBatch();
    // A copy, so handlers may subscribe or unsubscribe while it is walked; one removed midway is
    // still called this time.
    auto handlers = loadedHandlers_;
    for (auto& [id, h] : handlers) h(scene, mode);
    return true;
}

}  // namespace engine
