#include "engine/data/Instantiate.h"

#include <algorithm>
#include <typeindex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/FieldCopier.h"
#include "engine/data/JsonValues.h"

namespace engine {

namespace {

struct SourceNode {
    const GameObject* object;
    int parent;                                     // index in the list, -1 for the root
    size_t firstComponent = 0, componentCount = 0;  // its range of CopyJob::sources
};

// One component of the source tree, read before the first copy.
struct SourceComponent {
    Component* original;
    const ComponentRegistry::Entry* entry;  // null: not registered, never copied
    size_t firstValue, valueCount;          // its fields in CopyJob::values
};

struct CopyJob {
    IdRemap remap;
    std::vector<SourceNode> nodes, stack;
    std::vector<SourceComponent> sources;
    std::vector<FieldCopier::Value> values;
    std::vector<GameObject*> made;
    std::vector<Component*> copies;  // by source component; null where none was made
    std::vector<size_t> blocks;      // the object memory one copy takes, in bytes
    void Clear() {
        remap.Clear();
        nodes.clear();
        stack.clear();
        sources.clear();
        values.clear();
        made.clear();
        copies.clear();
        blocks.clear();
    }
};

// Reused buffers, so a warm Instantiate allocates only what the objects need.
// A lease per copy: an Awake run by one copy may start another.
class JobLease {
public:
    // A job is off the free list while leased, so a nested copy gets another one or makes a new
    // one. The pool thus grows to the deepest nesting reached. It has no lock, so copies have to
    // stay on one thread.
    JobLease() {
        if (Free().empty()) {
            job_ = new CopyJob();
        } else {
            job_ = Free().back();
            Free().pop_back();
        }
        job_->Clear();
    }
    ~JobLease() { Free().push_back(job_); }
    // A copied lease would put the same job on the free list twice.
    JobLease(const JobLease&) = delete;
    JobLease& operator=(const JobLease&) = delete;
    CopyJob& operator*() { return *job_; }

private:
    static std::vector<CopyJob*>& Free() {
        // Allocated once and not destroyed, so a lease released during static destruction still
        // finds the list.
        static std::vector<CopyJob*>* free = new std::vector<CopyJob*>();
        return *free;
    }
    CopyJob* job_;
};

// typeid hashing walks the mangled name; the classes of one tree repeat.
const ComponentRegistry::Entry* EntryFor(const Component& c) {
    struct Slot {
        const std::type_info* type = nullptr;
        const ComponentRegistry::Entry* entry = nullptr;
    };
    // Sixteen slots picked by bits 4 to 7 of the type_info address: 0x1230 goes to slot 3. Classes
    // that share a slot evict each other, and the address comparison turns that into a new lookup,
    // not a wrong entry. Entry pointers are kept for good, so the registry must not move its
    // entries.
    static Slot cache[16];
    const std::type_info& t = typeid(c);
    Slot& slot = cache[(reinterpret_cast<uintptr_t>(&t) >> 4) & 15];
    if (slot.type == &t) return slot.entry;
    const ComponentRegistry::Entry* e =
        ComponentRegistry::Instance().FindByType(std::type_index(t));
    // A miss is not cached, so a class registered later is still found.
    if (e) slot = {&t, e};
    return e;
}

// The source tree in pre-order, taken before anything is made: a copy placed
// under its own original must not be walked while it is being built.
void Flatten(const GameObject& root, std::vector<SourceNode>& out, std::vector<SourceNode>& stack) {
    stack.push_back({&root, -1});
    while (!stack.empty()) {
        SourceNode n = stack.back();
        stack.pop_back();
        int index = static_cast<int>(out.size());
        out.push_back(n);
        const auto& children = n.object->GetTransform().Children();
        // Pushed in reverse so that the first child is popped first and siblings keep their order.
        // A child waiting for destruction is left out with everything below it; the root is not
        // tested.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (!(*it)->GetGameObject().DestroyPending())
                stack.push_back({&(*it)->GetGameObject(), index});
    }
}

// Flattens the tree and reads every component's class and fields, once for
// however many copies follow. False (logged) when the tree is over the limit.
bool Prepare(const GameObject& original, CopyJob& job) {
    // Counted before anything is made, so an oversized copy leaves nothing behind.
    Flatten(original, job.nodes, job.stack);
    if (job.nodes.size() > kMaxObjectsPerBuild) {
        Log::Error("Instantiate: copying '" + original.Name() + "' would make " +
                   std::to_string(job.nodes.size()) + " objects, more than the " +
                   std::to_string(kMaxObjectsPerBuild) + " one copy may make; nothing is copied");
        return false;
    }
    for (SourceNode& n : job.nodes) {
        n.firstComponent = job.sources.size();
        const Transform& st = n.object->GetTransform();
        for (const auto& owned : n.object->Components()) {
            Component& c = *owned;
            if (&c == &st) continue;
            const ComponentRegistry::Entry* e = EntryFor(c);
            const size_t first = job.values.size();
            if (e) {
                FieldCopier::Record(c, job.values);
            } else {
                Log::Error("Instantiate: '" + n.object->Name() + "' has a " +
                           Demangle(typeid(c).name()) +
                           ", which is not a registered component class; the copy goes without it");
            }
            job.sources.push_back({&c, e, first, job.values.size() - first});
        }
        n.componentCount = job.sources.size() - n.firstComponent;
    }
    job.copies.resize(job.sources.size());
    return true;
}

// Room in the object memory for `count` copies at once: the objects, their
// Transforms, component lists and components, in whole chunks where the pool
// has too little kept from earlier copies.
void ReserveMemory(CopyJob& job, size_t count) {
    job.blocks.clear();
    for (const SourceNode& n : job.nodes) {
        GameObject::AppendMemoryBlocks(n.componentCount + 1, job.blocks);
        for (size_t i = n.firstComponent; i < n.firstComponent + n.componentCount; ++i)
            if (const ComponentRegistry::Entry* e = job.sources[i].entry; e && e->size)
                job.blocks.push_back(e->size);
    }
    // Room ahead is a help, not a promise: a call for absurdly many copies
    // grows as it goes, as without it.
    ReserveObjectMemory(job.blocks, std::min(count, kMaxObjectsPerBuild / job.nodes.size()));
}

GameObject* CopyOne(const SourceNode& n, Scene& scene, Transform* parent, CopyJob& job) {
    const GameObject& src = *n.object;
    GameObject* dst = scene.CreateObject(src.Name(), parent, n.componentCount + 1);
    job.remap.Add(src.Id(), dst->Id());
    job.remap.Add(src.GetTransform().Id(), dst->GetTransform().Id());
    dst->SetTag(src.Tag());
    dst->SetLayer(src.Layer());
    dst->SetHidden(src.Hidden());
    const Transform& st = src.GetTransform();
    Transform& dt = dst->GetTransform();
    dt.SetLocalPosition(st.LocalPosition());
    dt.SetLocalRotation(st.LocalRotation());
    dt.SetLocalScale(st.LocalScale());

    for (size_t i = n.firstComponent; i < n.firstComponent + n.componentCount; ++i) {
        const SourceComponent& sc = job.sources[i];
        if (!sc.entry) {
            // Never leave a copy pointing into the original.
            job.remap.Add(sc.original->Id(), ObjectId{});
            job.copies[i] = nullptr;
            continue;
        }
        Component* copy = dst->AddComponent(sc.entry->make(), sc.entry->mask, sc.entry->order);
        copy->SetEnabled(sc.original->Enabled());
        job.remap.Add(sc.original->Id(), copy->Id());
        job.copies[i] = copy;
    }
    dst->SetActive(src.ActiveSelf());
    return dst;
}

// One copy of the prepared tree, woken (Awake, OnEnable) before this returns.
GameObject* MakeCopy(Scene& scene, Transform* parent, const Vector3* position,
                     const Quaternion* rotation, CopyJob& job) {
    job.remap.Clear();
    job.made.clear();
    Runtime& rt = Runtime::Current();
    rt.BeginBatch();
    for (const SourceNode& n : job.nodes) {
        Transform* p = n.parent < 0 ? parent : &job.made[n.parent]->GetTransform();
        job.made.push_back(CopyOne(n, scene, p, job));
    }
    job.remap.Seal();
    GameObject* root = job.made.front();
    // Fields after the whole tree exists, so inner references have somewhere to point.
    for (size_t i = 0; i < job.sources.size(); ++i) {
        const SourceComponent& sc = job.sources[i];
        if (!job.copies[i]) continue;
        if (!FieldCopier::Play(*job.copies[i], job.values.data() + sc.firstValue, sc.valueCount,
                               job.remap))
            Log::Error("Instantiate: the fields of " + std::string(sc.original->TypeName()) +
                       " on '" + sc.original->GetGameObject().Name() + "' did not copy cleanly");
    }
    if (position) root->GetTransform().SetPosition(*position);
    if (rotation) root->GetTransform().SetRotation(*rotation);
    rt.EndBatch();
    return root;
}

GameObject* Copy(const GameObject& original, Scene& scene, Transform* parent,
                 const Vector3* position, const Quaternion* rotation, CopyJob& job) {
    if (!Prepare(original, job)) return nullptr;
    return MakeCopy(scene, parent, position, rotation, job);
}

// Takes parent by reference because it may clear it: a parent that is in no scene is dropped, and
// the copy becomes a root in the target scene.
Scene& SceneFor(Transform*& parent) {
    if (parent && parent->GetGameObject().GetScene()) return *parent->GetGameObject().GetScene();
    parent = nullptr;
    return Runtime::Current().TargetScene();
}

}  // namespace

GameObject* InstantiateInScene(const GameObject& original, Scene& scene, Transform* parent) {
    JobLease job;
    return Copy(original, scene, parent, nullptr, nullptr, *job);
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    // Must run before Copy, since it may set parent to null.
    Scene& scene = SceneFor(parent);
    JobLease job;
    return Copy(original, scene, parent, nullptr, nullptr, *job);
}

GameObject* Instantiate(const GameObject& original, const Vector3& position,
                        const Quaternion& rotation, Transform* parent) {
    Scene& scene = SceneFor(parent);
    JobLease job;
    return Copy(original, scene, parent, &position, &rotation, *job);
}

void ReserveCopies(const GameObject& original, Transform* parent, size_t count) {
    if (count == 0) return;
    SceneFor(parent);
    JobLease lease;
    CopyJob& job = *lease;
    if (!Prepare(original, job)) return;
    if (parent) parent->ReserveChildren(parent->ChildCount() + count);
    ReserveMemory(job, count);
    // Each node is a GameObject, its Transform and its components, each an Object.
    size_t objects = 0;
    for (const SourceNode& n : job.nodes) objects += 2 + n.componentCount;
    const size_t copies = std::min(count, kMaxObjectsPerBuild / job.nodes.size());
    Runtime::Current().ReserveObjects(copies * job.nodes.size());
    Object::Reserve(copies * objects);
}

size_t InstantiateMany(const GameObject& original, Transform* parent, size_t count,
                       std::vector<GameObject*>* made) {
    if (count == 0) return 0;
    Scene& scene = SceneFor(parent);
    JobLease lease;
    CopyJob& job = *lease;
    if (!Prepare(original, job)) return 0;
    // Handles, not pointers, between copies: a copy's Awake may destroy either.
    const Ref<GameObject> originalRef(const_cast<GameObject*>(&original));
    const Ref<Transform> parentRef(parent);
    if (parent) parent->ReserveChildren(parent->ChildCount() + count);
    if (made) made->reserve(made->size() + count);
    ReserveMemory(job, count);
    size_t n = 0;
    for (; n < count; ++n) {
        if (n > 0 && (!originalRef.Get() || (parent && !parentRef.Get()))) break;
        GameObject* root = MakeCopy(scene, parent, nullptr, nullptr, job);
        if (made) made->push_back(root);
    }
    return n;
}

namespace detail {
Component* InstantiateComponent(const Component& original, Transform* parent) {
    Scene& scene = SceneFor(parent);
    JobLease job;
    if (!Copy(original.GetGameObject(), scene, parent, nullptr, nullptr, *job)) return nullptr;
    ObjectId copy;
    if (!(*job).remap.Find(original.Id(), copy)) return nullptr;
    return static_cast<Component*>(Object::Resolve(copy));
}
}  // namespace detail

}  // namespace engine
