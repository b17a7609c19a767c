#pragma once
// Position, rotation and scale relative to the parent, with world values
// derived on demand and cached until something above changes.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform final : public Component {
public:
    Transform();
    const Vector3& LocalPosition() const { return localPosition_; }
    const Quaternion& LocalRotation() const { return localRotation_; }
    const Vector3& LocalScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    Vector3 LocalEulerAngles() const { return math::EulerAngles(localRotation_); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(math::Euler(degrees)); }

    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
    void SetPosition(const Vector3& world);
    void SetRotation(const Quaternion& world);
    Vector3 EulerAngles() const { return math::EulerAngles(Rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(math::Euler(degrees)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 Forward() const { return Rotation() * Vector3(0, 0, 1); }
    Vector3 Right() const { return Rotation() * Vector3(1, 0, 0); }
    Vector3 Up() const { return Rotation() * Vector3(0, 1, 0); }

    const Matrix4& LocalToWorld() const;
    Matrix4 WorldToLocal() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }

    // Hierarchy.
    Transform* Parent() const { return parent_; }
    // Keeps the world pose by default, as moving an object under another should.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return children_[i]; }
    const std::vector<Transform*>& Children() const { return children_; }
    // Room for `count` children in all, before a burst of new ones.
    void ReserveChildren(size_t count) { children_.reserve(count); }
    // Bumped whenever a child is added, removed or moved in the order. While
    // it holds, pointers to the children taken earlier are still the children:
    // one that is destroyed leaves the list first.
    uint32_t ChildrenVersion() const { return childrenVersion_; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    Transform& Root();
    bool IsChildOf(const Transform& other) const;
    void DetachChildren();

    // Bumped whenever the world pose may have changed; cheap change detection.
    uint32_t WorldVersion() const {
        uint32_t v = version_;
        for (const Transform* p = parent_; p; p = p->parent_) v = v > p->version_ ? v : p->version_;
        return v;
    }
    // Bumped only when this transform's own local pose or parent changes, not
    // when something above it moves.
    uint32_t LocalVersion() const { return version_; }

    // The version given to the last change of a child's own pose (or of its
    // parent link, to this one). While it holds, no child has moved in this
    // transform's space: what a pass over the children saw is still so.
    uint32_t ChildPosesVersion() const { return childPosesVersion_; }
    // The same, but blind to the poses of children that joined since the
    // last ChildPositionWriter on this transform ended: a new child's first
    // poses do not move it (a child that left and came back is new). While
    // it holds, no child that was here when that writer ended, and stayed,
    // has moved.
    uint32_t OldChildPosesVersion() const { return oldChildPosesVersion_; }

    // For one pass that sets the local positions of many children of
    // `parent`: each ends as SetLocalPosition would leave it, with its own
    // next version in the order of the calls, but the version counter stays
    // in a register for the pass and, while the parent's children are all
    // stale already (no world value of one read since it went stale), no
    // child's stale flag is looked at. Nothing else may change a transform
    // while a writer lives.
    class ChildPositionWriter {
    public:
        // Inline, and handing the helpers values rather than itself: the
        // writer's own address never escapes, so its counter can stay in a
        // register through the pass (stores to the children cannot alias it).
        explicit ChildPositionWriter(Transform& parent)
            : parent_(parent),
              version_(BeginWrites()),
              // Every child went stale with the parent, and none was read since.
              childrenStale_(!parent.childRead_) {}
        ~ChildPositionWriter() { EndWrites(parent_, version_); }
        ChildPositionWriter(const ChildPositionWriter&) = delete;
        ChildPositionWriter& operator=(const ChildPositionWriter&) = delete;
        // True while the parent's children are all stale already: a write
        // then touches nothing but the child's position and version.
        bool ChildrenStale() const { return childrenStale_; }
        // `child` must be a child of the writer's parent. `kStale` says that
        // ChildrenStale() holds, so a pass can leave the check (and the call
        // it guards) out of its loop.
        template <bool kStale = false>
        void Set(Transform& child, const Vector3& p) {
            child.localPosition_ = p;
            child.version_ = ++version_;
            if (!kStale && !childrenStale_) child.MarkStale();
        }

    private:
        static uint32_t BeginWrites();
        static void EndWrites(Transform& parent, uint32_t version);
        Transform& parent_;
        uint32_t version_;
        bool childrenStale_;
    };

    const char* TypeName() const override { return "Transform"; }
    void Fields(FieldVisitor& visitor) override;

private:
    friend class GameObject;
    friend class Scene;
    friend class Runtime;
    void MarkDirty();
    void MarkStale();
    void Recompute() const;

    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    // Next to the local pose and the parent link: change checks read all three.
    uint32_t version_ = 0;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint32_t childrenVersion_ = 0;
    uint32_t childPosesVersion_ = 0;
    uint32_t oldChildPosesVersion_ = 0;
    // When this transform got its parent (or was made), and when the last
    // ChildPositionWriter on it ended, on one clock: a child's pose changes
    // count in the parent's OldChildPosesVersion if it joined before that end.
    uint32_t joinStamp_;
    uint32_t writerStamp_ = 0;

    mutable Matrix4 world_{1.0f};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    // The world values need deriving again; every transform below a stale
    // one is stale too. A new transform has none yet.
    mutable bool dirty_ = true;
    // A child's world values were derived since this one last went stale:
    // while false, every child is stale already and marking stops here.
    mutable bool childRead_ = false;
};

}  // namespace engine
