#pragma once
// The trigger world of one Runtime: which colliders touch, and the enter/exit
// callbacks when that changes.
//
// Each fixed step (a FixedStep hook of the runtime):
//  1. refresh the world box of colliders whose transform, shape or layer changed
//  2. for every pair of layers that interact, query a grid over the larger
//     layer with the smaller layer's boxes (ignored layer pairs are never visited);
//     a layer whose colliders all sit under one parent (a crowd) keeps its boxes
//     and grid in that parent's space instead, so the parent moving costs
//     nothing per collider: only the volumes near the crowd's bound look inside
//  3. compare with the previous step's contacts and queue enter/exit events
//  4. dispatch the events, exits first, each group ordered by the colliders'
//     registration numbers
// Callbacks run only in step 4, never while the sets above are walked.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SlotPool.h"
#include "engine/physics/Aabb.h"
#include "engine/physics/BroadPhaseGrid.h"
#include "engine/physics/ContactTable.h"
#include "engine/physics/OrientedBox.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;
class GameObject;
class Runtime;
class Transform;

class PhysicsWorld {
public:
    // The runtime's world (a service), created and hooked into the fixed step
    // on first call.
    static PhysicsWorld& Install(Runtime& runtime);
    // The runtime's world, or null before Install.
    static PhysicsWorld* Find(Runtime& runtime);

    explicit PhysicsWorld(Runtime& runtime);  // use Install
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One step: find contacts, then send enter/exit. The runtime calls it each
    // fixed step; tests may call it directly. Not from inside a trigger callback.
    void Step();

    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // ---- looking inside (tests, tools, benchmarks) ----
    using Pair = std::pair<Collider*, Collider*>;
    size_t ColliderCount() const { return pool_.LiveCount(); }
    size_t ContactCount() const {
        return static_cast<size_t>(static_cast<ptrdiff_t>(contacts_.Size()) + owedContacts_);
    }
    // The contacts found by the last step, each pair ordered by registration
    // and the list sorted the same way.
    void GetContacts(std::vector<Pair>& out) const;
    // Every pair that touches now, from boxes rebuilt from scratch and tested
    // all against all. The reference the fast path is checked against; slow.
    void BruteForceContacts(std::vector<Pair>& out) const;

    // True while most of the layer's colliders are searched as one rig (the
    // children of one parent, on a layer that ignores itself).
    bool LayerRigged(int layer) const {
        return layer >= 0 && layer < Physics::kLayerCount && rigs_[layer].rigged;
    }
    // Steps whose contacts the sweeps alone brought up to date (no search).
    uint32_t SweptSteps() const { return sweptSteps_; }
    // Of those, the steps the rides brought up to date (a rig sliding along z).
    uint32_t RiddenSteps() const { return riddenSteps_; }

    // Room for `more` colliders beyond the slots made so far, all of them on
    // `layer` (a crowd about to grow): the slot arrays, the contact tables,
    // the events, the layer's lists, grids and rig lists, so the frames in
    // which they come grow none of them. Only room: nothing found or sent
    // changes. A layer out of range gets no lists of its own.
    void Reserve(size_t more, int layer);

