#pragma once
// The engine's state for one process: objects, scenes, time, input, routines,
// the per-class call lists, and the frame loop that drives them.
//
// One frame, in order:
//  1. activate an async-loaded scene that is ready and allowed
//  2. Start for new components, then fixed steps for the elapsed time: FixedUpdate, FixedStep hooks
//  (physics
//     and its trigger callbacks), routines waiting for a fixed step
//  3. Input hooks (the pointer state was set before the frame)
//  4. Start for components not yet started, then Update
//  5. routines waiting for the next frame, for time or for a condition
//  6. AfterUpdate hooks (tweens hook in here)
//  7. LateUpdate, then AfterLateUpdate hooks
//  8. routines waiting for the end of the frame
//  9. deferred destruction, FrameEnd hooks, then a pending synchronous scene load
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SlotPool.h"

namespace engine {

// Where a system hooks into the frame, named by position so core needs to
// know nothing of the systems themselves.
enum class Phase { FixedStep, Input, AfterUpdate, AfterLateUpdate, FrameEnd };

// The stretches of one frame, in order, for whoever times them (a profiler).
enum class FrameStage : uint8_t {
    FixedSteps,   // 1-2: scene activation, starts, the fixed steps and their hooks
    Input,        // 3
    Update,       // 4-5: starts, Update, timed routines
    AfterUpdate,  // 6
    LateUpdate,   // 7: LateUpdate and its hooks
    EndOfFrame,   // 8-9: end-of-frame routines, destruction, FrameEnd hooks, a pending load
};
// Told when each stage ends; must not change the runtime. Null: nobody listens.
using FrameStageObserver = void (*)(void* context, FrameStage finished);

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // fixed steps per frame are capped by this
    double time = 0;
    double unscaledTime = 0;
    uint64_t frameCount = 0;
    int targetFrameRate = -1;
    bool inFixedStep = false;
    double fixedAccumulator = 0;
};

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static bool Exists();

    // Runs one frame that took `unscaledDelta` seconds of real time.
    void Frame(float unscaledDelta);
    void RunFrames(int count, float unscaledDelta) {
        for (int i = 0; i < count; ++i) Frame(unscaledDelta);
    }

    TimeState& TimeData() { return time_; }
    PointerState& Pointer() { return pointer_; }
    void SetScreen(int width, int height, ScreenRect safeArea = {});
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    ScreenRect SafeArea() const { return safeArea_; }

    RoutineScheduler& Routines() { return routines_; }
    SceneManager& Scenes() { return *scenes_; }
    Scene& PersistentScene() { return *persistent_; }
    // Where new objects go: the active scene, or the persistent one before any load.
    Scene& TargetScene();
    // A scene for template trees: objects there never wake.
    Scene& CreateDormantScene(const std::string& name);

    // One listener at most; the frame is untouched without one.
    void SetFrameStageObserver(FrameStageObserver observer, void* context) {
        stageObserver_ = observer;
        stageContext_ = context;
    }

    using Hook = std::function<void()>;
    int AddHook(Phase phase, Hook hook);
    void RemoveHook(int id);

    // Shared engine systems (physics world, tween manager, renderer...), one per type.
    template <class T>
    T* GetService() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T>
    T& SetService(std::unique_ptr<T> service) {
        T& ref = *service;
        services_.insert_or_assign(
            std::type_index(typeid(T)),
            std::unique_ptr<void, void (*)(void*)>(service.release(),
                                                   [](void* p) { delete static_cast<T*>(p); }));
        serviceOrder_.push_back(std::type_index(typeid(T)));
        return ref;
    }

    // Objects made between BeginBatch and EndBatch wake together at EndBatch,
    // so that references between them are in place before any Awake runs.
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();
    bool InBatch() const { return batchDepth_ > 0; }

    void SendApplicationPause(bool paused);

    // Searches every loaded scene (active first, then the persistent one).
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& s : scenes_->Scenes())
            if (!s->Dormant()) s->FindObjectsOfType(out, includeInactive);
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    size_t ObjectCount() const { return objects_.size(); }
    // Room in the object table for `more` GameObjects beyond the entries made
    // so far, so making them grows none of its lists.
    void ReserveObjects(size_t more);
    // GameObjects that Destroy has marked and the frame's end has not yet
    // removed. While it is 0 no object in a scene reads DestroyPending(), so a
    // walk over many objects can skip asking each one.
    size_t PendingObjectDestroys() const { return pendingObjectDestroys_; }
    void DestroyScene(Scene& scene);

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend void Destroy(Object*);
    friend void DestroyImmediate(Object*);
    friend void DontDestroyOnLoad(GameObject*);

    struct CallList {
        std::vector<Component*> items;
        bool unsorted = false;
        size_t holes = 0;
    };
    enum ListId { UpdateList = 0, LateList = 1, FixedList = 2 };

    GameObject* Adopt(std::unique_ptr<GameObject> go);
    void Register(Component& c);
    void Unregister(Component& c);
    void RunList(ListId id, void (Component::*fn)());
    void Compact(ListId id);
    void RunStarts();
    void RunHooks(Phase phase);
    void StageDone(FrameStage stage) {
        if (stageObserver_) stageObserver_(stageContext_, stage);
    }
    void FlushDestroyed();
    void DestroyNow(GameObject& go);
    void DestroyNow(Component& c);
    void RemoveObject(GameObject& go);

    TimeState time_;
    PointerState pointer_;
    int screenWidth_ = 1080, screenHeight_ = 1920;
    ScreenRect safeArea_{0, 0, 1080, 1920};

    std::vector<std::unique_ptr<GameObject>> objects_;
    SlotPool objectSlots_;  // which entries of objects_ are taken
    std::unique_ptr<SceneManager> scenes_;
    Scene* persistent_ = nullptr;

    CallList lists_[3];
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> pendingStartNext_;
    std::vector<Ref<Object>> pendingDestroy_;
    std::vector<Ref<Object>> destroyBatch_;      // spare storage for FlushDestroyed
    std::vector<Ref<GameObject>> batchObjects_;  // Refs: one may be destroyed before the batch ends
    std::vector<Ref<GameObject>> batchSpare_;    // EndBatch's kept memory
    int batchDepth_ = 0;
    size_t pendingObjectDestroys_ = 0;
    uint64_t nextSequence_ = 1;

    RoutineScheduler routines_;
    struct HookEntry {
        int id;
        Phase phase;
        Hook hook;
    };
    std::vector<HookEntry> hooks_;
    FrameStageObserver stageObserver_ = nullptr;
    void* stageContext_ = nullptr;
    int nextHookId_ = 1;
    std::unordered_map<std::type_index, std::unique_ptr<void, void (*)(void*)>> services_;
    std::vector<std::type_index> serviceOrder_;
};

}  // namespace engine
