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

PhysicsWorld* PhysicsWorld::Find(Runtime& runtime) {
    return runtime.GetService<PhysicsWorld>();
}

PhysicsWorld::PhysicsWorld(Runtime& runtime) : runtime_(runtime) {
    for (int l = 0; l < Physics::kLayerCount; ++l) groups_[l].layer = rigs_[l].layer = l;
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

static bool LayerInRange(int layer) {
    return layer >= 0 && layer < Physics::kLayerCount;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!LayerInRange(a) || !LayerInRange(b)) {
        Log::Error("Physics::IgnoreLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                   "): layers are 0..31; call ignored");
        return;
    }
    Changed(~0u);
    if (a == b) {
        // A rig needs its layer to ignore itself.
        if (ignore) groups_[a].rigCheck = true;
    }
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
        // Contacts and events for as many as there are colliders, made
        // while colliders come (a gate's frame) rather than in the step
        // where a crowd first meets that many: the lists double, so this is
        // rare.
        const size_t n = slots_.size();
        contacts_.Reserve(n);
        previous_.Reserve(n);
        if (events_.capacity() < n) events_.reserve(std::max(n, 2 * events_.capacity()));
        if (rideMarks_.capacity() < n) rideMarks_.reserve(std::max(n, 2 * rideMarks_.capacity()));
        rideMarks_.resize(n, 0);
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

void PhysicsWorld::Reserve(size_t more, int layer) {
    const size_t n = slots_.size() + more;
    pool_.Reserve(n);
    auto room = [](auto& v, size_t count) {
        if (v.capacity() < count) v.reserve(count);
    };
    // The lists each new collider writes an entry of: their memory written
    // once now, so the frame the colliders come in does not take the first
    // touch of each page from the system.
    auto resident = [](auto& v, size_t count) {
        if (v.capacity() >= count) return;
        const size_t was = v.size();
        v.reserve(count);
        v.resize(count);
        v.resize(was);
    };
    resident(slots_, n);
    resident(boxes_, n);
    resident(locals_, n);
    resident(follows_, n);
    contacts_.Reserve(n);
    previous_.Reserve(n);
    room(events_, n);
    room(rideMarks_, n);
    if (layer < 0 || layer >= Physics::kLayerCount) return;
    // The layer's colliders may sit in its plain group or in its rig, and
    // move from one to the other: room in both.
    const size_t onLayer = groups_[layer].slots.size() + rigs_[layer].slots.size() + more;
    for (Group* g : {&groups_[layer], &rigs_[layer]}) {
        resident(g->slots, onLayer);
        resident(g->boxes, onLayer);
        resident(g->localBoxes, onLayer);
        resident(g->localObbs, onLayer);
        resident(g->worldObbs, onLayer);
        resident(g->made, onLayer);
        g->grid.Reserve(static_cast<uint32_t>(onLayer));
        g->localGrid.Reserve(static_cast<uint32_t>(onLayer));
    }
    // Room for the bound itself, not twice it as for a rig that grew: the
    // bound is already the most the crowd may reach.
    ReserveRigLists(layer, onLayer, 1);
    // The sweeps the layer's rig may need against the layers in use that it
    // meets: their places, and their pairs' room, taken when each is made.
    uint32_t others = usedLayers_ & ~ignore_[layer] & ~(1u << layer);
    for (const Sweep& sw : sweeps_)
        if (sw.rigLayer == layer) others &= ~(1u << sw.otherLayer);
    const size_t sweepsAhead = static_cast<size_t>(std::popcount(others));
    room(sweeps_, sweeps_.size() + sweepsAhead);
    room(sparePairs_, sweepsAhead);
    while (sparePairs_.size() < sweepsAhead) sparePairs_.emplace_back();
    for (auto& pairs : sparePairs_) room(pairs, found_.capacity());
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

bool PhysicsWorld::WantsRig(const Slot& s, int layer) const {
    const Group& r = rigs_[layer];
    return r.rigged && s.parent == r.rigParent && s.keepable;
}

void PhysicsWorld::AddToGroup(uint32_t index, int layer) {
    Slot& s = slots_[index];
    s.inRig = WantsRig(s, layer);
    Group& g = s.inRig ? rigs_[layer] : groups_[layer];
    s.layer = layer;
    s.groupIndex = static_cast<uint32_t>(g.slots.size());
    if (g.slots.capacity() == 0) {
        // Room for the track's colliders of a layer, made when the layer is
        // first used: the road's objects join one by one as they come near.
        g.slots.reserve(kGroupRoom);
        g.boxes.reserve(kGroupRoom);
        g.localBoxes.reserve(kGroupRoom);
        g.localObbs.reserve(kGroupRoom);
        g.worldObbs.reserve(kGroupRoom);
        g.made.reserve(kGroupRoom);
        // Its grid too: a layer pair may first be tested late in a run.
        (s.inRig ? g.localGrid : g.grid).Reserve(kGroupRoom);
    }
    g.slots.push_back(index);
    g.boxes.push_back(boxes_[index].Bounds());
    g.localBoxes.push_back(locals_[index].box.Bounds());
    g.localObbs.push_back(locals_[index].box);
    g.worldObbs.push_back(boxes_[index]);
    g.made.push_back({});
    g.localGridDirty = true;
    if (!s.inRig) g.rigCheck = true;  // a rig may form
    Touch(g);
    usedLayers_ |= 1u << layer;
}

void PhysicsWorld::RemoveFromGroup(uint32_t index) {
    Slot& s = slots_[index];
    if (s.layer < 0) return;
    Group& g = GroupOf(s);
    uint32_t at = s.groupIndex;
    uint32_t last = static_cast<uint32_t>(g.slots.size() - 1);
    if (at != last) {
        g.slots[at] = g.slots[last];
        g.boxes[at] = g.boxes[last];
        g.localBoxes[at] = g.localBoxes[last];
        g.localObbs[at] = g.localObbs[last];
        g.worldObbs[at] = g.worldObbs[last];
        g.made[at] = g.made[last];
        slots_[g.slots[at]].groupIndex = at;
    }
    g.slots.pop_back();
    g.boxes.pop_back();
    g.localBoxes.pop_back();
    g.localObbs.pop_back();
    g.worldObbs.pop_back();
    g.made.pop_back();
    g.localGridDirty = true;
    Touch(g);
    // An empty rig ends: its parent may go now.
    if (s.inRig && g.slots.empty()) {
        g.rigged = false;
        riggedLayers_ &= ~(1u << s.layer);
    }
    if (groups_[s.layer].slots.empty() && rigs_[s.layer].slots.empty())
        usedLayers_ &= ~(1u << s.layer);
    s.inRig = false;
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
    if (!ComposeBox(index, out))
        out = OrientedBox::FromMatrix(s.transform->LocalToWorld(), center, size);
    return out.IsFinite();
}

// The world box as the parent's matrix times the box in the parent's space;
// false (and `out` unusable) when a side is thin and needs the whole matrix.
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

namespace {
// A box that keeps its three sides under any sound parent matrix, so a rig
// may stand for it by its box in the parent's space.
bool Keepable(const OrientedBox& b) {
    if (!b.IsFinite()) return false;
    const float x = OrientedBox::MaxAbs(b.halfAxes[0]), y = OrientedBox::MaxAbs(b.halfAxes[1]),
                z = OrientedBox::MaxAbs(b.halfAxes[2]);
    const float floor = 1e-3f * (1.0f + std::max(x, std::max(y, z)));
    return x >= floor && y >= floor && z >= floor;
}
}  // namespace

// The box in the parent's space, rebuilt only when the local pose or the shape changed.
bool PhysicsWorld::KeepLocal(uint32_t index) {
    Slot& s = slots_[index];
    const Transform& t = *s.transform;
    LocalBox& local = locals_[index];
    Follow& f = follows_[index];
    s.localVersion = t.LocalVersion();
    s.parent = t.Parent();
    if (local.valid && SamePose(t, f)) return false;
    f.position = t.LocalPosition();
    if (s.parent && local.valid && SameBits(t.LocalRotation(), f.rotation) &&
        SameBits(t.LocalScale(), f.scale)) {
        // Only moved within its parent (a layout): the same axes, shifted.
        local.box.center = local.turned + f.position;
        return true;
    }
    // The local matrix exactly as Transform builds it, so a root's box is
    // the one its own world matrix gives.
    const glm::mat3 r = glm::mat3_cast(t.LocalRotation());
    const Vector3& scale = t.LocalScale();
    const Matrix4 m(Vector4(r[0] * scale.x, 0), Vector4(r[1] * scale.y, 0),
                    Vector4(r[2] * scale.z, 0), Vector4(t.LocalPosition(), 1));
    f.rotation = t.LocalRotation();
    f.scale = scale;
    local.box = OrientedBox::Transformed(m, s.center, glm::abs(s.size));
    if (s.parent) {
        // A child's centre is its turned offset plus its position, however it
        // was reached, so the shifted form above gives the same box.
        local.turned = glm::mat3(m) * s.center;
        local.box.center = local.turned + f.position;
    }
    local.valid = true;
    s.keepable = Keepable(local.box);
    return true;
}

bool PhysicsWorld::ComposeBox(uint32_t index, OrientedBox& out) {
    const Transform& t = *slots_[index].transform;
    const LocalBox& local = locals_[index];
    Follow& f = follows_[index];
    KeepLocal(index);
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
    s.localVersion = t.LocalVersion();
    s.parent = parent;
    boxes_[index].center = center;
    Group& g = groups_[s.layer];
    g.boxes[s.groupIndex] = {center - f.reach, center + f.reach};
    g.gridDirty = true;
    Changed(1u << s.layer);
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
    if (!ComposeBox(index, box) || !box.IsFinite()) return false;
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
    const Transform* parentBefore = s.parent;
    const bool keepableBefore = s.keepable;
    if (s.trigger != c.isTrigger) Changed(~0u);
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
    if (s.layer != layer || s.inRig != WantsRig(s, layer)) {
        RemoveFromGroup(index);
        AddToGroup(index, layer);
    } else if (moved) {
        Group& g = GroupOf(s);
        g.boxes[s.groupIndex] = boxes_[index].Bounds();
        g.localBoxes[s.groupIndex] = locals_[index].box.Bounds();
        g.localObbs[s.groupIndex] = locals_[index].box;
        g.localGridDirty = true;
        g.made[s.groupIndex] = Made{};
        if (!s.inRig && (s.parent != parentBefore || s.keepable != keepableBefore))
            g.rigCheck = true;
        Touch(g);
    }
}

// A rig's member whose own pose changed: only its box in the parent's space.
void PhysicsWorld::LocalMoved(uint32_t index) {
    if (!KeepLocal(index)) return;  // the same pose written again
    Slot& s = slots_[index];
    if (!s.keepable) {
        // Too thin to stand for itself in the parent's space: out of the rig.
        RemoveFromGroup(index);
        s.fresh = true;
        RefreshSlot(index);
        return;
    }
    Group& g = rigs_[s.layer];
    g.localBoxes[s.groupIndex] = locals_[index].box.Bounds();
    g.localObbs[s.groupIndex] = locals_[index].box;
    g.localGridDirty = true;
    g.made[s.groupIndex] = Made{};
    Changed(1u << s.layer);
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
        const Transform& t = *s.transform;
        const bool kept = s.layer >= 0 && !s.object->DestroyPending() &&
                          s.object->Layer() == s.layer && c.isTrigger == s.trigger &&
                          SameBits(*s.shapeCenter, s.center) && SameBits(*s.shapeSize, s.size);
        if (kept && s.inRig) {
            // A rig's member: its parent moving changes nothing here.
            if (t.Parent() != s.parent)
                RefreshSlot(i);
            else if (t.LocalVersion() != s.localVersion)
                LocalMoved(i);
            continue;
        }
        const uint32_t version = t.WorldVersion();
        if (kept && version == s.worldVersion) continue;
        // A new parent may make or break a rig: the general path sees to that.
        if (!kept || t.Parent() != s.parent || !MoveBox(i, version)) RefreshSlot(i);
    }
}

// ---- rigs: a layer under one parent ----------------------------------------

namespace {
float RowSumNorm(const glm::mat3& m) {
    float n = 0;
    for (int r = 0; r < 3; ++r)
        n = std::max(n, std::fabs(m[0][r]) + std::fabs(m[1][r]) + std::fabs(m[2][r]));
    return n;
}
}  // namespace

// The parent's world matrix for this step; false when it is not fit for a rig
// (not finite, flat, or so skewed that the way back into its space loses
// more precision than the search's margin allows).
bool PhysicsWorld::ReadRigParent(Group& g) {
    const Matrix4& p = g.rigParent->LocalToWorld();
    const glm::mat3 linear(p);
    const Vector3 shift(p[3]);
    const Vector3 zero = (linear[0] + linear[1] + linear[2] + shift) * 0.0f;
    if (zero.x + zero.y + zero.z != 0.0f) return false;
    const float det = glm::determinant(linear);
    if (!(std::fabs(det) > 0.0f)) return false;
    // A formed rig whose parent only translated: nothing but the shift is
    // new, which the sweeps may follow without a search.
    if (g.rigged && SameBits(linear[0], g.rigLinear[0]) && SameBits(linear[1], g.rigLinear[1]) &&
        SameBits(linear[2], g.rigLinear[2])) {
        const bool slid = std::memcmp(&shift.x, &g.rigShift.x, 2 * sizeof(float)) == 0;
        g.slides = slid ? uint16_t(std::min(g.slides + 1, 255)) : uint16_t(0);
        g.lastStride = g.stride;
        g.stride = OrientedBox::MaxAbs(shift - g.rigShift);
        g.rigShift = shift;
        g.rigParentVersion = g.rigParent->WorldVersion();
        changedLayers_ |= 1u << g.layer;
        shiftedLayers_ |= 1u << g.layer;
        searchStale_ = true;
        return true;
    }
    g.slides = 0;
    const glm::mat3 inverse = glm::inverse(linear);
    const float inverseNorm = RowSumNorm(inverse);
    if (!(RowSumNorm(linear) * inverseNorm <= 64.0f)) return false;
    g.rigLinear = linear;
    g.rigShift = shift;
    g.rigInverse = inverse;
    g.rigInverseNorm = inverseNorm;
    g.rigTranslates = SameBits(linear[0], Vector3(1, 0, 0)) &&
                      SameBits(linear[1], Vector3(0, 1, 0)) &&
                      SameBits(linear[2], Vector3(0, 0, 1));
    g.rigParentVersion = g.rigParent->WorldVersion();
    Changed(1u << g.layer);
    return true;
}

// The loose colliders of a layer that ignores itself, when enough of them
// share a parent, become that parent's rig.
void PhysicsWorld::FormRig(int layer) {
    Group& g = groups_[layer];
    Group& r = rigs_[layer];
    if (!((ignore_[layer] >> layer) & 1u) || g.slots.size() < kMinRig) return;
    // The parent most of them have, if one has more than half (majority vote).
    const Transform* parent = nullptr;
    uint32_t votes = 0;
    for (uint32_t slot : g.slots) {
        const Slot& s = slots_[slot];
        if (!s.parent || !s.keepable) continue;
        if (votes == 0) parent = s.parent;
        votes += s.parent == parent ? 1 : uint32_t(-1);
    }
    if (!parent) return;
    uint32_t count = 0;
    for (uint32_t slot : g.slots) {
        const Slot& s = slots_[slot];
        count += s.parent == parent && s.keepable ? 1 : 0;
    }
    if (count < kMinRig) return;
    r.rigParent = parent;
    if (!ReadRigParent(r)) {
        r.rigRetry = true;
        return;
    }
    r.rigged = true;
    riggedLayers_ |= 1u << layer;
    // From the end: a member that leaves is replaced by one already looked at.
    for (size_t k = g.slots.size(); k-- > 0;) {
        const uint32_t slot = g.slots[k];
        if (!WantsRig(slots_[slot], layer)) continue;
        RemoveFromGroup(slot);
        AddToGroup(slot, layer);
    }
}

// Every member back to a world box of its own, rebuilt from scratch.
void PhysicsWorld::DissolveRig(int layer) {
    Group& r = rigs_[layer];
    r.rigged = false;
    riggedLayers_ &= ~(1u << layer);
    for (size_t k = r.slots.size(); k-- > 0;) {
        const uint32_t slot = r.slots[k];
        RemoveFromGroup(slot);
        slots_[slot].fresh = true;
        RefreshSlot(slot);
    }
}

void PhysicsWorld::UpdateRigs() {
    for (uint32_t rest = usedLayers_; rest; rest &= rest - 1) {
        const int layer = std::countr_zero(rest);
        Group& g = groups_[layer];
        Group& r = rigs_[layer];
        if (r.rigged && !((ignore_[layer] >> layer) & 1u)) DissolveRig(layer);
        if (!r.rigged && (g.rigCheck || r.rigRetry)) {
            g.rigCheck = r.rigRetry = false;
            FormRig(layer);
        }
        if (r.rigged && r.rigParent->WorldVersion() != r.rigParentVersion && !ReadRigParent(r)) {
            DissolveRig(layer);
            r.rigRetry = true;
        }
    }
}

// A rig member's world box for this step (by its place in the rig), made
// once when first asked for, exactly as the member's own refresh would make it.
bool PhysicsWorld::WorldBoxNow(Group& g, uint32_t j) {
    Made& m = g.made[j];
    if (m.step == stepCount_) return m.finite;
    m.step = stepCount_;
    const OrientedBox& local = g.localObbs[j];
    OrientedBox& box = g.worldObbs[j];
    if (g.rigTranslates) {
        // The identity leaves the local box as it is (exactly: the general
        // form below gives the same bits), so only the centre moves.
        if (!m.localKnown) {
            m.reach = glm::abs(local.halfAxes[0]) + glm::abs(local.halfAxes[1]) +
                      glm::abs(local.halfAxes[2]);
            m.localAligned = local.IsAxisAligned();
            m.localKnown = true;
            for (int i = 0; i < 3; ++i) box.halfAxes[i] = local.halfAxes[i];
        }
        box.center = local.center + g.rigShift;
        const Vector3 zero = box.center * 0.0f;
        m.finite = zero.x + zero.y + zero.z == 0.0f;
        if (m.finite) {
            m.aligned = m.localAligned;
            g.boxes[j] = {box.center - m.reach, box.center + m.reach};
        }
        return m.finite;
    }
    m.localKnown = false;  // the axes below are the parent's, not the local box's
    box.center = g.rigLinear * local.center + g.rigShift;
    for (int i = 0; i < 3; ++i) box.halfAxes[i] = g.rigLinear * local.halfAxes[i];
    if (box.HasThinSide()) {
        const Slot& s = slots_[g.slots[j]];
        box = OrientedBox::FromMatrix(s.transform->LocalToWorld(), s.center, glm::abs(s.size));
    }
    m.finite = box.IsFinite();
    if (m.finite) {
        m.aligned = box.IsAxisAligned();
        g.boxes[j] = box.Bounds();
    }
    return m.finite;
}

// Room, made when a rig's grid is rebuilt after it grew (a gate's step),
// for what later steps of a rig this size fill: the members found near one
// volume, the sweeps' pairs and the lists that put the rig in cell order.
// Without it they grew in the step where the crowd first met a wide volume
// or settled.
void PhysicsWorld::ReserveForRig(const Group& rig) {
    ReserveRigLists(rig.layer, rig.slots.size(), 2);
}

// Room for a rig of `members`, with slack; lists short of it get `times` that.
void PhysicsWorld::ReserveRigLists(int layer, size_t members, size_t times) {
    // With slack, so units that rejoin (back from a jump) fit.
    const size_t n = members + members / 4 + 16;
    // The scratch lists hold nothing between uses: emptied first, so the
    // new room is not filled with a copy of the old contents.
    auto scratch = [n, times](auto& v) {
        if (v.capacity() >= n) return;
        v.clear();
        v.reserve(times * n);
    };
    scratch(found_);
    scratch(order_);
    scratch(slotScratch_);
    scratch(aabbScratch_);
    scratch(obbScratch_);
    scratch(madeScratch_);
    scratch(changes_);
    for (Sweep& sw : sweeps_)  // kept between steps: grown with their pairs
        if (sw.rigLayer == layer && sw.pairs.capacity() < n) sw.pairs.reserve(times * n);
}

// The rig's members in the order of its grid's cells, so the members near
// one volume lie together in memory; then the grid again, over that order.
void PhysicsWorld::OrderRig(Group& g) {
    g.localGrid.CellOrder(order_);
    const size_t n = order_.size();
    // Copied back rather than swapped: each list keeps its own room (the
    // scratch lists were given theirs while the colliders came).
    auto permute = [&](auto& v, auto& scratch) {
        scratch.resize(n);
        for (size_t k = 0; k < n; ++k) scratch[k] = v[order_[k]];
        std::copy(scratch.begin(), scratch.end(), v.begin());
    };
    permute(g.slots, slotScratch_);
    permute(g.boxes, aabbScratch_);
    permute(g.localBoxes, aabbScratch_);
    permute(g.localObbs, obbScratch_);
    permute(g.worldObbs, obbScratch_);
    permute(g.made, madeScratch_);
    for (size_t k = 0; k < n; ++k) slots_[g.slots[k]].groupIndex = static_cast<uint32_t>(k);
    g.localGrid.Build(g.localBoxes.data(), static_cast<uint32_t>(n));
    g.orderedAt = stepCount_;
}

// ---- step 2: pairs -----------------------------------------------------------

void PhysicsWorld::Candidate(uint32_t a, uint32_t b) {
    Candidate(a, b, boxes_[a], boxes_[b], slots_[a].axisAligned, slots_[b].axisAligned);
}

bool PhysicsWorld::CanMeet(uint32_t a, uint32_t b) const {
    const Slot& sa = slots_[a];
    const Slot& sb = slots_[b];
    if (!sa.trigger && !sb.trigger) return false;
    return sa.object != sb.object;  // an object's own colliders never meet
}

void PhysicsWorld::Candidate(uint32_t a, uint32_t b, const OrientedBox& boxA,
                             const OrientedBox& boxB, bool alignedA, bool alignedB) {
    if (CanMeet(a, b) && BoxesMeet(boxA, boxB, alignedA, alignedB)) Record(a, b);
}

void PhysicsWorld::Record(uint32_t a, uint32_t b) {
    const Slot& sa = slots_[a];
    const Slot& sb = slots_[b];
    uint64_t key = ContactTable::Key(sa.serial, sb.serial);
    bool aLow = sa.serial < sb.serial;
    if (!contacts_.Insert(key, aLow ? a : b, aLow ? b : a)) return;
    if (previous_.Contains(key)) return;
    const Slot& lo = aLow ? sa : sb;
    const Slot& hi = aLow ? sb : sa;
    events_.push_back(MakeEvent(key, lo, hi, true));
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

void PhysicsWorld::TestLayers(int a, int b) {
    Group& la = groups_[a];
    Group& lb = groups_[b];
    if (!la.slots.empty() && !lb.slots.empty()) TestPlain(la, lb, a == b);
    if (a == b) return;  // a layer that meets itself has no rig
    Group& ra = rigs_[a];
    Group& rb = rigs_[b];
    if (!ra.slots.empty() && !lb.slots.empty()) TestRigged(lb, ra);
    if (!rb.slots.empty() && !la.slots.empty()) TestRigged(la, rb);
    if (!ra.slots.empty() && !rb.slots.empty()) {
        if (ra.slots.size() <= rb.slots.size())
            TestRigged(ra, rb);
        else
            TestRigged(rb, ra);
    }
}

namespace {
Vector3 Half(const Aabb& b) {
    return (b.max - b.min) * 0.5f;
}
Vector3 Middle(const Aabb& b) {
    return (b.max + b.min) * 0.5f;
}
glm::mat3 Abs(const glm::mat3& m) {
    return glm::mat3(glm::abs(m[0]), glm::abs(m[1]), glm::abs(m[2]));
}
}  // namespace

// `rig` against another layer: only the other side's boxes that meet the
// rig's bound look into its grid, moved into the parent's space with a
// margin far wider than the rounding; each member found is then tested with
// its world box, as the plain search would.
void PhysicsWorld::TestRigged(Group& other, Group& rig) {
    if (rig.localGridDirty) {
        rig.localGrid.Build(rig.localBoxes.data(), static_cast<uint32_t>(rig.localBoxes.size()));
        rig.localGridDirty = false;
        rig.builtAt = stepCount_;
        ReserveForRig(rig);
    } else if (rig.orderedAt < rig.builtAt && stepCount_ - rig.orderedAt >= kOrderEvery) {
        // Settled since its last build (not amid a layout): worth ordering.
        OrderRig(rig);
    }
    const glm::mat3& linear = rig.rigLinear;
    const Vector3& shift = rig.rigShift;
    const glm::mat3 backAbs = Abs(rig.rigInverse);
    const Aabb& local = rig.localGrid.Bounds();
    const Vector3 center = linear * Middle(local) + shift;
    const Vector3 half = Abs(linear) * Half(local);
    const float reach = std::max(OrientedBox::MaxAbs(center) + OrientedBox::MaxAbs(half),
                                 OrientedBox::MaxAbs(shift));
    const float wide = 1e-5f * (1.0f + reach);
    const Aabb bound{center - half - wide, center + half + wide};
    // Against a plain group the search also leaves a sweep for the steps in
    // which the parent only translates: the pairs within `window` of the
    // bounds meeting, so a few strides of the parent go without a search.
    // A search that only a translation along z made (a window outrun, a
    // jump) leaves a ride instead, when the rig has been sliding so.
    const bool ride = !other.rigged && rideable_ && rig.rigTranslates && rig.slides >= 2;
    Sweep* sweep = other.rigged || ride ? nullptr : &SweepFor(rig.layer, other.layer);
    float window = 0;
    if (sweep) {
        window = std::min(3.0f * std::min(rig.stride, rig.lastStride), OrientedBox::MaxAbs(half));
        if (!(window >= 0)) window = 0;  // NaN
        sweep->search = searches_;
        sweep->base = shift;
        sweep->window = window;
        sweep->pairs.clear();
    }
    float largest = reach;
    auto lookInside = [&](uint32_t otherSlot, uint32_t otherIndex, const Aabb& box,
                          const OrientedBox& otherBox, bool otherAligned) {
        const Vector3 c = Middle(box), h = Half(box);
        const float size = std::max(reach, OrientedBox::MaxAbs(c) + OrientedBox::MaxAbs(h));
        largest = std::max(largest, size);
        const float margin = 1e-4f * rig.rigInverseNorm * (1.0f + size + window);
        const Vector3 lc = rig.rigInverse * (c - shift);
        const Vector3 lh =
            backAbs * (h + 1e-5f * (1.0f + size)) + margin + rig.rigInverseNorm * window;
        // Found first, then made and tested with the next ones' data already
        // on its way: the members near one volume lie all over memory.
        found_.clear();
        rig.localGrid.Query({lc - lh, lc + lh}, [&](uint32_t j) { found_.push_back(j); });
        const size_t n = found_.size();
        for (size_t k = 0; k < n; ++k) {
            if (k + 6 < n) {
                const uint32_t ahead = found_[k + 6];
                __builtin_prefetch(&rig.made[ahead], 1);
                __builtin_prefetch(&rig.localObbs[ahead]);
                __builtin_prefetch(&rig.worldObbs[ahead], 1);
                __builtin_prefetch(&rig.boxes[ahead], 1);
                __builtin_prefetch(&slots_[rig.slots[ahead]]);
            }
            const uint32_t j = found_[k];
            const uint32_t member = rig.slots[j];
            if (!CanMeet(otherSlot, member)) continue;
            const bool finite = WorldBoxNow(rig, j);
            const bool touching =
                finite && box.Overlaps(rig.boxes[j]) &&
                BoxesMeet(otherBox, rig.worldObbs[j], otherAligned, rig.made[j].aligned);
            if (touching) Record(otherSlot, member);
            if (!sweep) continue;
            SweepPair p;
            if (finite) {
                // The bounds overlap while lo <= shift <= hi, each axis.
                const Aabb& b = rig.boxes[j];
                p.lo = box.min - b.max + shift;
                p.hi = box.max - b.min + shift;
            } else {  // always in doubt: re-tested every step
                p.lo = Vector3(-INFINITY);
                p.hi = Vector3(INFINITY);
            }
            p.member = j;
            p.other = otherSlot;
            p.otherIndex = otherIndex;
            p.aligned = finite && otherAligned && rig.made[j].aligned;
            p.touching = touching;
            sweep->pairs.push_back(p);
        }
    };
    if (!other.rigged) {
        PrepareGrid(other);
        const Aabb wideBound{bound.min - window, bound.max + window};
        other.grid.Query(wideBound, [&](uint32_t i) {
            const uint32_t slot = other.slots[i];
            lookInside(slot, i, other.boxes[i], boxes_[slot], slots_[slot].axisAligned);
        });
        if (sweep) sweep->slack = 1e-5f * (1.0f + largest + window);
        if (ride) {
            BuildRide(RideFor(rig.layer, other.layer), rig, other);
        } else {
            for (Ride& r : rides_)
                if (r.rigLayer == rig.layer && r.otherLayer == other.layer) r.valid = false;
        }
        return;
    }
    // Two rigs: the smaller one's members, each with its world box.
    for (uint32_t i = 0; i < other.slots.size(); ++i)
        if (WorldBoxNow(other, i) && other.boxes[i].Overlaps(bound))
            lookInside(other.slots[i], i, other.boxes[i], other.worldObbs[i],
                       other.made[i].aligned);
}

PhysicsWorld::Sweep& PhysicsWorld::SweepFor(int rigLayer, int otherLayer) {
    for (Sweep& sw : sweeps_)
        if (sw.rigLayer == rigLayer && sw.otherLayer == otherLayer) return sw;
    Sweep& sw = sweeps_.emplace_back();
    if (!sparePairs_.empty()) {  // room made ahead (Reserve)
        sw.pairs = std::move(sparePairs_.back());
        sparePairs_.pop_back();
    }
    if (sw.pairs.capacity() < found_.capacity())
        sw.pairs.reserve(found_.capacity());  // the room ReserveForRig gives the others
    sw.rigLayer = rigLayer;
    sw.otherLayer = otherLayer;
    return sw;
}

// True (and the contacts brought up to date in place) when every layer that
// changed since the last search is a rig that only translated, within its
// sweeps' windows, against plain groups alone.
bool PhysicsWorld::SweepOnly() {
    if (edits_ != searchedEdits_ || (changedLayers_ & ~shiftedLayers_)) return false;
    // Every sweep the step needs, checked before any is used.
    uint32_t needed = 0;  // bit per sweeps_ entry
    for (uint32_t rest = shiftedLayers_; rest; rest &= rest - 1) {
        const int layer = std::countr_zero(rest);
        const Group& rig = rigs_[layer];
        if (!rig.rigged) return false;
        uint32_t partners = usedLayers_ & ~ignore_[layer] & ~(1u << layer);
        for (; partners; partners &= partners - 1) {
            const int b = std::countr_zero(partners);
            if (!rigs_[b].slots.empty()) return false;  // rig against rig: searched
            if (groups_[b].slots.empty() || rig.slots.empty()) continue;
            size_t k = 0;
            while (k < sweeps_.size() &&
                   !(sweeps_[k].rigLayer == layer && sweeps_[k].otherLayer == b))
                ++k;
            if (k == sweeps_.size() || k >= 32) return false;
            const Sweep& sw = sweeps_[k];
            if (sw.search != searches_ ||
                !(OrientedBox::MaxAbs(rig.rigShift - sw.base) <= sw.window))
                return false;
            needed |= 1u << k;
        }
    }
    for (; needed; needed &= needed - 1) SweepStep(sweeps_[std::countr_zero(needed)]);
    return true;
}

// One sweep brought up to date for the rig's shift now: a pair whose bounds
// are apart by more than the slack is apart; one of two boxes that equal
// their bounds, overlapping by more than the slack, touches; the rest are
// tested as the search would.
void PhysicsWorld::SweepStep(Sweep& sw) {
    Group& rig = rigs_[sw.rigLayer];
    const Group& other = groups_[sw.otherLayer];
    const Vector3 up = rig.rigShift + sw.slack, down = rig.rigShift - sw.slack;
    for (SweepPair& p : sw.pairs) {
        const bool apart = up.x < p.lo.x || up.y < p.lo.y || up.z < p.lo.z || down.x > p.hi.x ||
                           down.y > p.hi.y || down.z > p.hi.z;
        bool touching;
        if (apart) {
            touching = false;
        } else if (p.aligned && down.x >= p.lo.x && down.y >= p.lo.y && down.z >= p.lo.z &&
                   up.x <= p.hi.x && up.y <= p.hi.y && up.z <= p.hi.z) {
            touching = true;
        } else {
            const uint32_t j = p.member;
            touching = WorldBoxNow(rig, j) && other.boxes[p.otherIndex].Overlaps(rig.boxes[j]) &&
                       BoxesMeet(boxes_[p.other], rig.worldObbs[j], slots_[p.other].axisAligned,
                                 rig.made[j].aligned);
        }
        if (touching == p.touching) continue;
        p.touching = touching;
        flips_.push_back(static_cast<uint32_t>(&p - sw.pairs.data()));
    }
    // The changes apart from the walk, so the slots, objects and table rows
    // of the next few are on their way while one is recorded: they lie all
    // over memory, and a crowd crossing gates changes hundreds a step.
    const size_t n = flips_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 24 < n) {
            const SweepPair& ahead = sw.pairs[flips_[i + 24]];
            __builtin_prefetch(&slots_[ahead.other]);
            __builtin_prefetch(&rig.slots[ahead.member]);
        }
        if (i + 14 < n) {
            const SweepPair& ahead = sw.pairs[flips_[i + 14]];
            const Slot& a = slots_[ahead.other];
            const Slot& b = slots_[rig.slots[ahead.member]];
            __builtin_prefetch(&b);
            __builtin_prefetch(a.object);
            __builtin_prefetch(a.collider);
        }
        if (i + 6 < n) {
            const SweepPair& ahead = sw.pairs[flips_[i + 6]];
            const Slot& a = slots_[ahead.other];
            const Slot& b = slots_[rig.slots[ahead.member]];
            __builtin_prefetch(b.object);
            __builtin_prefetch(b.collider);
            contacts_.Prefetch(ContactTable::Key(a.serial, b.serial));
        }
        const SweepPair& p = sw.pairs[flips_[i]];
        const uint32_t memberSlot = rig.slots[p.member];
        const Slot& a = slots_[p.other];
        const Slot& b = slots_[memberSlot];
        const uint64_t key = ContactTable::Key(a.serial, b.serial);
        const bool aLow = a.serial < b.serial;
        if (p.touching)
            contacts_.Insert(key, aLow ? p.other : memberSlot, aLow ? memberSlot : p.other);
        else
            contacts_.Erase(key);
        events_.push_back(MakeEvent(key, aLow ? a : b, aLow ? b : a, p.touching));
    }
    flips_.clear();
}

