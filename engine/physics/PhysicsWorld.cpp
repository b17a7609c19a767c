#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"

namespace engine {

// ---- set-up ------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::Install(Runtime& runtime) {
    if (PhysicsWorld* w = Find(runtime)) return *w;
    return runtime.SetService(std::make_unique<PhysicsWorld>(runtime));
}

PhysicsWorld* PhysicsWorld::Find(Runtime& runtime) { return runtime.GetService<PhysicsWorld>(); }

PhysicsWorld::PhysicsWorld(Runtime& runtime) : runtime_(runtime) {
    hook_ = runtime_.AddHook(Phase::FixedStep, [this] { Step(); });
}

// The runtime destroys its objects before its services, so colliders have
// left by now; any still here are cut loose rather than left dangling.
PhysicsWorld::~PhysicsWorld() {
    runtime_.RemoveHook(hook_);
    for (Slot& s : slots_)
        if (s.collider) {
            s.collider->world_ = nullptr;
            s.collider->serial_ = 0;
        }
}

static bool LayerInRange(int layer) { return layer >= 0 && layer < Physics::kLayerCount; }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!LayerInRange(a) || !LayerInRange(b)) {
        Log::Error("Physics::IgnoreLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                   "): layers are 0..31; call ignored");
        return;
    }
    searchStale_ = true;
    if (ignore) {
        ignore_[a] |= 1u << b;
        ignore_[b] |= 1u << a;
    } else {
        ignore_[a] &= ~(1u << b);
        ignore_[b] &= ~(1u << a);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (!LayerInRange(a) || !LayerInRange(b)) {
        Log::Error("Physics::GetIgnoreLayerCollision(" + std::to_string(a) + ", " +
                   std::to_string(b) + "): layers are 0..31");
        return false;
    }
    return (ignore_[a] >> b) & 1u;
}

// ---- membership --------------------------------------------------------------

void PhysicsWorld::Register(Collider& c) {
    if (c.world_) return;
    const uint32_t index = pool_.Acquire().index;
    if (index >= slots_.size()) {
        slots_.emplace_back();
        boxes_.emplace_back();
        locals_.emplace_back();
        follows_.emplace_back();
    }
    locals_[index].valid = false;
    follows_[index].composed = false;
    Slot& s = slots_[index];
    s = Slot{};
    s.collider = &c;
    s.object = &c.GetGameObject();
    s.transform = &c.GetTransform();
    s.shapeCenter = c.center_;
    s.shapeSize = c.size_;
    s.serial = nextSerial_++;
    c.world_ = this;
    c.slot_ = index;
    c.serial_ = s.serial;
    // The box is built at the next step: a collider made inside a callback
    // waits for the next step, as callbacks run after this step's search.
}

void PhysicsWorld::Unregister(Collider& c) {
    if (c.world_ != this) return;
    uint32_t index = c.slot_;
    RemoveFromGroup(index);
    slots_[index] = Slot{};
    pool_.Release(index);
    c.world_ = nullptr;
    c.serial_ = 0;
    // Its contacts stay in the table until the next step, which drops them
    // without an exit because the serial no longer matches a live slot.
}

void PhysicsWorld::AddToGroup(uint32_t index, int layer) {
    Slot& s = slots_[index];
    Group& g = groups_[layer];
    s.layer = layer;
    s.groupIndex = static_cast<uint32_t>(g.slots.size());
    g.slots.push_back(index);
    g.boxes.push_back(boxes_[index].Bounds());
    Touch(g);
    usedLayers_ |= 1u << layer;
}

void PhysicsWorld::RemoveFromGroup(uint32_t index) {
    Slot& s = slots_[index];
    if (s.layer < 0) return;
    Group& g = groups_[s.layer];
    uint32_t at = s.groupIndex;
    uint32_t last = static_cast<uint32_t>(g.slots.size() - 1);
    if (at != last) {
        g.slots[at] = g.slots[last];
        g.boxes[at] = g.boxes[last];
        slots_[g.slots[at]].groupIndex = at;
    }
    g.slots.pop_back();
    g.boxes.pop_back();
    Touch(g);
    if (g.slots.empty()) usedLayers_ &= ~(1u << s.layer);
    s.layer = -1;
}