    // Called by Collider.
    void Register(Collider& c);
    void Unregister(Collider& c);

private:
    struct Slot {
        Collider* collider = nullptr;  // null: free
        GameObject* object = nullptr;
        Transform* transform = nullptr;
        const Vector3* shapeCenter = nullptr;  // the collider's fields, read every step
        const Vector3* shapeSize = nullptr;
        const Transform* parent = nullptr;  // the parent the local box was built under
        uint32_t localVersion = 0;          // the transform's own version at that build
        uint32_t serial = 0;
        uint32_t worldVersion = 0;
        Vector3 center{0, 0, 0};  // the shape the box was built from
        Vector3 size{0, 0, 0};
        int layer = -1;  // group it sits in; -1: out of the broad phase
        uint32_t groupIndex = 0;
        bool fresh = true;     // box must be rebuilt
        bool present = false;  // registered and not being destroyed
        bool trigger = false;
        bool axisAligned = false;
        bool finite = false;    // the last built box is usable
        bool keepable = false;  // its box in the parent's space may stand for it in a rig
        bool inRig = false;     // a member of rigs_[layer] rather than groups_[layer]
        bool warned = false;    // bad data was logged once already
    };
    struct Made {
        uint32_t step = 0;  // the step whose world box a rig member holds
        bool finite = false;
        bool aligned = false;
        // Of the local box, for a parent that only translates: kept until the
        // local box changes (which also clears `step`).
        bool localKnown = false;
        bool localAligned = false;
        Vector3 reach{0, 0, 0};
    };
    struct Group {
        int layer = 0;
        std::vector<Aabb> boxes;  // dense, in step with `slots`
        std::vector<uint32_t> slots;
        BroadPhaseGrid grid;
        bool gridDirty = true;
        // A group whose boxes all moved with one parent's translation since
        // its grid was built keeps the grid and lets it follow the shift.
        bool followable = false;  // the boxes are where the build saw them, give or take a shift
        const Transform* followParent = nullptr;  // the parent all of them moved with
        Vector3 followTranslation{0, 0, 0};       // its translation at the build
        uint32_t shifted = 0;                     // boxes shifted by that parent this step
        bool split = false;                       // some were shifted by another parent
        const Transform* stepParent = nullptr;
        Vector3 stepTranslation{0, 0, 0};
        // A rig (rigs_[layer]): colliders that are children of `rigParent`, on a
        // layer that ignores itself. The step reads only each member's own
        // version; world boxes are made on demand for the members near a
        // volume (the other entries of `boxes` are stale).
        std::vector<Aabb> localBoxes;         // in step with `slots`: bounds in the parent's space
        std::vector<OrientedBox> localObbs;   // in step with `slots`: boxes in the parent's space
        std::vector<OrientedBox> worldObbs;   // in step: a rig member's world box, made on demand
        std::vector<Made> made;               // in step: for which step worldObbs holds
        uint32_t builtAt = 0, orderedAt = 0;  // steps of the last grid build and ordering
        BroadPhaseGrid localGrid;             // over localBoxes
        Aabb localBound;                      // of every local box
        bool localGridDirty = true;
        bool rigged = false;
        bool rigCheck = false;  // loose: membership or a parent changed, a rig may form
        bool rigRetry = false;  // rig: ended for the parent's matrix, look again each step
        // Reads in a row that moved the shift along z alone (x, y the same bits).
        uint16_t slides = 0;
        const Transform* rigParent = nullptr;
        uint32_t rigParentVersion = 0;
        glm::mat3 rigLinear{1.0f};  // the parent's world matrix, as linear part and shift
        Vector3 rigShift{0, 0, 0};
        glm::mat3 rigInverse{1.0f};  // of rigLinear, with its row-sum norm
        float rigInverseNorm = 1;
        bool rigTranslates = false;        // rigLinear is exactly the identity
        float stride = 0, lastStride = 0;  // how far the shift moved at its last two reads
    };
    // What a rig's search against one plain group leaves for the steps after
    // it, while only the rig's parent moves and only by a translation: every
    // pair within `window` of touching, with the shifts between which their
    // bounds overlap. Such a step re-tests only the pairs those bounds leave
    // in doubt, and changes the contacts in place.
    struct SweepPair {
        Vector3 lo, hi;       // the bounds overlap for a rig shift in [lo, hi] (each axis)
        uint32_t member;      // place in the rig
        uint32_t other;       // the other collider's slot
        uint32_t otherIndex;  // its place in its group
        bool aligned;         // both are their bounds, so the bounds decide
        bool touching;
    };
    struct Sweep {
        int rigLayer = -1, otherLayer = -1;
        uint32_t search = 0;    // the search that built it
        Vector3 base{0, 0, 0};  // the rig's shift then
        float window = 0;       // it holds while the shift stays this close to `base`
        float slack = 0;        // far wider than the rounding of the bounds and thresholds
        std::vector<SweepPair> pairs;
    };
    // A rig whose parent only translates, along z alone, past a plain group:
    // rides follow it without a search, at a cost of the members that come
    // near a volume, leave it, or sit within the slack of a threshold. Members
    // come near through two orders of the rig (by the top and the bottom of
    // their bounds along z), walked from where the last step left off. An
    // aligned member against an aligned volume is a bit, looked at only where
    // its top or bottom crosses one of the volume's ends; any other pair near
    // a volume is a live member, with the shifts along z between which it
    // surely touches and outside which it surely is apart. Only a pair in
    // between is tested, as the search would test it. Any edit, or a search
    // that leaves none, ends a ride.
    struct RideEntry {
        float touchLo, touchHi;  // touching surely while touchLo <= shift <= touchHi
        float apartLo, apartHi;  // apart surely while shift < apartLo or shift > apartHi
        float bottom, top;       // the member's local bounds along z (the orders' keys)
        uint32_t member;         // place in the rig
        bool touching;
    };
    struct RideVolume {
        std::vector<RideEntry> live;  // members whose pair the bounds alone do not decide
        // In step with `live`: each one's box in the rig's space, so a pair in
        // doubt is tested without looking the member up.
        std::vector<OrientedBox> liveBoxes;
        // Aligned members against an aligned volume: touching or not, by place in the rig.
        std::vector<uint64_t> bits;
        // Members counted from the front of `byTop`: whose top has reached the
        // volume within the slack (Out), and by more than it (In); of
        // `byBottom`: whose bottom has not passed it within the slack (Out),
        // and by more than it (In).
        uint32_t topsOut = 0, topsIn = 0, bottomsOut = 0, bottomsIn = 0;
        int32_t topsMoved = 0, bottomsMoved = 0;  // how far topsOut, bottomsOut moved last step
        bool active = false;
        bool chosen = false;            // while choosing: near at this choice
        bool trigger = false;           // the volume's collider is a trigger
        bool aligned = false;           // its box is its bounds
        bool spans = false;             // a trigger across the whole rig: every member is across it
        uint32_t slot = 0, serial = 0;  // the volume's collider
        ObjectId id{};                  // and what an event needs of it
        const GameObject* object = nullptr;
    };
    static constexpr uint8_t kRideAligned = 1, kRideTrigger = 2;
    struct RideChange {
        RideChange() {}  // uninitialised: a walk writes one per member it looks at
        RideChange(uint32_t m, uint32_t o, bool t) : member(m), other(o), touching(t) {}
        uint32_t member, other;  // places in the rig and in the other group
        bool touching;
    };
    // The members in one of a ride's orders, as arrays side by side: what
    // deciding an aligned pair reads, for many members at once.
    struct RideOrder {
        std::vector<float> x0, x1, y0, y1;  // local bounds across
        std::vector<float> end;             // the other end along z: bottom by top, top by bottom
        std::vector<float> cx, cy, rx, ry;  // local box's centre and reach across (as RideAcross)
        std::vector<uint32_t> flags;        // kRideAligned, kRideTrigger
    };
    // What an event needs of a rig's member, kept by the ride.
    struct RideMember {
        ObjectId id;  // the collider's
        const GameObject* object;
        uint32_t serial, slot;
    };
    struct Ride {
        int rigLayer = -1, otherLayer = -1;
        bool valid = false;
        uint32_t search = 0;    // the search it was built at
        Vector3 base{0, 0, 0};  // the rig's shift then: x and y must stay these bits
        float shift = 0;        // the shift along z its state is for
        float center = 0;       // the shift along z at which `active` was chosen
        float reach = 0;        // volumes within this of the rig (along z) at `center` are active
        float limit = 0;        // the shift along z must stay within this (the slack's scale)
        float slack = 0;
        float bottom = 0, top = 0;              // the rig's local bound along z
        std::vector<uint32_t> byTop, byBottom;  // members by top (falling), by bottom (rising)
        std::vector<float> tops, bottoms;       // their keys, in those orders
        RideOrder topsAt, bottomsAt;            // the members themselves, in those orders
        std::vector<uint8_t> flags;             // by place in the rig: kRideAligned, kRideTrigger
        std::vector<RideMember> members;        // by place in the rig
        bool turned = false;                    // some member is not aligned
        std::vector<RideVolume> volumes;        // by place in the other group
        std::vector<uint32_t> active;           // places of the active volumes
        std::vector<uint32_t> wasActive;        // while choosing: those of the last choice
        // The other group's volumes by the start of their bounds along z, and
        // the longest of them, so a choice looks only at those near.
        std::vector<uint32_t> byStart;
        std::vector<float> starts;
        float longest = 0;
    };
    // A collider's box in its parent's space, kept while the local pose and
    // the shape stay the same: when only a parent moves (a whole crowd), each
    // child's world box is one product with the parent's matrix.
    struct LocalBox {
        OrientedBox box;
        Vector3 turned{0, 0, 0};  // a child's: box.center less its local position
        bool valid = false;
    };
    // What a moving crowd's step reads per collider, packed apart from the rest.
    struct Follow {
        Vector3 position{0, 0, 0};  // the local pose the local box was built from
        Quaternion rotation{1, 0, 0, 0};
        Vector3 scale{1, 1, 1};
        // The world box was last made from the local box under a parent: when
        // that parent has only moved since, the axes stay and the centre shifts.
        bool composed = false;
        glm::mat3 parentLinear{1.0f};
        Vector3 turnedCenter{0, 0, 0};  // parentLinear * local box centre
        Vector3 reach{0, 0, 0};         // half extents of the world bounds
    };
    struct Event {
        uint64_t key;
        ObjectId lo, hi;  // the colliders, lower serial first
        bool enter;
        bool heard;  // one of the objects had a trigger listener when it was queued
    };
    static Event MakeEvent(uint64_t key, const Slot& lo, const Slot& hi, bool enter);