// ---- rides: a rig sliding along z past a plain group --------------------------

namespace {
// Turned about the vertical only (as the box test's own check).
bool UprightBox(const OrientedBox& b) {
    const Vector3* a = b.halfAxes;
    return a[0].y == 0 && a[2].y == 0 && a[1].x == 0 && a[1].z == 0;
}
// Members counted from the front of an order: tops falling, bottoms rising.
// How the pairs of the members [from, end) of one of a ride's orders with an
// aligned volume stand, one word per member (kLooked, kTouching, kDoubt):
// RideMeets's terms, each evaluated exactly as it evaluates them, without a
// branch, so many members are decided at once.
constexpr uint32_t kLooked = 1, kTouching = 2, kDoubt = 4;
struct AlignedTerms {
    float left, right;                // across within the slack, as the walk's first look
    float x0, x1, y0, y1;             // the volume's bounds across
    float bx, by, sl;                 // the ride's base across, its slack
    float reached, before;            // along z: apart beyond these (top, bottom)
    float inFrom, inTo;               // touching surely within these
    uint32_t spans, trigger;          // the volume's
    uint32_t aligned, memberTrigger;  // the flags' bits
};
// Wider vectors where the machine has them (the same results: compares and
// sums are exact in every width). Not under ThreadSanitizer: the loader runs
// the clone's chooser before the sanitizer's runtime is up, and its
// instrumented code crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) && \
    !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void DecideAligned(const AlignedTerms& q, const float* __restrict top,
                   const float* __restrict bottom, const float* __restrict x0,
                   const float* __restrict x1, const float* __restrict y0,
                   const float* __restrict y1, const float* __restrict cx,
                   const float* __restrict cy, const float* __restrict rx,
                   const float* __restrict ry, const uint32_t* __restrict flags, uint32_t count,
                   uint32_t* __restrict out) {
    for (uint32_t t = 0; t < count; ++t) {
        const uint32_t misses = uint32_t(x1[t] < q.left) | uint32_t(x0[t] > q.right);
        const uint32_t looked = (q.spans | (misses ^ 1u)) & uint32_t((flags[t] & q.aligned) != 0);
        // RideAcross.
        const float lx = x0[t] + q.bx, hx = x1[t] + q.bx, ly = y0[t] + q.by, hy = y1[t] + q.by;
        const uint32_t beyond = uint32_t(hx + q.sl < q.x0) | uint32_t(lx - q.sl > q.x1) |
                                uint32_t(hy + q.sl < q.y0) | uint32_t(ly - q.sl > q.y1);
        const uint32_t within = uint32_t(hx - q.sl >= q.x0) & uint32_t(lx + q.sl <= q.x1) &
                                uint32_t(hy - q.sl >= q.y0) & uint32_t(ly + q.sl <= q.y1);
        const float mx = cx[t] + q.bx, my = cy[t] + q.by;
        const uint32_t misses2 = uint32_t(mx - rx[t] > q.x1) | uint32_t(q.x0 > mx + rx[t]) |
                                 uint32_t(my - ry[t] > q.y1) | uint32_t(q.y0 > my + ry[t]);
        const uint32_t trigger = q.trigger | uint32_t((flags[t] & q.memberTrigger) != 0);
        const uint32_t across = q.spans | (trigger & (beyond ^ 1u) & (within | (misses2 ^ 1u)));
        // Along z.
        const uint32_t zApart = uint32_t(top[t] < q.reached) | uint32_t(bottom[t] > q.before);
        const uint32_t zIn = uint32_t(top[t] >= q.inFrom) & uint32_t(bottom[t] <= q.inTo);
        const uint32_t meets = across & (zApart ^ 1u);
        out[t] = looked | ((meets & zIn) << 1) | ((looked & meets & (zIn ^ 1u)) << 2);
    }
}
// The count of an order's leading keys that pass (those that pass come
// first), looked for near `guess` (where the cursor would be had it moved
// as far as last step): when the keys on either side of a window around it
// show the count lies inside, found by halving without a branch; else 0xffffffff.
template <class Passes>
uint32_t SeekNear(const float* keys, uint32_t n, uint32_t guess, Passes passes) {
    constexpr uint32_t kWindow = 16;
    guess = std::min(guess, n);
    const uint32_t a = guess > kWindow / 2 ? guess - kWindow / 2 : 0;
    const uint32_t b = std::min(n, a + kWindow);
    if (!((a == 0 || passes(keys[a - 1])) && (b == n || !passes(keys[b])))) return 0xffffffffu;
    uint32_t base = a, len = b - a;  // the count lies in [base, base + len]
    while (len > 1) {
        const uint32_t half = len / 2;
        base = passes(keys[base + half - 1]) ? base + half : base;
        len -= half;
    }
    return base + (len == 1 && passes(keys[base]) ? 1 : 0);
}
uint32_t Guess(uint32_t p, int32_t moved) {
    const int64_t g = int64_t(p) + moved;
    return g < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(g, 0xfffffffe));
}
// The count does not depend on where the seek starts; it goes four at a
// time where it can (the orders are sorted).
uint32_t SeekTops(const float* tops, uint32_t n, uint32_t p, float x) {
    while (p + 4 <= n && tops[p + 3] >= x) p += 4;
    while (p < n && tops[p] >= x) ++p;
    while (p >= 4 && tops[p - 4] < x) p -= 4;
    while (p > 0 && tops[p - 1] < x) --p;
    return p;
}
uint32_t SeekBottoms(const float* bottoms, uint32_t n, uint32_t p, float x) {
    while (p + 4 <= n && bottoms[p + 3] <= x) p += 4;
    while (p < n && bottoms[p] <= x) ++p;
    while (p >= 4 && bottoms[p - 4] > x) p -= 4;
    while (p > 0 && bottoms[p - 1] > x) --p;
    return p;
}
}  // namespace

