#include "game/crowd/ChibiManager.h"
#include "game/audio/SoundDirector.h"
#include "game/crowd/Chibi.h"
#include "game/crowd/SwipeSteering.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <type_traits>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/data/Instantiate.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/DrawList.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/feedback/Feedback.h"
#include "game/services/AdsBridge.h"
#include "game/session/GameManager.h"
#include "game/session/SavedProgress.h"
#include "game/track/EnemyManager.h"
#include "game/track/Gate.h"
#include "game/track/RoadWidth.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::ChibiManager)

namespace {

constexpr int kUnitLayer = 3;

bool Alive(const engine::Transform* t) {
    return !t->GetGameObject().DestroyPending();
}

// No object anywhere waits for the frame's end: every unit is alive, and a
// pass over thousands of them need not read each one's object to know it.
bool NoneDying() {
    return engine::Runtime::Current().PendingObjectDestroys() == 0;
}

bool InPadJump(engine::Transform& unit) {
    const Chibi* c = unit.GetGameObject().GetComponent<Chibi>();
    return c && c->IsJumping();
}

void DisableBox(engine::Transform* t) {
    if (!t) return;
    if (auto* box = t->GetGameObject().GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
}

}  // namespace

void ChibiManager::Fields(engine::FieldVisitor& v) {
    v.Field("chibiTable", chibiTable);
    v.Field("chibiPrefab", chibiPrefab);
    v.Field("chibiParent", chibiParent);
    v.Field("CounterTxt", CounterTxt);
    v.Field("swipeSensitivity", swipeSensitivity);
    v.Field("DistanceFactor", DistanceFactor);
    v.Field("Radius", Radius);
    v.Field("fightHeight", fightHeight);
    v.Field("TeamSize", TeamSize);
    v.Field("card", card);
    v.Field("landing", landing);
    v.Field("upgrade", upgrade);
    v.Field("gradeSlider", gradeSlider);
    v.Field("gradeTxt", gradeTxt);
}

void ChibiManager::Awake() {
    // 1 .. the level after the last price, so a damaged save never starts a run
    // with no units or with more than the shop can reach.
    TeamSize = SavedProgress::TeamSize(
        static_cast<int>(GameManager::Instance()->TeamSizeUpgradeCost.size()) + 1, TeamSize);

    // Changing the template makes every unit created from now on the selected character.
    if (chibiTable && chibiPrefab && PlayerPrefs::HasKey(KeyStore::SelectedChibiKey)) {
        if (std::optional<int> index = chibiTable->SavedSelectedIndex()) {
            if (auto* sr = chibiPrefab->GetComponentInChildren<engine::SpriteRenderer>(true))
                sr->sprite = chibiTable->ChibiDatas()[static_cast<size_t>(*index)].Sprite;
        }
    }

    if (!chibiParent || !chibiPrefab)
        engine::Log::Error(
            "ChibiManager: chibiParent and chibiPrefab must be set in the scene; "
            "the crowd has no units");
    SpawnUnits(TeamSize - LiveChibiCount());
    FormatChibi();
    originalePos = GetTransform().Position();
    engine::Physics::IgnoreLayerCollision(kUnitLayer, kUnitLayer);
    ChibiCount.Subscribe(Callback::Bind<&ChibiManager::CountUpdate>(this));
    ChibiCount = LiveChibiCount();
}

void ChibiManager::Start() {
    if (chibiTable) {
        chibiTable->LoadData();
        auto datas = chibiTable->ChibiDatas();
        if (!datas.empty()) {
            // The first entry not yet clear is chosen below; when all are clear, the choice stays
            // on the first one.
            chibiData = &datas[0];
            for (ChibiData& d : datas)
                if (!d.isClear) {
                    chibiData = &d;
                    break;
                }
        }
    } else {
        engine::Log::Error("ChibiManager: no chibiTable is set in the scene");
    }
    if (engine::Transform* c = card.Get()) {
        GameManager* gm = GameManager::Instance();
        // Stage counts from 1 and the card data from 0, so stage 1 reads entry 0.
        CardData& data = gm->GetCardData(gm->Stage - 1);
        if (auto* sr = c->GetGameObject().GetComponent<engine::SpriteRenderer>())
            if (!data.Grades.empty()) sr->sprite = data.Grades[0].Sprite;
    }
}

void ChibiManager::Update() {
    if (!roomMade_ && GameManager::Instance()->State) {
        roomMade_ = true;
        MakeRoomForRun();
    }
    // A run that starts with nobody (a team of 0 from a damaged save) has no
    // count change to end it: the count rule applies at once.
    if (ChibiCount.Value() <= 0 && GameManager::Instance()->State) {
        EndRunWithNoUnits();
        return;
    }
    if (!Attack)
        MoveTheChibis();
    else
        AttackStep();
}

int ChibiManager::MostUnitsAhead(int count, const std::vector<const Gate*>& gatesInOrder) {
    // Taken two by two (a pair), or one by one where a gate has no partner:
    // the better gate of a pair, so whichever the player takes stays below.
    long long n = std::max(count, 0);
    auto reach = [](long long c, const Gate& g) {
        if (g.randomNumber > 0) return g.multiply ? c * g.randomNumber : c + g.randomNumber;
        return std::max(c * (Gate::kMultiplyEnd - 1), c + (Gate::kAddEnd - 1));
    };
    for (size_t i = 0; i < gatesInOrder.size(); ++i) {
        const Gate* a = gatesInOrder[i];
        const Gate* b = i + 1 < gatesInOrder.size() ? gatesInOrder[i + 1] : nullptr;
        const bool pair = a && b && a->GetTransform().Parent() &&
                          a->GetTransform().Parent() == b->GetTransform().Parent();
        long long best = a ? reach(n, *a) : n;
        if (pair) {
            best = std::max(best, reach(n, *b));
            ++i;
        }
        n = std::min<long long>(best, kMostUnitsRoom);
    }
    return static_cast<int>(std::min<long long>(n, kMostUnitsRoom));
}

void ChibiManager::MakeRoomForRun() {
    engine::Transform* parent = chibiParent.Get();
    engine::GameObject* prefab = chibiPrefab.Get();
    if (!parent || !prefab) return;
    // The gates not taken yet, nearest first, each pair together.
    std::vector<const Gate*> gates;
    for (const Gate* g : engine::Runtime::Current().FindObjectsOfType<Gate>()) gates.push_back(g);
    std::stable_sort(gates.begin(), gates.end(), [](const Gate* x, const Gate* y) {
        const engine::Transform* px = x->GetTransform().Parent();
        const engine::Transform* py = y->GetTransform().Parent();
        const float zx = (px ? *px : x->GetTransform()).Position().z;
        const float zy = (py ? *py : y->GetTransform()).Position().z;
        return zx < zy;
    });
    const int now = LiveChibiCount();
    const int most = std::max(MostUnitsAhead(now, gates), now);
    const size_t count = static_cast<size_t>(most);
    const size_t more = count - static_cast<size_t>(now);
    // The crowd's own lists: the layout's, the spiral's places.
    spiral_.reserve(count);
    layoutUnits_.reserve(count);
    layoutPointers_.reserve(count);
    layoutFrom_.reserve(count);
    layoutTo_.reserve(count);
    layoutAt_.reserve(count);
    if (more > 0) {
        // The engine's: the units' objects, their trigger boxes, their sprites.
        engine::ReserveCopies(*prefab, parent, more);
        engine::Physics::Reserve(more, kUnitLayer);
        if (auto* sr = prefab->GetComponentInChildren<engine::SpriteRenderer>(true);
            sr && sr->sprite)
            engine::FrameBuilder::ReserveSprites(engine::TextureIds::IdOf(sr->sprite->imagePath),
                                                 count);
    }
    // The tweens: every unit at the ramp holds four at once (its leap, the
    // leap's jump and growth, then its shrink), more than at a coin or a jump
    // pad; one block more for the track's walls, the HUD and the camera. Last:
    // the pool stays for the process, so the run's own lists made above are
    // below it and come back to the next run from memory already touched.
    engine::TweenManager& tweens = engine::TweenManager::Default();
    tweens.Reserve(tweens.LiveNodes() + kTweensPerUnit * count + kTweensBeyondUnits);
}

void ChibiManager::MoveTheChibis() {
    GameManager* gm = GameManager::Instance();
    // Offline or not running: the press is not even recorded, so a release now goes unseen.
    if (!gm->State || !gm->isConnected) return;
    // The limits keep the outermost units on the road, not just the centre: with roadWidth 5 and a
    // crowd reaching from -2 to 1, they are -3 and 4.
    SteerBySwipe(GetTransform(), swipeSensitivity, -roadWidth - minChibiX, roadWidth - maxChibiX,
                 initialTouchPos, initialPlayerPos, isTouching);
}

void ChibiManager::AttackStep() {
    const float dt = engine::Time::DeltaTime();
    engine::Transform& self = GetTransform();
    self.SetPosition(
        engine::math::Lerp(self.Position(), originalePos, engine::math::Clamp01(dt * 0.8f)));

    // Nobody left to fight with: the count rule has ended the run already.
    if (ChibiCount.Value() <= 0) {
        Attack = false;
        return;
    }
    EnemyManager* group = enemyManager.Get();
    if (!group || group->GetTransform().ChildCount() < 2) {
        Attack = false;
        GameManager::Instance()->Speed = GameManager::kRunSpeed;
        FormatChibi();
        if (engine::Transform* zone = enemy.Get()) zone->GetGameObject().SetActive(false);
        return;
    }
    engine::Transform* parent = chibiParent.Get();
    if (!parent) return;
    const engine::Vector3 e = group->GetTransform().GetChild(0)->Position();
    const engine::Vector3 target(e.x, fightHeight, e.z);
    const float t = engine::math::Clamp01(dt * 0.5f);
    for (engine::Transform* unit : parent->Children()) {
        const engine::Vector3 p = unit->Position();
        if (glm::distance(p, e) < kPullRadius) unit->SetPosition(engine::math::Lerp(p, target, t));
    }
}

void ChibiManager::OnTriggerEnter(engine::Component& other) {
    engine::GameObject& go = other.GetGameObject();
    if (go.CompareTag("Gate")) {
        HitGate(go);
    } else if (go.CompareTag("EnemyZone")) {
        EnterEnemyZone(go);
    } else if (go.CompareTag("Finish")) {
        GameManager* gm = GameManager::Instance();
        gm->Finish = true;
        gm->FinishView();
        OnFinishReached.Raise();
    } else if (go.CompareTag("SuperJump")) {
        // The units take the ramp by themselves.
        HideFirstChild();
        SoundDirector::PlayRamp();
    }
}

void ChibiManager::OnTriggerExit(engine::Component& other) {
    // Close the gaps of the units that died on it.
    if (other.GetGameObject().CompareTag("Obstacle")) FormatChibi();
}

void ChibiManager::HitGate(engine::GameObject& gateObject) {
    // Both gates of the pair go dead at the first touch, so a crowd never takes two.
    if (engine::Transform* pair = gateObject.GetTransform().Parent()) {
        for (size_t i = 0; i < 2 && i < pair->ChildCount(); ++i) DisableBox(pair->GetChild(i));
    }
    gateObject.SetActive(false);
    Gate* gate = gateObject.GetComponent<Gate>();
    if (!gate) gate = gateObject.GetComponentInParent<Gate>(true);
    if (!gate) {
        engine::Log::Error("ChibiManager: object '" + gateObject.Name() +
                           "' is tagged Gate but has no Gate component; the count stays");
        return;
    }
    const int count = ChibiCount.Value();
    CreateChibi(gate->multiply ? count * gate->randomNumber : count + gate->randomNumber);
    feedback::GateTaken(gate->multiply, gate->Caption(), count, ChibiCount.Value(),
                        GetTransform().Position());
    SoundDirector::PlayGate(gate->multiply, gate->randomNumber);
}

void ChibiManager::EnterEnemyZone(engine::GameObject& zone) {
    // Remembered so that AttackStep can switch the zone off once the fight is over.
    enemy = &zone.GetTransform();
    Attack = true;
    GameManager::Instance()->Speed = kFightSpeed;
    enemyManager = zone.GetComponentInChildren<EnemyManager>(true);
    if (EnemyManager* group = enemyManager.Get()) {
        group->AttackThem(chibiParent.Get());
    } else {
        // The fight step ends the fight on the next frame.
        engine::Log::Error("ChibiManager: enemy zone '" + zone.Name() + "' holds no EnemyManager");
    }
}

void ChibiManager::CountUpdate() {
    const int count = ChibiCount.Value();
    if (engine::TextMesh* label = CounterTxt.Get()) label->text = std::to_string(count);
    if (count == 0) EndRunWithNoUnits();
}

void ChibiManager::EndRunWithNoUnits() {
    GameManager* gm = GameManager::Instance();
    if (!gm->Finish) {
        if (EnemyManager* group = enemyManager.Get()) group->StopAttacking();
        SoundDirector::PlayStageFailed(Attack);
        HideFirstChild();
        gm->State = false;
        OnDied.Raise();
    } else {
        gm->State = false;
        HideFirstChild();
        OnStageNotCleared.Raise();
    }
}

void ChibiManager::CreateChibi(int value) {
    // With 10 live units and a value of 30, 20 are spawned. The layout comes last so that it
    // includes them.
    const int n = LiveChibiCount();
    ChibiCount = value;
    SpawnUnits(value - n);
    FormatChibi();
}

void ChibiManager::UpgradeChibiTeamSize() {
    ++TeamSize;
    SpawnUnits(TeamSize - LiveChibiCount());
    // Taken from the units really present, not from TeamSize, so the count stays true when the
    // prefab or parent is unset and nothing could be spawned.
    ChibiCount = LiveChibiCount();
    FormatChibi();
    PlayerPrefs::SetInt(KeyStore::TeamSizeKey, TeamSize);
}

void ChibiManager::JumpingStart() {
    ++JumpingChibi;
}

void ChibiManager::JumpingFinish() {
    // Resetting to zero matters: a negative leftover would let the crowd re-form while a later
    // jumper is still in the air.
    if (--JumpingChibi <= 0) {
        FormatChibi();
        JumpingChibi = 0;
    }
}

void ChibiManager::CardAnimation() {
    GameManager* gm = GameManager::Instance();
    // Every unit off the ramp calls this; only the first finds the run on.
    if (!gm->State) return;
    // Cleared before grading starts, since this flag is what turns the other units' calls away.
    gm->State = false;
    StartCardGrading();
}

void ChibiManager::SpawnUnits(int count) {
    engine::GameObject* prefab = chibiPrefab.Get();
    engine::Transform* parent = chibiParent.Get();
    if (count <= 0 || !prefab || !parent) return;
    // One call for the lot: the template is read once, not once per unit.
    engine::InstantiateMany(*prefab, parent, static_cast<size_t>(count));
}

int ChibiManager::LiveChibiCount() const {
    const engine::Transform* parent = chibiParent.Get();
    if (!parent) return 0;
    if (NoneDying()) return static_cast<int>(parent->ChildCount());
    int n = 0;
    for (const engine::Transform* unit : parent->Children()) n += Alive(unit) ? 1 : 0;
    return n;
}

void ChibiManager::FormatChibi() {
    minChibiX = FLT_MAX;
    maxChibiX = -FLT_MAX;
    engine::Transform* parent = chibiParent.Get();
    engine::GameObject* prefab = chibiPrefab.Get();
    if (!parent || !prefab) return;
    // The bounds in registers: as members, every unit's store would wait on the last.
    float lo = FLT_MAX, hi = -FLT_MAX;
    const float s = parent->LocalScale().z;
    const float limit = roadWidth / s;
    const float y0 = prefab->GetTransform().Position().y;
    layoutTween_.Kill();
    const size_t count = parent->ChildCount();
    const engine::Vector2* places = SpiralPlaces(count, limit);
    const bool noneDying = NoneDying();
    // The same children as at the last layout, which took every one of them,
    // and again every one to take: its handles still hold, so the units
    // themselves need not be read (each one is a cache miss or two).
    const bool sameUnits =
        noneDying && JumpingChibi <= 0 && layoutEveryUnit_ && layoutParent_ == parent &&
        layoutChildrenVersion_ == parent->ChildrenVersion() && layoutUnits_.size() == count;
    // A gate: the units of the last layout as they were, the new ones after
    // them (only appended since: each push of a child bumps the version by
    // one, any other change too without adding one), and none of the old
    // ones moved since the last pass, whatever the new ones' first poses.
    const size_t had = layoutUnits_.size();
    const bool appended = !sameUnits && keepLayoutMemory_ && noneDying && JumpingChibi <= 0 &&
                          layoutEveryUnit_ && layoutParent_ == parent && layoutAtKnown_ &&
                          count > had && layoutAt_.size() == had &&
                          static_cast<size_t>(static_cast<uint32_t>(
                              parent->ChildrenVersion() - layoutChildrenVersion_)) == count - had &&
                          parent->OldChildPosesVersion() == layoutOldPosesVersion_;
    size_t i = 0;
    const bool samePlaces =
        sameUnits && layoutToSpiral_ == spiralMade_ && layoutToY_ == y0 && layoutToScale_ == s;
    // The targets and bounds of the places from `from` on, for units taken
    // in their order with none left out.
    auto targetsFrom = [&](size_t from) {
        layoutTo_.reserve(count);
        for (i = from; i < count; ++i) {
            const engine::Vector2 p = places[i];
            lo = std::min(lo, p.x * s);
            hi = std::max(hi, p.x * s);
            layoutTo_.push_back({p.x, y0, p.y});
        }
    };
    if (appended) {
        // As the walk below would take them, with only the new units read.
        const std::vector<engine::Transform*>& units = parent->Children();
        layoutChildrenVersion_ = parent->ChildrenVersion();
        layoutUnits_.reserve(count);
        layoutPointers_.reserve(count);
        for (size_t k = had; k < count; ++k) {
            layoutUnits_.emplace_back(units[k]);
            layoutPointers_.push_back(units[k]);
        }
        if (layoutToSpiral_ == spiralMade_ && layoutToY_ == y0 && layoutToScale_ == s &&
            layoutTo_.size() == had) {
            // The old units' places and bounds are the ones kept.
            i = had;
            lo = layoutToLo_;
            hi = layoutToHi_;
        } else {
            layoutTo_.clear();
        }
        targetsFrom(i);
        layoutAtKnown_ = false;
        layoutKnownHead_ = had;
    } else if (samePlaces) {
        // The same units on the same places as last time: the targets and
        // the bounds are the ones already kept.
        i = count;
        lo = layoutToLo_;
        hi = layoutToHi_;
    } else if (sameUnits) {
        layoutTo_.clear();
        targetsFrom(0);
    } else {
        layoutTo_.clear();
        layoutTo_.reserve(count);
        layoutUnits_.clear();
        layoutPointers_.clear();
        layoutParent_ = parent;
        layoutChildrenVersion_ = parent->ChildrenVersion();
        layoutUnits_.reserve(count);
        layoutPointers_.reserve(count);
        const std::vector<engine::Transform*>& units = parent->Children();
        for (size_t k = 0; k < count; ++k) {
            // The units lie all over memory: their handles are read ahead.
            if (k + kAhead < count) __builtin_prefetch(units[k + kAhead]);
            engine::Transform* unit = units[k];
            // A unit destroyed this frame would leave a hole in the disc.
            if (!noneDying && !Alive(unit)) continue;
            const engine::Vector2 p = places[i++];
            lo = std::min(lo, p.x * s);
            hi = std::max(hi, p.x * s);
            // A unit in a pad jump keeps its arc; its landing lays the crowd out again.
            if (JumpingChibi <= 0 || !InPadJump(*unit)) {
                layoutUnits_.emplace_back(unit);
                layoutPointers_.push_back(unit);
                layoutTo_.push_back({p.x, y0, p.y});
            }
        }
        layoutEveryUnit_ = layoutUnits_.size() == count;
        layoutAtKnown_ = false;
        layoutKnownHead_ = 0;
    }
    // New places or units: whether the units stand on them is for the next pass to see.
    if (!samePlaces) layoutSettled_ = false;
    // Kept only for a layout of every unit; 0 is no spiral's number.
    layoutToSpiral_ = layoutEveryUnit_ ? spiralMade_ : 0;
    layoutToY_ = y0;
    layoutToScale_ = s;
    layoutToLo_ = lo;
    layoutToHi_ = hi;
    minChibiX = lo;
    maxChibiX = hi;
    // An empty crowd is a point at its centre: the steering bounds are the road's.
    if (i == 0) minChibiX = maxChibiX = 0;
    // One tween for the crowd instead of one per unit: the same motion for each
    // unit, at a fraction of the cost for thousands of them.
    layoutStarted_ = false;
    layoutTween_ =
        engine::tween::To<float>([] { return 0.0f; }, [this](float eased) { ApplyLayout(eased); },
                                 1.0f, kLayoutDuration)
            .SetEase(engine::Ease::OutBack)
            .SetTarget(this);
}

// The spiral's first `count` places, clamped to the road, kept between
// layouts: a gate's relayout then costs no trigonometry per unit.
const engine::Vector2* ChibiManager::SpiralPlaces(size_t count, float limit) {
    if (spiralRadius_ != Radius || spiralDistance_ != DistanceFactor || spiralLimit_ != limit) {
        spiral_.clear();
        ++spiralMade_;
        spiralRadius_ = Radius;
        spiralDistance_ = DistanceFactor;
        spiralLimit_ = limit;
    }
    for (size_t i = spiral_.size(); i < count; ++i) {
        const float angle = Radius * static_cast<float>(i);
        const float r = std::sqrt(static_cast<float>(i)) * DistanceFactor;
        float x = r * std::cos(angle);
        float z = r * std::sin(angle);
        if (std::fabs(x) > limit) {
            // Onto the road's edge, and back by as much as it overshot.
            z -= std::fabs(x) - roadWidth;
            x = x >= 0 ? limit : -limit;
        }
        spiral_.push_back({x, z});
    }
    return spiral_.data();
}

void ChibiManager::ApplyLayout(float eased) {
    const size_t n = layoutUnits_.size();
    const bool first = !layoutStarted_;
    layoutStarted_ = true;
    if (first) {
        layoutFrom_.resize(n);
        layoutFromAt_ = false;
    }
    // Children as they were: every unit is there, no handle needs resolving.
    engine::Transform* parent = layoutParent_.Get();
    const bool unchanged = parent && parent->ChildrenVersion() == layoutChildrenVersion_;
    // Nor has anything moved one since the last pass: each unit stands where
    // that pass left it, and need not be read.
    const bool known = keepLayoutMemory_ && unchanged && layoutAtKnown_ &&
                       parent->ChildPosesVersion() == layoutPosesVersion_;
    if (known && layoutSettled_) {
        // Every unit on its place already: from + (to - from) * eased is
        // where it stands at every frame of the move, so none is written.
        if (first) layoutFromAt_ = true;
        return;
    }
    if (layoutFromAt_) {
        // The move started with every unit on its place, as layoutAt_ still says.
        layoutFrom_ = layoutAt_;
        layoutFromAt_ = false;
    }
    engine::Vector3* from = layoutFrom_.data();
    const engine::Vector3* to = layoutTo_.data();
    if (!unchanged) {
        // Some unit may be gone: each is found by its handle.
        layoutAtKnown_ = false;
        layoutKnownHead_ = 0;
        for (size_t i = n; i-- > 0;) {
            engine::Transform* t = layoutUnits_[i].Get();
            if (!t) continue;
            const engine::Vector3& now = t->LocalPosition();
            if (first) from[i] = now;
            const engine::Vector3 v = from[i] + (to[i] - from[i]) * eased;
            if (now != v) t->SetLocalPosition(v);
        }
        return;
    }
    // The units, from the first, that need not be read: all of them, or
    // after a gate the crowd before it while none of those has moved.
    const size_t head = known ? n
                        : keepLayoutMemory_ && layoutKnownHead_ <= n &&
                                parent->OldChildPosesVersion() == layoutOldPosesVersion_
                            ? layoutKnownHead_
                            : 0;
    layoutKnownHead_ = 0;
    layoutAt_.resize(n);
    engine::Vector3* at = layoutAt_.data();
    engine::Transform* const* units = layoutPointers_.data();
    bool settled = true;
    // One unit: like a tween of each, the move starts from where the unit
    // stands at the first frame. A unit already where it should be is left
    // untouched: its box and the rig's grid then have nothing to redo.
    // Everything the loop carries from unit to unit is a local of the pass,
    // the writer included: stores to the units cannot alias it, so none of
    // it goes through memory.
    const auto pass = [from, to, at, units, eased, parent](auto start, auto unread, size_t end,
                                                           size_t begin, bool settledSoFar) {
        engine::Transform::ChildPositionWriter writer(*parent);
        bool allSettled = settledSoFar;
        const auto loop = [&](auto stale) {
            const auto one = [&](size_t i, auto loadAhead) {
                // A unit not read is loaded only if it is likely to be written.
                if (loadAhead && (!unread || at[i - kAhead] != to[i - kAhead])) {
                    const engine::Transform& ahead = *units[i - kAhead];
                    __builtin_prefetch(&ahead.LocalPosition(), 1);
                    __builtin_prefetch(&ahead.LocalScale() + 1, 1);  // its version
                }
                engine::Transform& t = *units[i];
                // Float by float: the compiler keeps them in registers, where
                // whole vectors of three went through the stack.
                const engine::Vector3& src = unread ? at[i] : t.LocalPosition();
                const float nx = src.x, ny = src.y, nz = src.z;
                if (start) from[i] = {nx, ny, nz};
                const float fx = start ? nx : from[i].x;
                const float fy = start ? ny : from[i].y;
                const float fz = start ? nz : from[i].z;
                const engine::Vector3 target = to[i];
                // from + (to - from) * eased, as the vector form computes it.
                const float vx = fx + (target.x - fx) * eased;
                const float vy = fy + (target.y - fy) * eased;
                const float vz = fz + (target.z - fz) * eased;
                // Where the unit stands after this pass: the new place if it
                // is written, else where it stood (to the last bit). Branches,
                // not flags: a unit that moves almost always does so along x,
                // and after the first unit off its place the settled test is
                // not made again.
                engine::Vector3 stands(nx, ny, nz);
                if (nx != vx || ny != vy || nz != vz) [[likely]] {
                    stands = engine::Vector3(vx, vy, vz);
                    writer.template Set<decltype(stale)::value>(t, stands);
                }
                at[i] = stands;
                if (allSettled && !(stands == target)) allSettled = false;
            };
            // Last unit first: the trigger step walked them first to last
            // moments ago, so the pages it touched last are the ones still
            // mapped (the crowd spans more pages than the address cache holds).
            // The units with one kAhead places further on to load, then the rest.
            size_t i = end;
            for (const size_t low = std::max(begin, kAhead); i > low;) one(--i, std::true_type{});
            while (i > begin) one(--i, std::false_type{});
        };
        if (writer.ChildrenStale())
            loop(std::true_type{});
        else
            loop(std::false_type{});
        return allSettled;
    };
    // The units after the head read, then the head from layoutAt_: the same
    // writes, in the same order, as one walk reading every unit (two writers
    // in a row hand out the versions one writer would).
    const auto walk = [&](auto start) {
        if (n == 0) engine::Transform::ChildPositionWriter none(*parent);  // its end is seen
        if (head < n) settled = pass(start, std::false_type{}, n, head, settled);
        if (head > 0) settled = pass(start, std::true_type{}, head, size_t{0}, settled);
    };
    if (first)
        walk(std::true_type{});
    else
        walk(std::false_type{});
    layoutAtKnown_ = true;
    layoutPosesVersion_ = parent->ChildPosesVersion();
    layoutOldPosesVersion_ = parent->OldChildPosesVersion();
    layoutSettled_ = settled;
}

void ChibiManager::HideFirstChild() {
    engine::Transform& self = GetTransform();
    // Goes by position alone: whatever stands first under this object is hidden, so reordering its
    // children changes what disappears.
    if (self.ChildCount() > 0) self.GetChild(0)->GetGameObject().SetActive(false);
}

}  // namespace game