// ---- step 1: boxes -----------------------------------------------------------

int PhysicsWorld::ValidLayer(Slot& s) {
    int layer = s.object->Layer();
    if (LayerInRange(layer)) return layer;
    if (!s.warned) {
        s.warned = true;
        Log::Error("Collider on '" + s.object->Name() + "': layer " + std::to_string(layer) +
                   " is outside 0..31; treated as layer 0");
    }
    return 0;
}

bool PhysicsWorld::BuildBox(uint32_t index, Vector3 center, Vector3 size) {
    Slot& s = slots_[index];
    if (size.x < 0 || size.y < 0 || size.z < 0) {
        if (!s.warned) {
            s.warned = true;
            Log::Error("BoxCollider on '" + s.object->Name() +
                       "': negative size; using its absolute value");
        }
        size = glm::abs(size);
    }
    OrientedBox& out = boxes_[index];
    // Thin sides are thickened from the whole world matrix.
    if (!ComposeBox(index, center, size, out))
        out = OrientedBox::FromMatrix(s.transform->LocalToWorld(), center, size);
    return out.IsFinite();
}

// The world box as the parent's matrix times the box in the parent's space;
// false (and `out` unusable) when a side is thin and needs the whole matrix.
bool PhysicsWorld::ComposeBox(uint32_t index, const Vector3& center, const Vector3& size,
                              OrientedBox& out) {
    const Transform& t = *slots_[index].transform;
    LocalBox& local = locals_[index];
    Follow& f = follows_[index];
    if (!local.valid || !SamePose(t, f)) {
        // The local matrix exactly as Transform builds it, so a root's box is
        // the one its own world matrix gives.
        const glm::mat3 r = glm::mat3_cast(t.LocalRotation());
        const Vector3& scale = t.LocalScale();
        const Matrix4 m(Vector4(r[0] * scale.x, 0), Vector4(r[1] * scale.y, 0),
                        Vector4(r[2] * scale.z, 0), Vector4(t.LocalPosition(), 1));
        f.position = t.LocalPosition();
        f.rotation = t.LocalRotation();
        f.scale = scale;
        local.box = OrientedBox::Transformed(m, center, size);
        local.valid = true;
    }
    f.composed = false;
    const Transform* parent = t.Parent();
    if (parent) {
        const Matrix4& p = parent->LocalToWorld();
        const glm::mat3 linear(p);
        f.parentLinear = linear;
        f.turnedCenter = linear * local.box.center;
        out.center = f.turnedCenter + Vector3(p[3]);
        for (int i = 0; i < 3; ++i) out.halfAxes[i] = linear * local.box.halfAxes[i];
    } else {
        out = local.box;
    }
    if (out.HasThinSide()) return false;
    if (parent) {
        f.reach = glm::abs(out.halfAxes[0]) + glm::abs(out.halfAxes[1]) + glm::abs(out.halfAxes[2]);
        f.composed = true;
    }
    return true;
}