PhysicsWorld::Ride& PhysicsWorld::RideFor(int rigLayer, int otherLayer) {
    for (Ride& r : rides_)
        if (r.rigLayer == rigLayer && r.otherLayer == otherLayer) return r;
    Ride& r = rides_.emplace_back();
    r.rigLayer = rigLayer;
    r.otherLayer = otherLayer;
    return r;
}

// The ride for the rig's shift now: the two orders, the volumes near the rig
// and their members' states as the search just found them.
void PhysicsWorld::BuildRide(Ride& ride, Group& rig, Group& other) {
    const uint32_t n = static_cast<uint32_t>(rig.slots.size());
    const float shift = rig.rigShift.z;
    ride.valid = true;
    ride.search = searches_;
    ride.base = rig.rigShift;
    ride.shift = shift;
    auto order = [&](std::vector<uint32_t>& by, std::vector<float>& keys, bool tops) {
        by.resize(n);
        keys.resize(n);
        for (uint32_t j = 0; j < n; ++j) by[j] = j;
        const Aabb* boxes = rig.localBoxes.data();
        if (tops)
            std::sort(by.begin(), by.end(), [boxes](uint32_t x, uint32_t y) {
                return boxes[x].max.z != boxes[y].max.z ? boxes[x].max.z > boxes[y].max.z : x < y;
            });
        else
            std::sort(by.begin(), by.end(), [boxes](uint32_t x, uint32_t y) {
                return boxes[x].min.z != boxes[y].min.z ? boxes[x].min.z < boxes[y].min.z : x < y;
            });
        for (uint32_t k = 0; k < n; ++k) keys[k] = tops ? boxes[by[k]].max.z : boxes[by[k]].min.z;
    };
    order(ride.byTop, ride.tops, true);
    order(ride.byBottom, ride.bottoms, false);
    ride.members.resize(n);
    for (uint32_t j = 0; j < n; ++j) {
        const Slot& m = slots_[rig.slots[j]];
        ride.members[j] = {m.collider->Id(), m.object, m.serial, rig.slots[j]};
    }
    ride.flags.resize(n);
    ride.turned = false;
    for (uint32_t j = 0; j < n; ++j) {
        const bool aligned = rig.localObbs[j].IsAxisAligned();
        ride.turned |= !aligned;
        ride.flags[j] = uint8_t((aligned ? kRideAligned : 0) |
                                (slots_[rig.slots[j]].trigger ? kRideTrigger : 0));
    }
    auto at = [&](const std::vector<uint32_t>& by, RideOrder& out, bool tops) {
        for (auto* a :
             {&out.x0, &out.x1, &out.y0, &out.y1, &out.end, &out.cx, &out.cy, &out.rx, &out.ry})
            a->resize(n);
        out.flags.resize(n);
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t j = by[k];
            const Aabb& b = rig.localBoxes[j];
            const OrientedBox& local = rig.localObbs[j];
            // As RideAcross makes it.
            const Vector3 reach = glm::abs(local.halfAxes[0]) + glm::abs(local.halfAxes[1]) +
                                  glm::abs(local.halfAxes[2]);
            out.x0[k] = b.min.x;
            out.x1[k] = b.max.x;
            out.y0[k] = b.min.y;
            out.y1[k] = b.max.y;
            out.end[k] = tops ? b.min.z : b.max.z;
            out.cx[k] = local.center.x;
            out.cy[k] = local.center.y;
            out.rx[k] = reach.x;
            out.ry[k] = reach.y;
            out.flags[k] = ride.flags[j];
        }
    };
    at(ride.byTop, ride.topsAt, true);
    at(ride.byBottom, ride.bottomsAt, false);
    if (decided_.size() < n) decided_.resize(n);
    const Aabb& local = rig.localGrid.Bounds();
    ride.bottom = local.min.z;
    ride.top = local.max.z;
    // The scale of every number a step compares: the slack is far wider than
    // their rounding while the shift stays within `limit`.
    float others = 0;
    for (const Aabb& b : other.boxes)
        others = std::max(others, std::max(OrientedBox::MaxAbs(b.min), OrientedBox::MaxAbs(b.max)));
    ride.limit = 4.0f * std::fabs(shift) + 256.0f;
    const float largest = ride.limit + OrientedBox::MaxAbs(ride.base) +
                          std::max(OrientedBox::MaxAbs(local.min), OrientedBox::MaxAbs(local.max)) +
                          others;
    ride.slack = 4e-6f * (1.0f + largest);
    ride.reach = 4.0f + 0.25f * (ride.top - ride.bottom);
    if (!(ride.slack < ride.reach / 16)) {  // NaN, or numbers too large to ride on
        ride.valid = false;
        return;
    }
    ride.volumes.resize(other.slots.size());
    for (uint32_t v = 0, m = static_cast<uint32_t>(other.slots.size()); v < m; ++v) {
        RideVolume& rv = ride.volumes[v];
        rv.live.clear();
        rv.liveBoxes.clear();
        rv.active = false;
        rv.slot = other.slots[v];
        rv.serial = slots_[rv.slot].serial;
        rv.id = slots_[rv.slot].collider->Id();
        rv.object = slots_[rv.slot].object;
    }
    ride.active.clear();
    {
        const uint32_t m = static_cast<uint32_t>(other.boxes.size());
        ride.byStart.resize(m);
        for (uint32_t v = 0; v < m; ++v) ride.byStart[v] = v;
        const Aabb* boxes = other.boxes.data();
        std::sort(ride.byStart.begin(), ride.byStart.end(), [boxes](uint32_t x, uint32_t y) {
            return boxes[x].min.z != boxes[y].min.z ? boxes[x].min.z < boxes[y].min.z : x < y;
        });
        ride.starts.resize(m);
        // Room for every volume in both lists, which trade places at each choice.
        ride.active.reserve(m);
        ride.wasActive.reserve(m);
        ride.longest = 0;
        for (uint32_t k = 0; k < m; ++k) {
            const Aabb& b = boxes[ride.byStart[k]];
            ride.starts[k] = b.min.z;
            ride.longest = std::max(ride.longest, b.max.z - b.min.z);
        }
    }
    ChooseActive(ride, rig, other, shift);
    // Each active volume's members within the slack of touching, walked along
    // the shorter of its two orders' ends.
    for (uint32_t v : ride.active) {
        RideVolume& rv = ride.volumes[v];
        const Aabb& vb = other.boxes[v];
        const float reached = (vb.min.z - shift) - ride.slack;
        const float before = (vb.max.z - shift) + ride.slack;
        const bool alongTops = rv.topsOut <= rv.bottomsOut;
        const uint32_t end = alongTops ? rv.topsOut : rv.bottomsOut;
        for (uint32_t k = 0; k < end; ++k) {
            const uint32_t j = alongTops ? ride.byTop[k] : ride.byBottom[k];
            const Aabb& lb = rig.localBoxes[j];
            if (!(lb.max.z >= reached && lb.min.z <= before)) continue;
            if (rv.aligned && (ride.flags[j] & kRideAligned)) {
                if (RideMeets(ride, rig, other, v, j, shift))
                    rv.bits[j >> 6] |= uint64_t(1) << (j & 63);
                continue;
            }
            RideEntry e;
            if (!Join(ride, rig, other, v, j, e)) continue;
            e.touching = RideTouching(rig, other, v, e, shift);
            rv.live.push_back(e);
            rv.liveBoxes.push_back(rig.localObbs[j]);
        }
    }
}

