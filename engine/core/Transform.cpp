#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
// One counter for every transform: a version is never handed out twice, so
// "the largest version along the chain" changes whenever anything above moves.
uint32_t g_versionCounter = 0;
// Stamps for a transform's joining a parent, and for a writer's end on one,
// in the order they happen (apart from the versions, which they leave alone).
uint32_t g_joinCounter = 0;
}  // namespace

// Only this transform's own version moves (the children see it through
// WorldVersion's walk up the chain), and the cached world values below go
// stale only as far down as someone has read them since: a parent of ten
// thousand units whose world poses nobody read moves without touching one.
Transform::Transform() : joinStamp_(++g_joinCounter) {}

void Transform::MarkDirty() {
    version_ = ++g_versionCounter;
    if (parent_) {
        parent_->childPosesVersion_ = version_;
        // A child that was here when the parent's last writer ended: not a newcomer.
        if (joinStamp_ <= parent_->writerStamp_) parent_->oldChildPosesVersion_ = version_;
    }
    MarkStale();
}

uint32_t Transform::ChildPositionWriter::BeginWrites() {
    return g_versionCounter;
}

void Transform::ChildPositionWriter::EndWrites(Transform& parent, uint32_t version) {
    if (version != g_versionCounter) {
        parent.childPosesVersion_ = version;
        parent.oldChildPosesVersion_ = version;
    }
    g_versionCounter = version;
    // Every child here now has been seen by this pass: from here on, a pose
    // change of any of them counts in OldChildPosesVersion.
    parent.writerStamp_ = g_joinCounter;
}

void Transform::MarkStale() {
    if (dirty_) return;  // stale already, and so is everything below
    dirty_ = true;
    if (!childRead_) return;  // no child was read since its last marking
    childRead_ = false;
    for (Transform* c : children_) c->MarkStale();
}

void Transform::Recompute() const {
    // Translation * rotation * scale, written out: cheaper than two matrix products.
    glm::mat3 r = glm::mat3_cast(localRotation_);
    Matrix4 local(Vector4(r[0] * localScale_.x, 0), Vector4(r[1] * localScale_.y, 0),
                  Vector4(r[2] * localScale_.z, 0), Vector4(localPosition_, 1));
    if (parent_) {
        const Matrix4& p = parent_->LocalToWorld();
        // Both are affine: the bottom rows are (0, 0, 0, 1).
        glm::mat3 pr(p);
        glm::mat3 lr(local);
        glm::mat3 wr = pr * lr;
        world_ = Matrix4(Vector4(wr[0], 0), Vector4(wr[1], 0), Vector4(wr[2], 0),
                         Vector4(pr * localPosition_ + Vector3(p[3]), 1));
        worldRotation_ = parent_->Rotation() * localRotation_;
        parent_->childRead_ = true;  // the parent is fresh too: it was read just above
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

const Matrix4& Transform::LocalToWorld() const {
    if (dirty_) Recompute();
    return world_;
}

Matrix4 Transform::WorldToLocal() const {
    return glm::inverse(LocalToWorld());
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = glm::normalize(q);
    MarkDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkDirty();
}

Vector3 Transform::Position() const {
    return Vector3(LocalToWorld()[3]);
}

Quaternion Transform::Rotation() const {
    if (dirty_) Recompute();
    return worldRotation_;
}

// Multiplies the scales axis by axis and ignores rotation, so it is only approximate when a
// rotated transform sits under a non-uniform scale.
Vector3 Transform::LossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Transform::SetPosition(const Vector3& world) {
    if (parent_)
        localPosition_ = Vector3(glm::inverse(parent_->LocalToWorld()) * Vector4(world, 1.0f));
    else
        localPosition_ = world;
    MarkDirty();
}

void Transform::SetRotation(const Quaternion& world) {
    localRotation_ =
        parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * world) : glm::normalize(world);
    MarkDirty();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(LocalToWorld() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(WorldToLocal() * Vector4(world, 1.0f));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent == this || (parent && parent->IsChildOf(*this))) return;  // no cycles
    Vector3 wp;
    Quaternion wr;
    Vector3 ws;
    if (worldPositionStays) {
        wp = Position();
        wr = Rotation();
        ws = LossyScale();
    }
    GameObject& go = GetGameObject();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
        ++parent_->childrenVersion_;
    } else if (go.scene_) {
        go.scene_->RemoveRoot(&go);
    }
    parent_ = parent;
    if (parent_) {
        joinStamp_ = ++g_joinCounter;
        parent_->children_.push_back(this);
        ++parent_->childrenVersion_;
        Scene* target = parent_->GetGameObject().scene_;
        if (target != go.scene_) {
            // The subtree follows its new parent's scene (e.g. into the persistent one).
            std::vector<Transform*> stack{this};
            while (!stack.empty()) {
                Transform* t = stack.back();
                stack.pop_back();
                t->GetGameObject().scene_ = target;
                for (Transform* c : t->children_) stack.push_back(c);
            }
        }
    } else if (go.scene_) {
        go.scene_->AddRoot(&go);
    }
    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = Vector3(glm::inverse(parent_->LocalToWorld()) * Vector4(wp, 1.0f));
            localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * wr);
            Vector3 ps = parent_->LossyScale();
            localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                  ps.z != 0 ? ws.z / ps.z : ws.z);
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    MarkDirty();
    bool parentActive = parent_ ? parent_->GetGameObject().ActiveInHierarchy() : true;
    go.RefreshActive(parentActive);
}

int Transform::SiblingIndex() const {
    if (parent_) {
        auto& sib = parent_->children_;
        return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
    }
    const GameObject& go = GetGameObject();
    if (!go.scene_) return 0;
    auto& roots = go.scene_->roots_;
    return static_cast<int>(std::find(roots.begin(), roots.end(), &go) - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& vec, auto* item) {
        auto it = std::find(vec.begin(), vec.end(), item);
        if (it == vec.end()) return;
        vec.erase(it);
        int clamped = std::clamp(index, 0, static_cast<int>(vec.size()));
        vec.insert(vec.begin() + clamped, item);
    };
    if (parent_) {
        move(parent_->children_, this);
        ++parent_->childrenVersion_;
    } else if (GetGameObject().scene_)
        move(GetGameObject().scene_->roots_, &GetGameObject());
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}

// Walks one name per slash-separated part, taking the first child that matches and never going
// back to a later sibling of the same name. Inactive children match too, and an empty path returns
// this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->GetGameObject().Name() == head) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// True for the transform itself as well as for descendants at any depth.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// SetParent removes the last entry each time, which ends the loop. Children A, B, C therefore join
// the scene's roots as C, B, A.
void Transform::DetachChildren() {
    while (!children_.empty()) children_.back()->SetParent(nullptr);
}

}  // namespace engine

#include "engine/core/FieldVisitor.h"

namespace engine {

// The visitor works on copies that are written back afterwards, and MarkDirty runs even if nothing
// changed, so a mere read also raises the version.
void Transform::Fields(FieldVisitor& v) {
    Vector3 p = localPosition_, e = LocalEulerAngles(), s = localScale_;
    Vector3 e0 = e;
    v.Field("localPosition", p);
    v.Field("localEulerAngles", e);
    v.Field("localScale", s);
    localPosition_ = p;
    localScale_ = s;
    if (e != e0) localRotation_ = math::Euler(e);  // keep the exact quaternion when untouched
    MarkDirty();
}

}  // namespace engine
