#pragma once
// Loads scenes by name. Parsing the file is the job of a SceneSource (the data
// module's JSON loader); this class owns timing: synchronous loads take effect
// at the end of the frame, asynchronous ones parse on a worker thread, hold at
// progress 0.9 until activation is allowed, and activate at the next frame start.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class Runtime;
class Scene;

enum class LoadSceneMode { Single, Additive };

// A scene that could not be loaded: its name and why (file, JSON path, what).
struct SceneLoadFailure {
    std::string scene;
    std::string error;
};

class SceneSource {
public:
    virtual ~SceneSource() = default;
    // May run on a worker thread: read and check the whole file. Null and an
    // error message when the scene cannot be loaded.
    virtual std::shared_ptr<void> Parse(const std::string& name, std::string& error) = 0;
    // Main thread: make the objects of a parsed scene. They wake up afterwards.
    virtual bool Build(Scene& scene, const std::shared_ptr<void>& parsed, std::string& error) = 0;
    // Main thread, optional: one small share of what Build will need, done
    // ahead while the scene waits for its activation. True once nothing is
    // left. A fault here is left for Build to report.
    virtual bool Prepare(const std::shared_ptr<void>& parsed) { return true; }
};

class AsyncOperation {
public:
    float Progress() const { return progress_.load(); }
    bool IsDone() const { return done_.load(); }
    bool Failed() const { return failed_.load(); }
    bool AllowSceneActivation() const { return allow_.load(); }
    void SetAllowSceneActivation(bool allow) { allow_.store(allow); }

private:
    friend class SceneManager;
    std::atomic<float> progress_{0};
    std::atomic<bool> done_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> allow_{true};
    std::atomic<bool> parsed_{false};
    bool prepared_ = false;
    std::string name_;
    LoadSceneMode mode_ = LoadSceneMode::Single;
    std::shared_ptr<void> result_;
    std::string error_;
    std::thread worker_;
};

class SceneManager {
public:
    using LoadedHandler = std::function<void(Scene&, LoadSceneMode)>;

    explicit SceneManager(Runtime& runtime);
    ~SceneManager();

    void SetSource(std::shared_ptr<SceneSource> source) { source_ = std::move(source); }
    SceneSource* Source() const { return source_.get(); }
    // Without threads (a browser page without isolation) parsing runs on the main loop.
    void SetThreaded(bool threaded) { threaded_ = threaded; }
    // While an asynchronous load is held back from activation, the source
    // prepares a share of it each frame, so that the activation frame only
    // makes the objects (a page whose frames must stay short). Off, the
    // activation does everything, as it always did.
    void SetPrepareWhileHeld(bool prepare) { prepareWhileHeld_ = prepare; }

    // Takes effect at the end of this frame.
    void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    // Parses and builds right now; for tests, tools and the first scene.
    bool LoadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);

    Scene* ActiveScene() const { return active_; }
    Scene* GetSceneByName(const std::string& name) const;
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }

    int SubscribeSceneLoaded(LoadedHandler handler);
    void UnsubscribeSceneLoaded(int id);

    // The first load that failed since the last call, however it was asked for
    // (now, at the end of a frame or in the background): a program that cannot
    // go on without its scenes stops on it.
    std::optional<SceneLoadFailure> TakeFailure();

    // Frame hooks, called by the runtime.
    void ActivateReady();
    void RunPendingLoad();

private:
    friend class Runtime;
    Scene& CreateScene(const std::string& name, bool dormant);
    bool Activate(const std::string& name, LoadSceneMode mode, const std::shared_ptr<void>& parsed);
    void UnloadScene(Scene& scene);

    void RecordFailure(const std::string& name, const std::string& error);

    Runtime& runtime_;
    std::optional<SceneLoadFailure> failure_;
    std::shared_ptr<SceneSource> source_;
    bool threaded_ = true;
    bool prepareWhileHeld_ = false;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    std::vector<std::pair<std::string, LoadSceneMode>> pendingSync_;
    std::vector<std::shared_ptr<AsyncOperation>> pendingAsync_;
    std::vector<std::pair<int, LoadedHandler>> loadedHandlers_;
    int nextHandlerId_ = 1;
};

}  // namespace engine