// The volumes near the rig (along z, within `reach` of its bound at `shift`,
// and across it); one that becomes active touches no member yet: it was
// farther than the slack at every shift since the last choice.
void PhysicsWorld::ChooseActive(Ride& ride, Group& rig, Group& other, float shift) {
    const Aabb& local = rig.localGrid.Bounds();
    const float sl = ride.slack;
    const Vector3& base = ride.base;
    const float lo = shift + ride.bottom - ride.reach, hi = shift + ride.top + ride.reach;
    std::swap(ride.active, ride.wasActive);
    ride.active.clear();
    // Only volumes that start after lo less the longest one can reach lo
    // (with a margin far wider than the rounding of their lengths).
    const float from = lo - 2 * ride.longest - 1.0f;
    const uint32_t n = static_cast<uint32_t>(ride.starts.size());
    uint32_t k = static_cast<uint32_t>(std::partition_point(ride.starts.begin(), ride.starts.end(),
                                                            [from](float z) { return z < from; }) -
                                       ride.starts.begin());
    for (; k < n && ride.starts[k] <= hi; ++k) {
        const uint32_t v = ride.byStart[k];
        const Aabb& b = other.boxes[v];
        const bool near =
            (b.max.z >= lo) & (b.min.z <= hi) & (b.max.x >= local.min.x + base.x - sl) &
            (b.min.x <= local.max.x + base.x + sl) & (b.max.y >= local.min.y + base.y - sl) &
            (b.min.y <= local.max.y + base.y + sl);
        if (near) ride.active.push_back(v);
    }
    std::sort(ride.active.begin(), ride.active.end());
    for (uint32_t v : ride.active) ride.volumes[v].chosen = true;
    for (uint32_t v : ride.wasActive) {
        RideVolume& rv = ride.volumes[v];
        if (rv.chosen) continue;
        rv.active = false;
        rv.live.clear();  // empty already: apart by far more than the slack
        rv.liveBoxes.clear();
    }
    for (uint32_t v : ride.active) {
        RideVolume& rv = ride.volumes[v];
        rv.chosen = false;
        if (!rv.active) StartVolume(ride, rig, other, v, shift);
    }
    ride.center = shift;
}