    void UpdateBoxes();
    void UpdateRigs();
    bool WantsRig(const Slot& s, int layer) const;
    void FormRig(int layer);
    bool ReadRigParent(Group& g);
    void DissolveRig(int layer);
    bool KeepLocal(uint32_t index);
    void LocalMoved(uint32_t index);
    bool WorldBoxNow(Group& g, uint32_t j);
    void OrderRig(Group& g);
    void TestRigged(Group& other, Group& rig);
    Sweep& SweepFor(int rigLayer, int otherLayer);
    bool SweepOnly();
    void SweepStep(Sweep& sw);
    Ride& RideFor(int rigLayer, int otherLayer);
    void BuildRide(Ride& ride, Group& rig, Group& other);
    void ChooseActive(Ride& ride, Group& rig, Group& other, float shift);
    void StartVolume(Ride& ride, Group& rig, Group& other, uint32_t v, float shift);
    bool RideAcross(const Ride& ride, const Group& rig, const Group& other, uint32_t v,
                    uint32_t j) const;
    bool RideMeets(const Ride& ride, Group& rig, const Group& other, uint32_t v, uint32_t j,
                   float shift);
    bool Join(Ride& ride, Group& rig, Group& other, uint32_t v, uint32_t j, RideEntry& out);
    bool RideTouching(Group& rig, const Group& other, uint32_t v, const RideEntry& e, float shift);
    bool RideTest(Group& rig, const Group& other, uint32_t v, uint32_t j);
    bool RideTestLive(const Group& rig, const Group& other, uint32_t v,
                      const OrientedBox& local) const;
    bool RidesOnly();
    void RideStep(Ride& ride);
    void RecordChanges(const Ride& ride);
    void SettleRides();
    void TestPlain(Group& a, Group& b, bool same);
    void RefreshSlot(uint32_t index);
    void AddToGroup(uint32_t index, int layer);
    void RemoveFromGroup(uint32_t index);
    void Touch(Group& g) {
        g.gridDirty = true;
        g.followable = false;
        Changed(1u << g.layer);
    }
    void Changed(uint32_t layers) {
        changedLayers_ |= layers;
        searchStale_ = true;
        ++edits_;
    }
    void PrepareGrid(Group& g);
    void FindContacts();
    void TestLayers(int a, int b);
    void Candidate(uint32_t slotA, uint32_t slotB);
    void Candidate(uint32_t a, uint32_t b, const OrientedBox& boxA, const OrientedBox& boxB,
                   bool alignedA, bool alignedB);
    bool CanMeet(uint32_t a, uint32_t b) const;  // at least one trigger, two objects
    // Two boxes whose bounds overlap: two that equal their bounds touch.
    static bool BoxesMeet(const OrientedBox& a, const OrientedBox& b, bool alignedA,
                          bool alignedB) {
        return (alignedA && alignedB) || Overlaps(a, b);
    }
    void Record(uint32_t a, uint32_t b);  // a touching pair: kept, with an enter when new
    void CollectExits();
    void Dispatch();
    bool EventAlive(const Event& e, Collider*& lo, Collider*& hi) const;
    void Send(const Event& e, bool toLo);
    bool Present(uint32_t slot, uint32_t serial) const;
    int ValidLayer(Slot& s);
    bool BuildBox(uint32_t index, Vector3 center, Vector3 size);
    bool ComposeBox(uint32_t index, OrientedBox& out);
    bool MoveBox(uint32_t index, uint32_t version);
    bool RecomposeBox(uint32_t index, uint32_t version);
    static bool SamePose(const Transform& t, const Follow& f);

