/*
 * Drives the game frame by frame and owns the game objects and the lists of callbacks to run.
 * Adopt stores an object in a slot, and Register puts a component into a list for each frame
 * callback it has. Frame then runs starts, fixed steps, input hooks, updates, timed routines, late
 * updates and end-of-frame routines in that order. Destroy only marks and queues; FlushDestroyed
 * deletes near the end of the frame through DestroyNow. Callbacks may add or destroy objects
 * during a walk, so the walks lean on indexes, Refs and swapped-out lists.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cassert>

#include "engine/core/BlockPool.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
Runtime* g_current = nullptr;
}

Runtime::Runtime() {
    assert(!g_current && "Only one Runtime may exist at a time: destroy the old one first");
    g_current = this;
    // Room for a frame's deaths in both lists (they trade places each flush),
    // so the first fights of a run do not grow them.
    pendingDestroy_.reserve(256);
    destroyBatch_.reserve(256);
    scenes_ = std::make_unique<SceneManager>(*this);
    persistent_ = &scenes_->CreateScene("DontDestroyOnLoad", false);
}

// g_current is cleared last, because OnDestroy code may call Destroy, which needs Current().
// FlushDestroyed picks up what those callbacks queued while the services still exist, and the
// services then go from the back of serviceOrder_ to the front.
Runtime::~Runtime() {
    routines_.StopAll();
    // Objects first (their OnDestroy may still talk to services), then services.
    for (auto& s : scenes_->scenes_) DestroyScene(*s);
    FlushDestroyed();
    for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
    scenes_.reset();
    g_current = nullptr;
}

Runtime& Runtime::Current() {
    assert(g_current && "No Runtime: create an engine::Runtime before using objects");
    return *g_current;
}

bool Runtime::Exists() {
    return g_current != nullptr;
}

void Runtime::SetScreen(int width, int height, ScreenRect safeArea) {
    screenWidth_ = width;
    screenHeight_ = height;
    // A safe area without positive size means the whole screen: SetScreen(1920, 1080, {}) stores
    // {0, 0, 1920, 1080}.
    safeArea_ = (safeArea.width > 0 && safeArea.height > 0)
                    ? safeArea
                    : ScreenRect{0, 0, static_cast<float>(width), static_cast<float>(height)};
}

Scene& Runtime::TargetScene() {
    Scene* active = scenes_->ActiveScene();
    return active ? *active : *persistent_;
}

Scene& Runtime::CreateDormantScene(const std::string& name) {
    return scenes_->CreateScene(name, true);
}

int Runtime::AddHook(Phase phase, Hook hook) {
    int id = nextHookId_++;
    hooks_.push_back({id, phase, std::move(hook)});
    return id;
}

void Runtime::RemoveHook(int id) {
    std::erase_if(hooks_, [id](const HookEntry& h) { return h.id == id; });
}

void Runtime::RunHooks(Phase phase) {
    for (size_t i = 0; i < hooks_.size(); ++i)
        if (hooks_[i].phase == phase) hooks_[i].hook();
}

GameObject* Runtime::Adopt(std::unique_ptr<GameObject> go) {
    GameObject* raw = go.get();
    const uint32_t slot = objectSlots_.Acquire().index;
    if (slot >= objects_.size()) objects_.resize(slot + 1);
    raw->runtimeSlot_ = slot;
    objects_[slot] = std::move(go);
    return raw;
}

// With Size() 100 and LiveCount() 80, more = 50 makes n 130, while more = 10 leaves it at 100.
void Runtime::ReserveObjects(size_t more) {
    // Freed entries are taken first; only the rest are new.
    const size_t n = std::max<size_t>(objectSlots_.Size(), objectSlots_.LiveCount() + more);
    objectSlots_.Reserve(n);
    if (objects_.capacity() < n) objects_.reserve(n);
}

void Runtime::EndBatch() {
    assert(batchDepth_ > 0 && "EndBatch without BeginBatch");
    // Only the outermost EndBatch does the work. The depth is already 0 when callbacks run, so a
    // batch opened by one of them is processed at its own end.
    if (--batchDepth_ > 0) return;
    // The list's memory is handed back and forth with a spare, so a burst of
    // one-object batches (a gate's new units) allocates nothing for it. A
    // batch opened by a callback below takes the spare's memory meanwhile.
    std::vector<Ref<GameObject>> refs = std::move(batchSpare_);
    refs.clear();
    refs.swap(batchObjects_);
    for (auto& r : refs) {
        GameObject* go = r.Get();
        if (!go || go->destroyPending_) continue;
        Transform* p = go->transform_->Parent();
        go->RefreshActive(p ? p->GetGameObject().activeInHierarchy_ : true);
    }
    refs.clear();
    if (refs.capacity() > batchSpare_.capacity()) batchSpare_ = std::move(refs);
}

// ---- call lists -------------------------------------------------------------

void Runtime::Register(Component& c) {
    // l indexes masks, lists_ and listSlot_ alike, so this order must match ListId.
    static constexpr uint16_t masks[3] = {callbacks::Update, callbacks::LateUpdate,
                                          callbacks::FixedUpdate};
    for (int l = 0; l < 3; ++l) {
        if (!(c.callbacks_ & masks[l])) continue;
        CallList& list = lists_[l];
        if (!list.items.empty() && list.items.back()) {
            const Component* last = list.items.back();
            if (last->order_ > c.order_ ||
                (last->order_ == c.order_ && last->sequence_ > c.sequence_))
                list.unsorted = true;
        }
        c.listSlot_[l] = static_cast<int32_t>(list.items.size());
        list.items.push_back(&c);
    }
    if ((c.callbacks_ & callbacks::Start) && !c.started_) pendingStart_.emplace_back(&c);
}

void Runtime::Unregister(Component& c) {
    for (int l = 0; l < 3; ++l) {
        int32_t slot = c.listSlot_[l];
        if (slot < 0) continue;
        // A hole instead of an erase keeps the other indexes valid while RunList may be walking
        // this list; Compact removes it later.
        lists_[l].items[slot] = nullptr;
        ++lists_[l].holes;
        c.listSlot_[l] = -1;
    }
}

void Runtime::Compact(ListId id) {
    CallList& list = lists_[id];
    if (list.holes) {
        std::erase(list.items, nullptr);
        list.holes = 0;
        list.unsorted = list.unsorted || false;
    }
    if (list.unsorted) {
        // Lower order_ runs first and sequence_ breaks ties: order 0 with sequence 7 comes before
        // order 1 with sequence 2.
        std::stable_sort(list.items.begin(), list.items.end(), [](Component* a, Component* b) {
            return a->order_ != b->order_ ? a->order_ < b->order_ : a->sequence_ < b->sequence_;
        });
        list.unsorted = false;
    }
    // Erasing and sorting move entries, and Unregister nulls whatever listSlot_ points at, so each
    // component must get its new index.
    for (size_t i = 0; i < list.items.size(); ++i)
        list.items[i]->listSlot_[id] = static_cast<int32_t>(i);
}

void Runtime::RunList(ListId id, void (Component::*fn)()) {
    Compact(id);
    CallList& list = lists_[id];
    // Components added during the walk wait for the next frame.
    size_t n = list.items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.items[i];
        if (!c || c->destroyPending_) continue;
        if ((c->callbacks_ & callbacks::Start) && !c->started_) continue;
        (c->*fn)();
    }
}

void Runtime::RunStarts() {
    if (pendingStart_.empty()) return;
    std::vector<Ref<Component>> batch;
    // Swapped out first: components registered by a Start below land in the emptied pendingStart_
    // and wait for the next RunStarts.
    batch.swap(pendingStart_);
    std::stable_sort(
        batch.begin(), batch.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
            Component* x = a.Get();
            Component* y = b.Get();
            // Destroyed components sort to the end and count as equal to each other, which keeps
            // this a valid strict ordering.
            if (!x || !y) return x != nullptr && y == nullptr;
            return x->order_ != y->order_ ? x->order_ < y->order_ : x->sequence_ < y->sequence_;
        });
    for (auto& r : batch) {
        Component* c = r.Get();
        if (!c || c->started_ || c->destroyPending_) continue;
        if (!c->live_) continue;  // started when it is enabled again
        // Set before the call, so registering the component again from within its Start does not
        // queue it a second time.
        c->started_ = true;
        c->Start();
    }
}

// ---- the frame --------------------------------------------------------------

void Runtime::Frame(float unscaledDelta) {
    if (unscaledDelta < 0) unscaledDelta = 0;
    TimeState& t = time_;
    ++t.frameCount;
    t.unscaledDeltaTime = unscaledDelta;
    t.deltaTime = unscaledDelta * t.timeScale;
    t.unscaledTime += unscaledDelta;
    t.time += t.deltaTime;
    // Set before anything runs, so waits begun during starts, fixed steps or updates are measured
    // from this frame's number and times.
    routines_.SetClock(t.frameCount, t.time, t.unscaledTime);

    // 1
    scenes_->ActivateReady();

    // 2 (a component starts before its first fixed step too)
    RunStarts();
    // Time beyond maximumDeltaTime is dropped, which limits how many fixed steps one long frame
    // can cause.
    t.fixedAccumulator += std::min(t.deltaTime, t.maximumDeltaTime);
    float frameDelta = t.deltaTime;
    // With fixedDeltaTime 0.02 and 0.05 accumulated, two steps run and 0.01 carries over. The 1e-7
    // lets a step run when rounding leaves the sum a hair short. A step length of 0 or less runs
    // none, as the loop would not end.
    while (t.fixedDeltaTime > 0 && t.fixedAccumulator + 1e-7 >= t.fixedDeltaTime) {
        t.fixedAccumulator -= t.fixedDeltaTime;
        t.inFixedStep = true;
        t.deltaTime = t.fixedDeltaTime;
        RunList(FixedList, &Component::FixedUpdate);
        RunHooks(Phase::FixedStep);
        routines_.ResumeFixedStep();
        t.inFixedStep = false;
        t.deltaTime = frameDelta;
    }
    StageDone(FrameStage::FixedSteps);

    // 3
    RunHooks(Phase::Input);
    StageDone(FrameStage::Input);

    // 4
    RunStarts();
    // RunStarts has just run again, so components added by fixed steps or input hooks can get
    // their first Update in this same frame.
    RunList(UpdateList, &Component::Update);

    // 5
    routines_.ResumeTimed(t.frameCount, t.time, t.unscaledTime);
    StageDone(FrameStage::Update);

    // 6
    RunHooks(Phase::AfterUpdate);
    StageDone(FrameStage::AfterUpdate);

    // 7
    RunList(LateList, &Component::LateUpdate);
    RunHooks(Phase::AfterLateUpdate);
    StageDone(FrameStage::LateUpdate);

    // 8
    routines_.ResumeEndOfFrame();

    // 9
    FlushDestroyed();
    RunHooks(Phase::FrameEnd);
    // Waits until here, after the flush and outside the list and routine walks of this frame.
    scenes_->RunPendingLoad();
    StageDone(FrameStage::EndOfFrame);

    // Press and release last for one frame; held is left alone because it is a state, not an
    // event.
    pointer_.down = false;
    pointer_.up = false;
}

void Runtime::SendApplicationPause(bool paused) {
    for (auto& s : scenes_->Scenes()) {
        if (s->Dormant()) continue;
        // Objects are collected first and called afterwards, as a pause callback may destroy or
        // move some; a Ref to a destroyed one reads empty.
        std::vector<Ref<GameObject>> all;
        std::vector<Transform*> stack;
        for (GameObject* r : s->Roots()) stack.push_back(&r->GetTransform());
        while (!stack.empty()) {
            Transform* tr = stack.back();
            stack.pop_back();
            all.emplace_back(&tr->GetGameObject());
            for (Transform* c : tr->Children()) stack.push_back(c);
        }
        for (auto& r : all)
            if (GameObject* go = r.Get()) go->SendApplicationPause(paused);
    }
}

// ---- destruction ------------------------------------------------------------

void Destroy(Object* object) {
    // The object stays in memory until the flush; its pending flag makes a second call do nothing.
    if (!object) return;
    Runtime& rt = Runtime::Current();
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->destroyPending_) return;
        go->destroyPending_ = true;
        // Pairs with pendingObjectDestroys_: DestroyNow lowers the count only when this is set,
        // since children and DestroyImmediate can get there without having been counted.
        go->destroyCounted_ = true;
        ++rt.pendingObjectDestroys_;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroying a Transform is not allowed; destroy its GameObject instead");
            return;
        }
        if (c->destroyPending_) return;
        c->destroyPending_ = true;
    } else {
        return;
    }
    rt.pendingDestroy_.emplace_back(object);
}

// Skips the queue, so the pointer is dead on return. If Destroy had queued the object already,
// that entry reads empty at the flush. A Transform is ignored without a message.
void DestroyImmediate(Object* object) {
    if (!object) return;
    Runtime& rt = Runtime::Current();
    if (auto* go = dynamic_cast<GameObject*>(object))
        rt.DestroyNow(*go);
    else if (auto* c = dynamic_cast<Component*>(object); c && !dynamic_cast<Transform*>(c))
        rt.DestroyNow(*c);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Runtime& rt = Runtime::Current();
    // Works on the root, so passing a child moves its whole tree to the persistent scene.
    Transform& root = object->GetTransform().Root();
    GameObject& go = root.GetGameObject();
    if (go.scene_ == rt.persistent_) return;
    if (go.scene_) go.scene_->RemoveRoot(&go);
    std::vector<Transform*> stack{&root};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->GetGameObject().scene_ = rt.persistent_;
        for (Transform* c : t->Children()) stack.push_back(c);
    }
    rt.persistent_->AddRoot(&go);
}

void Runtime::FlushDestroyed() {
    // Destroying may queue more (OnDestroy destroying others): loop until quiet.
    // The two lists trade places and keep their memory, so a frame that
    // destroys allocates nothing here once they have grown.
    while (!pendingDestroy_.empty()) {
        std::vector<Ref<Object>> batch;
        batch.swap(destroyBatch_);
        batch.clear();
        batch.swap(pendingDestroy_);
        for (auto& r : batch) {
            Object* o = r.Get();
            // Already deleted, for instance as the child of an object earlier in the batch.
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyNow(*go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyNow(*c);
        }
        batch.clear();
        if (batch.capacity() > destroyBatch_.capacity()) batch.swap(destroyBatch_);
    }
}

// The component is switched off and its routines stopped before OnDestroy, which goes only to one
// that was awoken. Erasing the list entry deletes c, so nothing may touch it afterwards.
void Runtime::DestroyNow(Component& c) {
    GameObject& go = c.GetGameObject();
    c.destroyPending_ = true;
    go.DeactivateComponent(c);
    routines_.StopAllOf(c.Id());
    if (c.awoken_ && (c.callbacks_ & callbacks::OnDestroy)) c.OnDestroy();
    auto& list = go.components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);
}

void Runtime::DestroyNow(GameObject& go) {
    if (go.destroyCounted_) {
        go.destroyCounted_ = false;
        --pendingObjectDestroys_;
    }
    go.destroyPending_ = true;
    // Detach first so the rest of the scene no longer sees it.
    Transform& t = go.GetTransform();
    if (t.parent_) {
        auto& sib = t.parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &t));
        ++t.parent_->childrenVersion_;
        t.parent_ = nullptr;
    } else if (go.scene_) {
        go.scene_->RemoveRoot(&go);
    }
    // Children first, deepest first.
    while (!t.children_.empty()) {
        // With neither parent nor scene, the child skips the detaching step in its own DestroyNow.
        // Taking from the back until the list is empty also catches children added by callbacks.
        // With children A and B, B's tree goes first, then A's, then this object.
        Transform* child = t.children_.back();
        child->parent_ = nullptr;
        t.children_.pop_back();
        ++t.childrenVersion_;
        child->GetGameObject().scene_ = nullptr;
        DestroyNow(child->GetGameObject());
    }
    if (go.activeInHierarchy_) {
        go.activeInHierarchy_ = false;
        for (size_t i = 0; i < go.components_.size(); ++i)
            go.DeactivateComponent(*go.components_[i]);
    }
    // This loop itself deletes nothing: the components go with the object in RemoveObject, so an
    // OnDestroy can still reach its siblings.
    for (size_t i = 0; i < go.components_.size(); ++i) {
        Component& c = *go.components_[i];
        c.destroyPending_ = true;
        routines_.StopAllOf(c.Id());
        if (c.awoken_ && (c.callbacks_ & callbacks::OnDestroy)) c.OnDestroy();
    }
    RemoveObject(go);
}

void Runtime::RemoveObject(GameObject& go) {
    size_t slot = go.runtimeSlot_;
    assert(slot < objects_.size() && objects_[slot].get() == &go);
    // The entry is emptied and its slot released before the object is deleted, so a destructor
    // that adopts or removes other objects finds the table consistent.
    std::unique_ptr<GameObject> owned = std::move(objects_[slot]);
    objectSlots_.Release(static_cast<uint32_t>(slot));
    owned.reset();
}

void Runtime::DestroyScene(Scene& scene) {
    // Last root first; each one leaves the list as it goes, with no copy of it.
    while (!scene.roots_.empty()) {
        GameObject* root = scene.roots_.back();
        DestroyNow(*root);
        // DestroyNow takes a root out of roots_ through its scene_; this pop keeps the loop moving
        // if the root is still there.
        if (!scene.roots_.empty() && scene.roots_.back() == root) scene.roots_.pop_back();
    }
    // The freed memory in address order again, for the next scene's objects.
    TidyObjectMemory();
}

}  // namespace engine