void PhysicsWorld::StartVolume(Ride& ride, Group& rig, Group& other, uint32_t v, float shift) {
    RideVolume& rv = ride.volumes[v];
    const Aabb& box = other.boxes[v];
    const uint32_t n = static_cast<uint32_t>(ride.tops.size());
    const float sl = ride.slack;
    const float reachedAt = box.min.z - shift, beforeAt = box.max.z - shift;
    rv.active = true;
    rv.trigger = slots_[other.slots[v]].trigger;
    rv.aligned = slots_[other.slots[v]].axisAligned;
    // A trigger across the whole rig (a gate) meets every member across.
    const Aabb& local = rig.localGrid.Bounds();
    const Vector3& base = ride.base;
    rv.spans = rv.trigger && box.min.x <= local.min.x + base.x - 2 * sl &&
               box.max.x >= local.max.x + base.x + 2 * sl &&
               box.min.y <= local.min.y + base.y - 2 * sl &&
               box.max.y >= local.max.y + base.y + 2 * sl;
    rv.live.clear();
    rv.liveBoxes.clear();
    auto tops = [&](float x) {
        return static_cast<uint32_t>(std::partition_point(ride.tops.begin(), ride.tops.end(),
                                                          [x](float t) { return t >= x; }) -
                                     ride.tops.begin());
    };
    auto bottoms = [&](float x) {
        return static_cast<uint32_t>(std::partition_point(ride.bottoms.begin(), ride.bottoms.end(),
                                                          [x](float b) { return b <= x; }) -
                                     ride.bottoms.begin());
    };
    rv.topsOut = tops(reachedAt - sl);
    rv.bottomsOut = bottoms(beforeAt + sl);
    rv.topsMoved = rv.bottomsMoved = 0;
    if (rv.aligned) {
        rv.topsIn = tops(reachedAt + sl);
        rv.bottomsIn = bottoms(beforeAt - sl);
        rv.bits.assign((n + 63) / 64, 0);
    }
}