namespace {
// Bit equality: a few wide compares instead of one branch per float. It errs
// only towards "changed" (-0 against 0), which costs a rebuild, never a box.
bool SameBits(const Vector3& a, const Vector3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

bool PhysicsWorld::SamePose(const Transform& t, const Follow& f) {
    return SameBits(t.LocalPosition(), f.position) && SameBits(t.LocalRotation(), f.rotation) &&
           SameBits(t.LocalScale(), f.scale);
}

// Only the transform moved (same shape, layer and trigger flag, already in a
// group): the common case of a moving crowd, kept off the general path.
inline bool PhysicsWorld::MoveBox(uint32_t index, uint32_t version) {
    Slot& s = slots_[index];
    const Follow& f = follows_[index];
    const Transform& t = *s.transform;
    const Transform* parent = t.Parent();
    if (!f.composed || !parent || !SamePose(t, f)) return RecomposeBox(index, version);
    const Matrix4& p = parent->LocalToWorld();
    const glm::mat3& l = f.parentLinear;
    if (!SameBits(Vector3(p[0]), l[0]) || !SameBits(Vector3(p[1]), l[1]) ||
        !SameBits(Vector3(p[2]), l[2]))
        return RecomposeBox(index, version);
    // The parent only moved: the same axes around a shifted centre.
    const Vector3 center = f.turnedCenter + Vector3(p[3]);
    const Vector3 zero = center * 0.0f;
    if (zero.x + zero.y + zero.z != 0.0f) return false;
    s.worldVersion = version;
    boxes_[index].center = center;
    Group& g = groups_[s.layer];
    g.boxes[s.groupIndex] = {center - f.reach, center + f.reach};
    g.gridDirty = true;
    searchStale_ = true;
    if (g.shifted++ == 0) {
        g.stepParent = parent;
        g.stepTranslation = Vector3(p[3]);
    } else if (parent != g.stepParent) {
        g.split = true;
    }
    return true;
}

bool PhysicsWorld::RecomposeBox(uint32_t index, uint32_t version) {
    Slot& s = slots_[index];
    OrientedBox box;
    if (!ComposeBox(index, s.center, glm::abs(s.size), box) || !box.IsFinite()) return false;
    s.worldVersion = version;
    s.axisAligned = box.IsAxisAligned();
    boxes_[index] = box;
    Group& g = groups_[s.layer];
    g.boxes[s.groupIndex] = box.Bounds();
    Touch(g);
    return true;
}

void PhysicsWorld::RefreshSlot(uint32_t index) {
    Slot& s = slots_[index];
    // A destroyed object stays registered until the end of the frame; it
    // leaves physics now, silently, like a disabled one.
    s.present = !s.object->DestroyPending();
    if (!s.present) {
        RemoveFromGroup(index);
        return;
    }
    const Collider& c = *s.collider;
    if (s.trigger != c.isTrigger) searchStale_ = true;
    s.trigger = c.isTrigger;
    const Vector3 center = c.LocalCenter();
    const Vector3 size = c.LocalSize();
    const uint32_t version = s.transform->WorldVersion();
    const int layer = ValidLayer(s);
    const bool moved = s.fresh || version != s.worldVersion || center != s.center || size != s.size;
    if (moved) {
        if (center != s.center || size != s.size) locals_[index].valid = false;
        s.fresh = false;
        s.worldVersion = version;
        s.center = center;
        s.size = size;
        s.finite = BuildBox(index, center, size);
        const OrientedBox& box = boxes_[index];
        if (!s.finite) {
            if (!s.warned) {
                s.warned = true;
                Log::Error("Collider on '" + s.object->Name() +
                           "': box is not finite (position, scale or size); left out until fixed");
            }
            RemoveFromGroup(index);
            return;
        }
        s.axisAligned = box.IsAxisAligned();
    }
    if (!s.finite) return;
    if (s.layer != layer) {
        RemoveFromGroup(index);
        AddToGroup(index, layer);
    } else if (moved) {
        Group& g = groups_[layer];
        g.boxes[s.groupIndex] = boxes_[index].Bounds();
        Touch(g);
    }
}

void PhysicsWorld::UpdateBoxes() {
    for (Group& g : groups_) {
        g.shifted = 0;
        g.split = false;
    }
    // Most colliders are unchanged: a tight check, with the slow path apart,
    // lets the loads of many slots be in flight at once.
    Slot* slots = slots_.data();
    for (uint32_t i = 0, n = static_cast<uint32_t>(slots_.size()); i < n; ++i) {
        if (i + 8 < n && slots[i + 8].collider) {
            const Slot& ahead = slots[i + 8];
            __builtin_prefetch(&ahead.collider->isTrigger);
            __builtin_prefetch(ahead.shapeSize + 1);
            // The local pose, the version and the parent link lie together.
            __builtin_prefetch(&ahead.transform->LocalPosition());
            __builtin_prefetch(&ahead.transform->LocalScale() + 1);
        }
        Slot& s = slots[i];
        if (!s.collider) continue;
        const Collider& c = *s.collider;
        const bool kept = s.layer >= 0 && !s.object->DestroyPending() &&
                          s.object->Layer() == s.layer && c.isTrigger == s.trigger &&
                          SameBits(*s.shapeCenter, s.center) && SameBits(*s.shapeSize, s.size);
        const uint32_t version = s.transform->WorldVersion();
        if (kept && version == s.worldVersion) continue;
        if (!kept || !MoveBox(i, version)) RefreshSlot(i);
    }
}

// ---- step 2: pairs -----------------------------------------------------------

void PhysicsWorld::Candidate(uint32_t a, uint32_t b) {
    const Slot& sa = slots_[a];
    const Slot& sb = slots_[b];
    if (!sa.trigger && !sb.trigger) return;
    if (sa.object == sb.object) return;  // an object's own colliders never meet
    if (!(sa.axisAligned && sb.axisAligned) && !Overlaps(boxes_[a], boxes_[b])) return;
    uint64_t key = ContactTable::Key(sa.serial, sb.serial);
    bool aLow = sa.serial < sb.serial;
    if (!contacts_.Insert(key, aLow ? a : b, aLow ? b : a)) return;
    if (previous_.Contains(key)) return;
    const Slot& lo = aLow ? sa : sb;
    const Slot& hi = aLow ? sb : sa;
    events_.push_back({key, lo.collider->Id(), hi.collider->Id(), true});
}

void PhysicsWorld::PrepareGrid(Group& g) {
    if (!g.gridDirty) return;
    g.gridDirty = false;
    // Every box moved with one parent that only translated: the boxes are
    // the built ones shifted, so the grid follows instead of being rebuilt.
    const bool allShifted = !g.split && g.shifted == g.slots.size();
    if (allShifted && g.followable && g.stepParent == g.followParent) {
        g.grid.Follow(g.boxes.data(), g.stepTranslation - g.followTranslation);
        return;
    }
    g.grid.Build(g.boxes.data(), static_cast<uint32_t>(g.boxes.size()));
    g.followable = allShifted;
    g.followParent = g.stepParent;
    g.followTranslation = g.stepTranslation;
}

void PhysicsWorld::TestLayers(int small, int large) {
    // The grid goes over the larger side and the smaller side queries it: a
    // crowd that stands still is never rebuilt, and one that moves costs one
    // predictable pass instead of one lookup per unit.
    Group& gs = groups_[small];
    Group& gl = groups_[large];
    PrepareGrid(gl);
    const uint32_t n = static_cast<uint32_t>(gs.boxes.size());
    if (small == large) {
        for (uint32_t i = 0; i < n; ++i)
            gl.grid.Query(gs.boxes[i], [&](uint32_t j) {
                if (j > i) Candidate(gs.slots[i], gl.slots[j]);
            });
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        gl.grid.Query(gs.boxes[i], [&](uint32_t j) { Candidate(gs.slots[i], gl.slots[j]); });
}

void PhysicsWorld::FindContacts() {
    for (uint32_t rest = usedLayers_; rest;) {
        int a = std::countr_zero(rest);
        rest &= rest - 1;
        // Layers b >= a that are in use and not ignored by a.
        uint32_t partners = usedLayers_ & ~ignore_[a] & (~0u << a);
        while (partners) {
            int b = std::countr_zero(partners);
            partners &= partners - 1;
            bool aSmaller = groups_[a].slots.size() <= groups_[b].slots.size();
            TestLayers(aSmaller ? a : b, aSmaller ? b : a);
        }
    }
}

// ---- step 3: exits -----------------------------------------------------------

bool PhysicsWorld::Present(uint32_t slot, uint32_t serial) const {
    const Slot& s = slots_[slot];
    return s.collider && s.serial == serial && s.present;
}

void PhysicsWorld::CollectExits() {
    for (const ContactTable::Entry& e : previous_.Entries()) {
        if (contacts_.Contains(e.key)) continue;
        uint32_t serialLo = static_cast<uint32_t>(e.key >> 32);
        uint32_t serialHi = static_cast<uint32_t>(e.key);
        // A collider that left (disabled, deactivated, destroyed) gets no exit.
        if (!Present(e.slotLo, serialLo) || !Present(e.slotHi, serialHi)) continue;
        events_.push_back({e.key, slots_[e.slotLo].collider->Id(),
                           slots_[e.slotHi].collider->Id(), false});
    }
}

// ---- step 4: callbacks -------------------------------------------------------

bool PhysicsWorld::EventAlive(const Event& e, Collider*& lo, Collider*& hi) const {
    lo = static_cast<Collider*>(Object::Resolve(e.lo));
    hi = static_cast<Collider*>(Object::Resolve(e.hi));
    if (!lo || !hi) return false;
    // A new serial means it was disabled (and maybe enabled again) meanwhile.
    if (lo->world_ != this || hi->world_ != this) return false;
    if (lo->serial_ != uint32_t(e.key >> 32) || hi->serial_ != uint32_t(e.key)) return false;
    return !lo->GetGameObject().DestroyPending() && !hi->GetGameObject().DestroyPending();
}

void PhysicsWorld::Send(const Event& e, bool toLo) {
    auto* target = static_cast<Collider*>(Object::Resolve(toLo ? e.lo : e.hi));
    if (!target) return;
    // Listeners first: most objects have none, and then nothing else is looked up.
    recipients_.clear();
    for (const auto& c : target->GetGameObject().Components())
        if (c->IsActiveAndEnabled() && (c->CallbackMask() & callbacks::Trigger))
            recipients_.push_back(c->Id());
    // Ids, not pointers: a callback may destroy the next recipient.
    Collider* lo;
    Collider* hi;
    for (size_t i = 0; i < recipients_.size(); ++i) {
        if (!EventAlive(e, lo, hi)) return;
        auto* c = static_cast<Component*>(Object::Resolve(recipients_[i]));
        if (!c || !c->IsActiveAndEnabled()) continue;
        Collider& other = toLo ? *hi : *lo;
        if (e.enter)
            c->OnTriggerEnter(other);
        else
            c->OnTriggerExit(other);
    }
}

void PhysicsWorld::Dispatch() {
    std::sort(events_.begin(), events_.end(), [](const Event& x, const Event& y) {
        return x.enter != y.enter ? !x.enter : x.key < y.key;
    });
    for (size_t i = 0; i < events_.size(); ++i) {
        Send(events_[i], true);
        Send(events_[i], false);
    }
    events_.clear();
}

void PhysicsWorld::Step() {
    if (stepping_) {
        Log::Error("PhysicsWorld::Step called from inside a trigger callback; ignored");
        return;
    }
    stepping_ = true;
    events_.clear();
    UpdateBoxes();
    if (searchStale_) {
        std::swap(contacts_, previous_);
        contacts_.Clear();
        FindContacts();
        CollectExits();
        searchStale_ = false;  // callbacks below may make it stale for the next step
    }
    Dispatch();
    stepping_ = false;
}

// ---- looking inside ---------------------------------------------------------

void PhysicsWorld::GetContacts(std::vector<Pair>& out) const {
    out.clear();
    std::vector<ContactTable::Entry> sorted = contacts_.Entries();
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& x, const auto& y) { return x.key < y.key; });
    for (const auto& e : sorted) {
        if (!Present(e.slotLo, uint32_t(e.key >> 32)) || !Present(e.slotHi, uint32_t(e.key)))
            continue;
        out.emplace_back(slots_[e.slotLo].collider, slots_[e.slotHi].collider);
    }
}

void PhysicsWorld::BruteForceContacts(std::vector<Pair>& out) const {
    out.clear();
    struct Item {
        const Slot* slot;
        OrientedBox box;
        int layer;
    };
    std::vector<Item> items;
    for (const Slot& s : slots_) {
        if (!s.collider || s.object->DestroyPending()) continue;
        const Vector3& center = s.collider->LocalCenter();
        const Vector3& size = s.collider->LocalSize();
        Item it{&s, OrientedBox::FromMatrix(s.transform->LocalToWorld(), center, glm::abs(size)),
                s.object->Layer()};
        if (!it.box.IsFinite()) continue;
        if (!LayerInRange(it.layer)) it.layer = 0;
        items.push_back(it);
    }
    std::sort(items.begin(), items.end(),
              [](const Item& x, const Item& y) { return x.slot->serial < y.slot->serial; });
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) {
            const Item& a = items[i];
            const Item& b = items[j];
            if ((ignore_[a.layer] >> b.layer) & 1u) continue;
            if (!a.slot->collider->isTrigger && !b.slot->collider->isTrigger) continue;
            if (a.slot->object == b.slot->object) continue;
            if (Overlaps(a.box, b.box)) out.emplace_back(a.slot->collider, b.slot->collider);
        }
}

}  // namespace engine