    Runtime& runtime_;
    int hook_ = 0;
    uint32_t ignore_[Physics::kLayerCount] =
        {};  // bit b of ignore_[a]: layers a, b ignore each other
    std::vector<Slot> slots_;
    std::vector<OrientedBox> boxes_;  // per slot; apart from Slot to keep the refresh walk small
    std::vector<LocalBox> locals_;    // per slot
    std::vector<Follow> follows_;     // per slot
    uint32_t riggedLayers_ = 0;       // bit per rigged group
    uint32_t stepCount_ = 0;
    SlotPool pool_;  // collider slots; the arrays above are indexed by slot
    uint32_t nextSerial_ = 1;
    Group groups_[Physics::kLayerCount];  // per layer, the colliders outside its rig
    Group rigs_[Physics::kLayerCount];    // per layer, the rig: children of one parent
    static constexpr size_t kMinRig = 4;
    Group& GroupOf(const Slot& s) { return s.inRig ? rigs_[s.layer] : groups_[s.layer]; }
    uint32_t usedLayers_ = 0;  // bit per layer with at least one box
    ContactTable contacts_;    // this step
    ContactTable previous_;    // last step
    std::vector<Event> events_;
    std::vector<uint32_t> found_;  // a rig's members near one volume
    std::vector<uint32_t> flips_;  // a sweep's pairs that changed this step
    std::vector<Ride> rides_;
    std::vector<RideChange> changes_;  // a ride's contacts that changed this step
    std::vector<uint32_t> decided_;    // a ride's walk: per member of a range, how it stands
    // Rides' contacts are kept by the rides (their bits and live members)
    // and put into contacts_ only when it is read or searched from: bit per
    // rides_ entry whose changes contacts_ lacks, and their net count.
    uint32_t owedRides_ = 0;
    ptrdiff_t owedContacts_ = 0;
    std::vector<uint32_t> rideMarks_;  // by slot, while settling: member + 1, or volume
    uint32_t riddenSteps_ = 0;
    bool rideable_ = false;  // this search was made by rigs' translations alone
    void ReserveForRig(const Group& rig);
    void ReserveRigLists(int layer, size_t members, size_t times);
    static constexpr size_t kGroupRoom = 256;  // a group's first room
    // Scratch for ordering a rig, kept so ordering allocates once.
    std::vector<uint32_t> order_, slotScratch_;
    std::vector<Aabb> aabbScratch_;
    std::vector<OrientedBox> obbScratch_;
    std::vector<Made> madeScratch_;
    static constexpr uint32_t kOrderEvery = 30;  // steps between orderings of a rig
    std::vector<ObjectId> recipients_;
    bool stepping_ = false;
    bool calledBack_ = false;  // a trigger callback ran in this dispatch
    // Some box, membership, trigger flag or ignore bit changed since the last
    // search; when none did, the contacts are the same and the search is skipped.
    bool searchStale_ = true;
    uint32_t changedLayers_ = ~0u;  // bit per layer touched since the last search
    // Sweeps: a step in which nothing changed but rigs' translations (no edit
    // since the last search) may be brought up to date by them instead.
    std::vector<Sweep> sweeps_;
    std::vector<std::vector<SweepPair>> sparePairs_;  // room for sweeps to come (Reserve)
    uint32_t edits_ = 0;            // bumped by every change but a rig's pure translation
    uint32_t searchedEdits_ = ~0u;  // edits_ at the last search
    uint32_t searches_ = 0;         // searches so far
    uint32_t shiftedLayers_ = 0;    // rigs that translated since the last search
    uint32_t sweptSteps_ = 0;
};

}  // namespace engine