// Whether member j may ever touch volume v on this ride, by what stays the
// same for the whole of it: its bounds across z (made as WorldBoxNow makes
// them) and the trigger flags. Two colliders of one object share its layer,
// so a rig and another layer's group never hold one object's.
inline bool PhysicsWorld::RideAcross(const Ride& ride, const Group& rig, const Group& other,
                                     uint32_t v, uint32_t j) const {
    if (!ride.volumes[v].trigger && !(ride.flags[j] & kRideTrigger)) return false;
    const Aabb& vb = other.boxes[v];
    const Aabb& lb = rig.localBoxes[j];
    const float sl = ride.slack;
    const Vector3& base = ride.base;
    // Within or beyond the slack, as the local bounds say.
    if (lb.max.x + base.x + sl < vb.min.x || lb.min.x + base.x - sl > vb.max.x ||
        lb.max.y + base.y + sl < vb.min.y || lb.min.y + base.y - sl > vb.max.y)
        return false;
    if (lb.max.x + base.x - sl >= vb.min.x && lb.min.x + base.x + sl <= vb.max.x &&
        lb.max.y + base.y - sl >= vb.min.y && lb.min.y + base.y + sl <= vb.max.y)
        return true;
    const OrientedBox& local = rig.localObbs[j];
    const Vector3 reach =
        glm::abs(local.halfAxes[0]) + glm::abs(local.halfAxes[1]) + glm::abs(local.halfAxes[2]);
    const Vector3 center = local.center + base;
    return !(center.x - reach.x > vb.max.x || vb.min.x > center.x + reach.x ||
             center.y - reach.y > vb.max.y || vb.min.y > center.y + reach.y);
}

// An aligned member against an aligned volume (the bounds decide) at the
// rig's shift now: from its bounds along z when they settle it by more than
// the slack, else tested as the search tests it.
inline bool PhysicsWorld::RideMeets(const Ride& ride, Group& rig, const Group& other, uint32_t v,
                                    uint32_t j, float shift) {
    if (!ride.volumes[v].spans && !RideAcross(ride, rig, other, v, j)) return false;
    const Aabb& vb = other.boxes[v];
    const Aabb& lb = rig.localBoxes[j];
    const float sl = ride.slack;
    const float reachedAt = vb.min.z - shift, beforeAt = vb.max.z - shift;
    if (lb.max.z < reachedAt - sl || lb.min.z > beforeAt + sl) return false;
    if (lb.max.z >= reachedAt + sl && lb.min.z <= beforeAt - sl) return true;
    return RideTest(rig, other, v, j);
}

// Member j as a live member of volume v (a pair the bounds alone do not
// decide): false when the two can never touch on this ride. The shifts
// between which it surely touches, and outside which it surely is apart,
// come from the box test's own terms: x and y stay for the ride, so those
// terms are evaluated as the test evaluates them; the terms in z are lines in
// the shift, widened by far more than their rounding.
bool PhysicsWorld::Join(Ride& ride, Group& rig, Group& other, uint32_t v, uint32_t j,
                        RideEntry& e) {
    if (!RideAcross(ride, rig, other, v, j)) return false;
    const Aabb& vb = other.boxes[v];
    const OrientedBox& local = rig.localObbs[j];
    // The world box's centre as WorldBoxNow makes it, z aside.
    const Vector3 center = local.center + ride.base;
    const uint32_t otherSlot = other.slots[v];
    const Aabb& lb = rig.localBoxes[j];
    e.member = j;
    e.bottom = lb.min.z;
    e.top = lb.max.z;
    e.touching = false;
    const float sl = ride.slack;
    // The bounds along z overlap for shifts in [vb.min.z - top, vb.max.z - bottom].
    // Every bound below is widened by the slack, which is far wider than the
    // rounding of the terms and of these sums.
    const float lo = vb.min.z - lb.max.z, hi = vb.max.z - lb.min.z;
    float sureLo = lo + sl, sureHi = hi - sl, outLo = lo - sl, outHi = hi + sl;
    bool sure = true, never = false;
    const OrientedBox& ob = boxes_[otherSlot];
    if (!(slots_[otherSlot].axisAligned && local.IsAxisAligned())) {
        if (UprightBox(ob) && UprightBox(local)) {
            // As UprightOverlap(ob, member's box) with d = member centre - ob centre.
            const float dx = center.x - ob.center.x, dy = center.y - ob.center.y;
            if (std::fabs(dy) > std::fabs(ob.halfAxes[1].y) + std::fabs(local.halfAxes[1].y))
                never = true;
            const float ax0 = ob.halfAxes[0].x, az0 = ob.halfAxes[0].z, ax2 = ob.halfAxes[2].x,
                        az2 = ob.halfAxes[2].z;
            const float bx0 = local.halfAxes[0].x, bz0 = local.halfAxes[0].z,
                        bx2 = local.halfAxes[2].x, bz2 = local.halfAxes[2].z;
            const float zMag = std::fabs(local.center.z) + ride.limit + std::fabs(ob.center.z);
            const float dz0 = local.center.z - ob.center.z;
            auto axis = [&](float nx, float nz) __attribute__((always_inline)) {
                const float ra = std::fabs(ax0 * nx + az0 * nz) + std::fabs(ax2 * nx + az2 * nz);
                const float rb = std::fabs(bx0 * nx + bz0 * nz) + std::fabs(bx2 * nx + bz2 * nz);
                const float r = ra + rb;
                if (nz == 0) {  // the test's term is dx * nx exactly
                    if (std::fabs(dx * nx + 0.0f) > r) never = true;
                    return;
                }
                // |dx nx + (centre z + shift - ob z) nz| <= r, within its rounding.
                const float c0 = dx * nx + dz0 * nz;
                const float inv = 1.0f / nz;
                const float err =
                    1e-5f * (1.0f + std::fabs(dx * nx) + std::fabs(nz) * zMag + r) * std::fabs(inv);
                float t1 = (-r - c0) * inv, t2 = (r - c0) * inv;
                if (t1 > t2) std::swap(t1, t2);
                sureLo = std::max(sureLo, t1 + err + sl);
                sureHi = std::min(sureHi, t2 - err - sl);
                outLo = std::max(outLo, t1 - err - sl);
                outHi = std::min(outHi, t2 + err + sl);
            };
            axis(-az0, ax0);
            axis(-az2, ax2);
            axis(-bz0, bx0);
            axis(-bz2, bx2);
        } else {
            sure = false;  // tested whenever it is live and not surely apart
        }
    }
    // One that can never touch on this ride is never live: what decides
    // that stays the same for the whole ride.
    if (never || !(outLo <= outHi)) return false;
    if (!sure || !(sureLo <= sureHi)) {
        sureLo = INFINITY;
        sureHi = -INFINITY;
    }
    e.touchLo = sureLo;
    e.touchHi = sureHi;
    e.apartLo = outLo;
    e.apartHi = outHi;
    return true;
}

// A live member's state at the rig's shift now: from its intervals, or
// tested as the search tests it.

// A live member's state at the rig's shift now: from its intervals, or
// tested as the search tests it.
inline bool PhysicsWorld::RideTouching(Group& rig, const Group& other, uint32_t v,
                                       const RideEntry& e, float shift) {
    if (shift >= e.touchLo && shift <= e.touchHi) return true;
    if (shift < e.apartLo || shift > e.apartHi) return false;
    return RideTest(rig, other, v, e.member);
}

bool PhysicsWorld::RideTest(Group& rig, const Group& other, uint32_t v, uint32_t j) {
    const uint32_t otherSlot = other.slots[v];
    return WorldBoxNow(rig, j) && other.boxes[v].Overlaps(rig.boxes[j]) &&
           BoxesMeet(boxes_[otherSlot], rig.worldObbs[j], slots_[otherSlot].axisAligned,
                     rig.made[j].aligned);
}

