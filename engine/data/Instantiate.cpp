#include "engine/data/Instantiate.h"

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
    int parent;  // index in the list, -1 for the root
};

struct CopyJob {
    IdRemap remap;
    std::vector<std::pair<Component*, Component*>> components;  // original, copy
    std::vector<SourceNode> nodes, stack;
    std::vector<GameObject*> made;
    FieldCopier copier;
    void Clear() {
        remap.Clear();
        components.clear();
        nodes.clear();
        stack.clear();
        made.clear();
    }
};

// Reused buffers, so a warm Instantiate allocates only what the objects need.
// A lease per copy: an Awake run by one copy may start another.
class JobLease {
public:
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
    JobLease(const JobLease&) = delete;
    JobLease& operator=(const JobLease&) = delete;
    CopyJob& operator*() { return *job_; }

private:
    static std::vector<CopyJob*>& Free() {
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
    static Slot cache[16];
    const std::type_info& t = typeid(c);
    Slot& slot = cache[(reinterpret_cast<uintptr_t>(&t) >> 4) & 15];
    if (slot.type == &t) return slot.entry;
    const ComponentRegistry::Entry* e =
        ComponentRegistry::Instance().FindByType(std::type_index(t));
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
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (!(*it)->GetGameObject().DestroyPending())
                stack.push_back({&(*it)->GetGameObject(), index});
    }
}

GameObject* CopyOne(const GameObject& src, Scene& scene, Transform* parent, CopyJob& job) {
    GameObject* dst = scene.CreateObject(src.Name(), parent);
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

    for (const auto& owned : src.Components()) {
        Component& c = *owned;
        if (&c == &st) continue;
        const ComponentRegistry::Entry* e = EntryFor(c);
        if (!e) {
            Log::Error("Instantiate: '" + src.Name() + "' has a " + Demangle(typeid(c).name()) +
                       ", which is not a registered component class; the copy goes without it");
            job.remap.Add(c.Id(), ObjectId{});  // never leave a copy pointing into the original
            continue;
        }
        Component* copy = dst->AddComponent(e->make(), e->mask, e->order);
        copy->SetEnabled(c.Enabled());
        job.remap.Add(c.Id(), copy->Id());
        job.components.emplace_back(&c, copy);
    }
    dst->SetActive(src.ActiveSelf());
    return dst;
}

void CopyTree(const GameObject& src, Scene& scene, Transform* parent, CopyJob& job) {
    (void)src;  // already flattened into job.nodes
    for (const SourceNode& n : job.nodes) {
        Transform* p = n.parent < 0 ? parent : &job.made[n.parent]->GetTransform();
        job.made.push_back(CopyOne(*n.object, scene, p, job));
    }
}

GameObject* Copy(const GameObject& original, Scene& scene, Transform* parent,
                 const Vector3* position, const Quaternion* rotation, CopyJob& job) {
    // Counted before anything is made, so an oversized copy leaves nothing behind.
    Flatten(original, job.nodes, job.stack);
    if (job.nodes.size() > kMaxObjectsPerBuild) {
        Log::Error("Instantiate: copying '" + original.Name() + "' would make " +
                   std::to_string(job.nodes.size()) + " objects, more than the " +
                   std::to_string(kMaxObjectsPerBuild) + " one copy may make; nothing is copied");
        return nullptr;
    }
    Runtime& rt = Runtime::Current();
    rt.BeginBatch();
    CopyTree(original, scene, parent, job);
    job.remap.Seal();
    auto* root = static_cast<GameObject*>(Object::Resolve(job.remap.Map(original.Id())));
    // Fields after the whole tree exists, so inner references have somewhere to point.
    for (auto& [from, to] : job.components)
        if (!job.copier.Copy(*from, *to, job.remap))
            Log::Error("Instantiate: the fields of " + std::string(from->TypeName()) + " on '" +
                       from->GetGameObject().Name() + "' did not copy cleanly");
    if (root && position) root->GetTransform().SetPosition(*position);
    if (root && rotation) root->GetTransform().SetRotation(*rotation);
    rt.EndBatch();
    return root;
}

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