// RideTest for a live member, from the box in the rig's space it keeps:
// the world box WorldBoxNow makes of it (the rig only translates while it
// rides), and the same tests.
bool PhysicsWorld::RideTestLive(const Group& rig, const Group& other, uint32_t v,
                                const OrientedBox& local) const {
    OrientedBox box = local;
    box.center = local.center + rig.rigShift;
    const Vector3 zero = box.center * 0.0f;
    if (!(zero.x + zero.y + zero.z == 0.0f)) return false;
    const Vector3 reach =
        glm::abs(local.halfAxes[0]) + glm::abs(local.halfAxes[1]) + glm::abs(local.halfAxes[2]);
    const uint32_t otherSlot = other.slots[v];
    return other.boxes[v].Overlaps({box.center - reach, box.center + reach}) &&
           BoxesMeet(boxes_[otherSlot], box, slots_[otherSlot].axisAligned, local.IsAxisAligned());
}

bool PhysicsWorld::RidesOnly() {
    if (rides_.empty() || edits_ != searchedEdits_ || (changedLayers_ & ~shiftedLayers_))
        return false;
    uint32_t needed = 0;  // bit per rides_ entry
    for (uint32_t rest = shiftedLayers_; rest; rest &= rest - 1) {
        const int layer = std::countr_zero(rest);
        const Group& rig = rigs_[layer];
        if (!rig.rigged || !rig.rigTranslates) return false;
        uint32_t partners = usedLayers_ & ~ignore_[layer] & ~(1u << layer);
        for (; partners; partners &= partners - 1) {
            const int b = std::countr_zero(partners);
            if (!rigs_[b].slots.empty()) return false;
            if (groups_[b].slots.empty() || rig.slots.empty()) continue;
            size_t k = 0;
            while (k < rides_.size() && !(rides_[k].rigLayer == layer && rides_[k].otherLayer == b))
                ++k;
            if (k == rides_.size() || k >= 32) return false;
            const Ride& r = rides_[k];
            const float z = rig.rigShift.z;
            if (!r.valid || r.search != searches_ ||
                std::memcmp(&rig.rigShift.x, &r.base.x, 2 * sizeof(float)) != 0 ||
                !(std::fabs(z - r.shift) <= r.reach / 4) || !(std::fabs(z) <= r.limit) ||
                r.volumes.size() != groups_[b].slots.size())
                return false;
            needed |= 1u << k;
        }
    }
    for (; needed; needed &= needed - 1) RideStep(rides_[std::countr_zero(needed)]);
    // The sweeps' pair states are behind the contacts now.
    for (Sweep& sw : sweeps_) sw.search = ~0u;
    return true;
}

void PhysicsWorld::RideStep(Ride& ride) {
    Group& rig = rigs_[ride.rigLayer];
    Group& other = groups_[ride.otherLayer];
    const float shift = rig.rigShift.z;
    if (shift == ride.shift) return;
    if (!(std::fabs(ride.shift - ride.center) <= ride.reach / 4))
        ChooseActive(ride, rig, other, ride.shift);
    const bool forward = shift > ride.shift;
    const float sl = ride.slack;
    const uint32_t n = static_cast<uint32_t>(ride.tops.size());
    const float* tops = ride.tops.data();
    const float* bottoms = ride.bottoms.data();
    const uint32_t* byTop = ride.byTop.data();
    const uint32_t* byBottom = ride.byBottom.data();
    const RideOrder& topsAt = ride.topsAt;
    const RideOrder& bottomsAt = ride.bottomsAt;
    // While the rig rides it only translates: RideTestLive tests a member as
    // RideTest does, from its box in the rig's space.
    const OrientedBox* localObbs = rig.localObbs.data();
    const float bx = ride.base.x, by = ride.base.y;
    for (uint32_t v : ride.active) {
        RideVolume& rv = ride.volumes[v];
        const Aabb& vb = other.boxes[v];
        // A member is near while its top has reached the volume and its
        // bottom has not passed it, each within the slack.
        const float reachedAt = vb.min.z - shift, beforeAt = vb.max.z - shift;
        const float reached = reachedAt - sl, before = beforeAt + sl;
        // Across the volume (x), within the slack: the orders hold each
        // member's local bounds across, so the rest are passed over.
        const float left = vb.min.x - ride.base.x - sl, right = vb.max.x - ride.base.x + sl;
        auto missesAcross = [left, right](const RideOrder& o, uint32_t t) {
            return (o.x1[t] < left) | (o.x0[t] > right);
        };
        // The walks below decide each pair without a branch where its bounds
        // settle it, write a change record for every member they look at and
        // keep it only when the state changed: which members change is as
        // good as random, and a guessed branch per member cost more than the
        // record.
        auto room = [this](size_t count) {
            const size_t first = changes_.size();
            changes_.resize(first + count);
            return first;
        };
        // Members that come near: tops reaching the volume going forward,
        // bottoms back before it going back (the walk of the live members
        // below drops the rest).
        uint32_t topsOut = SeekNear(tops, n, Guess(rv.topsOut, rv.topsMoved),
                                    [reached](float t) { return t >= reached; });
        if (topsOut > n) topsOut = SeekTops(tops, n, rv.topsOut, reached);
        uint32_t bottomsOut = SeekNear(bottoms, n, Guess(rv.bottomsOut, rv.bottomsMoved),
                                       [before](float b) { return b <= before; });
        if (bottomsOut > n) bottomsOut = SeekBottoms(bottoms, n, rv.bottomsOut, before);
        rv.topsMoved = int32_t(topsOut) - int32_t(rv.topsOut);
        rv.bottomsMoved = int32_t(bottomsOut) - int32_t(rv.bottomsOut);
        // Against an aligned volume only turned members go live. The members
        // across it are gathered first, without a branch, and their boxes
        // asked for while the live members are walked.
        const bool joins = !(rv.aligned && !ride.turned);
        uint32_t* found = decided_.data();
        uint32_t joining = 0;
        if (joins) {
            uint32_t count = 0;
            if (forward) {
                for (uint32_t t = rv.topsOut; t < topsOut; ++t) {
                    found[count] = byTop[t];
                    count += uint32_t(!missesAcross(topsAt, t) & (topsAt.end[t] <= before));
                }
            } else {
                for (uint32_t b = rv.bottomsOut; b < bottomsOut; ++b) {
                    found[count] = byBottom[b];
                    count += uint32_t(!missesAcross(bottomsAt, b) & (bottomsAt.end[b] >= reached));
                }
            }
            for (uint32_t k = 0; k < count; ++k) {
                __builtin_prefetch(&rig.localBoxes[found[k]]);
                __builtin_prefetch(&rig.localObbs[found[k]]);
            }
            joining = count;
        }
        // The live members (pairs their bounds do not decide), from the end
        // so one that leaves takes the last one's place, already seen.
        RideEntry* live = rv.live.data();
        OrientedBox* liveBoxes = rv.liveBoxes.data();
        size_t m = rv.live.size();
        if (m) {
            const size_t first = room(m);
            RideChange* out = changes_.data() + first;
            size_t count = 0;
            for (size_t k = m; k-- > 0;) {
                RideEntry& e = live[k];
                // Most stay near and as they were, decided by their intervals.
                const bool near = (e.top >= reached) & (e.bottom <= before);
                const bool sure = (shift >= e.touchLo) & (shift <= e.touchHi);
                const bool apart = (shift < e.apartLo) | (shift > e.apartHi);
                bool touching = near & sure;
                if (near & !sure & !apart) touching = RideTestLive(rig, other, v, liveBoxes[k]);
                out[count] = {e.member, v, touching};
                count += touching != e.touching;
                e.touching = touching;
                if (!near) {
                    --m;
                    live[k] = live[m];
                    liveBoxes[k] = liveBoxes[m];
                }
            }
            changes_.resize(first + count);
        }
        rv.live.resize(m);
        rv.liveBoxes.resize(m);
        auto join = [&](uint32_t j) {
            if (rv.aligned && (ride.flags[j] & kRideAligned)) return;  // by the bits below
            RideEntry e;
            if (!Join(ride, rig, other, v, j, e)) return;
            e.touching = (shift >= e.touchLo && shift <= e.touchHi) ||
                         (!(shift < e.apartLo || shift > e.apartHi) &&
                          RideTestLive(rig, other, v, localObbs[j]));
            if (e.touching) changes_.push_back({j, v, true});
            rv.live.push_back(e);
            rv.liveBoxes.push_back(rig.localObbs[j]);
        };
        for (uint32_t k = 0; k < joining; ++k) join(found[k]);
        if (rv.aligned) {
            // Aligned members against an aligned volume: a state changes only
            // where a top or a bottom crosses the volume's end, so only the
            // members whose top or bottom is within the slack of it, now or at
            // the last step, or passed it between, are looked at. (The counts
            // within the slack lie at or before those beyond it.)
            const uint32_t topsIn = SeekTops(tops, n, topsOut, reachedAt + sl);
            const uint32_t bottomsIn = SeekBottoms(bottoms, n, bottomsOut, beforeAt - sl);
            uint64_t* bits = rv.bits.data();
            AlignedTerms q;
            q.left = left;
            q.right = right;
            q.x0 = vb.min.x;
            q.x1 = vb.max.x;
            q.y0 = vb.min.y;
            q.y1 = vb.max.y;
            q.bx = bx;
            q.by = by;
            q.sl = sl;
            q.reached = reached;
            q.before = before;
            q.inFrom = reachedAt + sl;
            q.inTo = beforeAt - sl;
            q.spans = rv.spans ? 1 : 0;
            q.trigger = rv.trigger ? 1 : 0;
            q.aligned = kRideAligned;
            q.memberTrigger = kRideTrigger;
            // The words first, then the bits and the changes from them; a
            // pair in doubt is tested as RideMeets tests it.
            auto visit = [&](const RideOrder& o, const float* top, const float* bottom,
                             const uint32_t* order, uint32_t from, uint32_t end) {
                if (from >= end) return;
                const uint32_t count = end - from;
                uint32_t* decided = decided_.data();
                DecideAligned(q, top + from, bottom + from, o.x0.data() + from, o.x1.data() + from,
                              o.y0.data() + from, o.y1.data() + from, o.cx.data() + from,
                              o.cy.data() + from, o.rx.data() + from, o.ry.data() + from,
                              o.flags.data() + from, count, decided);
                for (uint32_t k = 0; k < count; ++k)
                    if (decided[k] & kDoubt) __builtin_prefetch(&localObbs[order[from + k]]);
                const size_t first = room(count);
                RideChange* out = changes_.data() + first;
                uint64_t* const words = bits;
                const uint32_t volume = v;
                size_t changed = 0;
                // A member appears once in an order, so its bit is read as
                // the last step left it; the bits change after the walk
                // (reading a word stored to just before stalls the walk).
                for (uint32_t k = 0; k < count; ++k) {
                    const uint32_t word = decided[k];
                    const uint32_t j = order[from + k];
                    bool touching = (word & kTouching) != 0;
                    if (word & kDoubt) touching = RideTestLive(rig, other, v, localObbs[j]);
                    const uint32_t was = uint32_t(words[j >> 6] >> (j & 63)) & 1u;
                    out[changed] = {j, volume, touching};
                    changed += (word & kLooked) & (uint32_t(touching) ^ was);
                }
                for (size_t c = 0; c < changed; ++c)
                    words[out[c].member >> 6] ^= uint64_t(1) << (out[c].member & 63);
                changes_.resize(first + changed);
            };
            visit(topsAt, tops, topsAt.end.data(), byTop, std::min(rv.topsIn, topsIn),
                  std::max(rv.topsOut, topsOut));
            visit(bottomsAt, bottomsAt.end.data(), bottoms, byBottom,
                  std::min(rv.bottomsIn, bottomsIn), std::max(rv.bottomsOut, bottomsOut));
            rv.topsIn = topsIn;
            rv.bottomsIn = bottomsIn;
        }
        rv.topsOut = topsOut;
        rv.bottomsOut = bottomsOut;
    }
    ride.shift = shift;
    RecordChanges(ride);
}

// A ride's contact changes as events, made apart from the walks from what
// the ride keeps of its members (no slot or collider read), with the next
// ones' data on its way: they lie all over memory. The contacts themselves
// stay with the ride until SettleRides.
void PhysicsWorld::RecordChanges(const Ride& ride) {
    const size_t n = changes_.size();
    if (n == 0) return;
    owedRides_ |= 1u << static_cast<uint32_t>(&ride - rides_.data());
    const RideChange* c = changes_.data();
    const RideMember* members = ride.members.data();
    const RideVolume* volumes = ride.volumes.data();
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n) __builtin_prefetch(members[c[i + 8].member].object);
        if (i + 12 < n) __builtin_prefetch(&members[c[i + 12].member]);
        const RideMember& m = members[c[i].member];
        const RideVolume& a = volumes[c[i].other];
        const uint64_t key = ContactTable::Key(a.serial, m.serial);
        const bool aLow = a.serial < m.serial;
        const bool touching = c[i].touching;
        owedContacts_ += touching ? 1 : -1;
        const bool heard =
            ((a.object->CallbacksEver() | m.object->CallbacksEver()) & callbacks::Trigger) != 0;
        events_.push_back({key, aLow ? a.id : m.id, aLow ? m.id : a.id, touching, heard});
    }
    changes_.clear();
}

// Puts the rides' contacts into contacts_: each owing ride's pairs (found by
// the colliders' serials, which outlive their slots) are taken out and put
// back as its bits and live members hold them. The set is then what
// changing the table in every ride step would have left.
void PhysicsWorld::SettleRides() {
    for (; owedRides_; owedRides_ &= owedRides_ - 1) {
        const Ride& ride = rides_[std::countr_zero(owedRides_)];
        const uint32_t n = static_cast<uint32_t>(ride.members.size());
        if (rideMarks_.size() < slots_.size()) rideMarks_.resize(slots_.size(), 0);
        constexpr uint32_t kVolume = 0x80000000u;
        for (uint32_t j = 0; j < n; ++j) rideMarks_[ride.members[j].slot] = j + 1;
        for (uint32_t v = 0, m = static_cast<uint32_t>(ride.volumes.size()); v < m; ++v)
            rideMarks_[ride.volumes[v].slot] = kVolume | v;
        auto member = [&](uint32_t slot, uint32_t serial) {
            const uint32_t mark = slot < rideMarks_.size() ? rideMarks_[slot] : 0;
            return mark != 0 && !(mark & kVolume) && ride.members[mark - 1].serial == serial;
        };
        auto volume = [&](uint32_t slot, uint32_t serial) {
            const uint32_t mark = slot < rideMarks_.size() ? rideMarks_[slot] : 0;
            return (mark & kVolume) && ride.volumes[mark & ~kVolume].serial == serial;
        };
        const std::vector<ContactTable::Entry>& entries = contacts_.Entries();
        // From the end: an erased entry takes the last one's place, seen already.
        for (size_t i = entries.size(); i-- > 0;) {
            const ContactTable::Entry& e = entries[i];
            const uint32_t lo = uint32_t(e.key >> 32), hi = uint32_t(e.key);
            if ((member(e.slotLo, lo) && volume(e.slotHi, hi)) ||
                (volume(e.slotLo, lo) && member(e.slotHi, hi)))
                contacts_.Erase(e.key);
        }
        for (uint32_t j = 0; j < n; ++j) rideMarks_[ride.members[j].slot] = 0;
        for (const RideVolume& rv : ride.volumes) rideMarks_[rv.slot] = 0;
        auto put = [&](const RideVolume& rv, uint32_t j) {
            const RideMember& m = ride.members[j];
            const bool low = rv.serial < m.serial;
            contacts_.Insert(ContactTable::Key(rv.serial, m.serial), low ? rv.slot : m.slot,
                             low ? m.slot : rv.slot);
        };
        for (uint32_t v : ride.active) {
            const RideVolume& rv = ride.volumes[v];
            for (const RideEntry& e : rv.live)
                if (e.touching) put(rv, e.member);
            if (!rv.aligned) continue;
            for (size_t w = 0; w < rv.bits.size(); ++w)
                for (uint64_t word = rv.bits[w]; word; word &= word - 1)
                    put(rv, static_cast<uint32_t>(w * 64 + std::countr_zero(word)));
        }
    }
    owedContacts_ = 0;
}

void PhysicsWorld::TestPlain(Group& a, Group& b, bool same) {
    // The grid goes over the larger side and the smaller side queries it: a
    // crowd that stands still is never rebuilt, and one that moves costs one
    // predictable pass instead of one lookup per unit.
    const bool aSmaller = a.slots.size() <= b.slots.size();
    Group& gs = aSmaller ? a : b;
    Group& gl = aSmaller ? b : a;
    PrepareGrid(gl);
    const uint32_t n = static_cast<uint32_t>(gs.boxes.size());
    if (same) {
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
        // Two layers in which nothing changed keep their contacts (below).
        if (!((changedLayers_ >> a) & 1u)) partners &= changedLayers_;
        while (partners) {
            int b = std::countr_zero(partners);
            partners &= partners - 1;
            TestLayers(a, b);
        }
    }
    // The contacts between unchanged layers, as the last search found them.
    for (const ContactTable::Entry& e : previous_.Entries()) {
        const Slot& lo = slots_[e.slotLo];
        const Slot& hi = slots_[e.slotHi];
        if (!Present(e.slotLo, uint32_t(e.key >> 32)) || !Present(e.slotHi, uint32_t(e.key)))
            continue;
        if (lo.layer < 0 || hi.layer < 0) continue;
        if (((changedLayers_ >> lo.layer) | (changedLayers_ >> hi.layer)) & 1u) continue;
        contacts_.Insert(e.key, e.slotLo, e.slotHi);
    }
}

PhysicsWorld::Event PhysicsWorld::MakeEvent(uint64_t key, const Slot& lo, const Slot& hi,
                                            bool enter) {
    const bool heard =
        ((lo.object->CallbacksEver() | hi.object->CallbacksEver()) & callbacks::Trigger) != 0;
    return {key, lo.collider->Id(), hi.collider->Id(), enter, heard};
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
        events_.push_back(MakeEvent(e.key, slots_[e.slotLo], slots_[e.slotHi], false));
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
    // Most colliders' objects (a crowd's units in a benchmark, volumes) hear nothing.
    if (!(target->GetGameObject().CallbacksEver() & callbacks::Trigger)) return;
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
        calledBack_ = true;
        if (e.enter)
            c->OnTriggerEnter(other);
        else
            c->OnTriggerExit(other);
    }
}

void PhysicsWorld::Dispatch() {
    auto order = [](const Event& x, const Event& y) {
        return x.enter != y.enter ? !x.enter : x.key < y.key;
    };
    // Events nobody could hear (neither object ever had a trigger listener)
    // wait apart, unsorted: until a callback runs, which might add a
    // listener, sending them would do nothing. Once one has, they join the
    // rest in order.
    const auto quiet =
        std::partition(events_.begin(), events_.end(), [](const Event& e) { return e.heard; });
    size_t end = static_cast<size_t>(quiet - events_.begin());
    std::sort(events_.begin(), quiet, order);
    calledBack_ = false;
    for (size_t i = 0; i < end; ++i) {
        Send(events_[i], true);
        Send(events_[i], false);
        if (calledBack_ && end < events_.size()) {
            std::sort(events_.begin() + static_cast<ptrdiff_t>(i) + 1, events_.end(), order);
            end = events_.size();
        }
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
    ++stepCount_;
    UpdateBoxes();
    UpdateRigs();
    if (searchStale_) {
        if (RidesOnly()) {
            ++sweptSteps_;
            ++riddenSteps_;
        } else {
            SettleRides();  // the table is read or searched from below
            if (SweepOnly()) {
                ++sweptSteps_;
            } else {
                // Made by a translation alone: a rig sliding along z may ride after it.
                rideable_ = edits_ == searchedEdits_ && !(changedLayers_ & ~shiftedLayers_);
                ++searches_;
                std::swap(contacts_, previous_);
                contacts_.Clear();
                FindContacts();
                CollectExits();
                searchedEdits_ = edits_;
            }
        }
        searchStale_ = false;  // callbacks below may make it stale for the next step
        changedLayers_ = 0;
        shiftedLayers_ = 0;
    }
    Dispatch();
    stepping_ = false;
}

// ---- looking inside ---------------------------------------------------------

void PhysicsWorld::GetContacts(std::vector<Pair>& out) const {
    // The rides' contacts go into the table first; the set they make is the
    // same either way, so this is const to every caller.
    const_cast<PhysicsWorld*>(this)->SettleRides();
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
