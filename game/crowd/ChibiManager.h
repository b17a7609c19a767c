#pragma once
// The crowd the player steers: its count, the units made from a template
// under `chibiParent`, their sunflower layout, the sideways steering inside
// the road, the fight step against an enemy group, and the reactions of the
// crowd object's own trigger volume (gates, enemy zone, finish line, ramp).
// The crowd object stays put in depth; the road slides under it.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderers.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/collection/CardData.h"
#include "game/collection/ChibiData.h"
#include "game/collection/ChibiTable.h"
#include "game/core/GameEvent.h"
#include "game/core/ObservableProperty.h"
#include "game/core/Singleton.h"

namespace game {

class EnemyManager;
class Gate;

class ChibiManager : public Singleton<ChibiManager> {
public:
    STAMPEDE_COMPONENT(ChibiManager)

    // The number of live units.
    ObservableProperty<int> ChibiCount{0};

    // What the crowd tells the stage's end (game/stage/StageEnd listens).
    // Raised at once on the main loop, after the crowd's own state is set.
    GameEvent<> OnDied;              // the count reached 0 before the finish line
    GameEvent<> OnStageNotCleared;   // past the finish: ran out, or a grade fell short
    GameEvent<> OnGradeOffer;        // the grading stopped at the third grade
    GameEvent<> OnCardFlightStarts;  // the stage is cleared: the card is about to fly
    GameEvent<std::shared_ptr<engine::Sprite>> OnStageCleared;  // the card landed (its sprite)
    // The crowd crossed the finish line. Nobody listens: the HUD, the pause menu
    // and the bot read GameManager::Finish, set just before, as the run's state.
    GameEvent<> OnFinishReached;

    // Scene set-up.
    std::shared_ptr<ChibiTable> chibiTable;
    engine::Ref<engine::GameObject> chibiPrefab;  // the unit template
    engine::Ref<engine::Transform> chibiParent;   // units live here; the layout is in its frame
    engine::Ref<engine::TextMesh> CounterTxt;
    float swipeSensitivity = 0;  // a full-width swipe moves swipeSensitivity x roadWidth
    float DistanceFactor = 0;    // radial spacing of the spiral
    float Radius = 0;            // angle step of the spiral, radians per unit
    int TeamSize = 1;            // units at the start of a run, saved under "tesmSize"

    // Stage-end card progress (graded with the HUD issue).
    engine::Ref<engine::Transform> card;
    engine::Ref<engine::ParticleSystem> landing;
    engine::Ref<engine::ParticleSystem> upgrade;
    engine::Ref<engine::Slider> gradeSlider;
    engine::Ref<engine::Text> gradeTxt;

    // Run state.
    ChibiData* chibiData = nullptr;  // the character to unlock next; an entry of chibiTable
    engine::Ref<EnemyManager> enemyManager;
    engine::Sequence chibiPunchScale;
    engine::Sequence nextChibiSequence;
    bool Attack = false;
    int JumpingChibi = 0;
    engine::Ref<engine::Transform> enemy;  // the enemy zone being fought
    engine::Vector3 originalePos{0, 0, 0};
    engine::Vector3 initialTouchPos{0, 0, 0};
    engine::Vector3 initialPlayerPos{0, 0, 0};
    bool isTouching = false;
    float minChibiX = 0;
    float maxChibiX = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Component& other) override;
    void OnTriggerExit(engine::Component& other) override;
    void Fields(engine::FieldVisitor& visitor) override;

    // Sets the count and makes the missing units, then lays the crowd out.
    void CreateChibi(int value);
    // One more starting unit, saved.
    void UpgradeChibiTeamSize();
    void JumpingStart();
    // A unit landed from a jump pad; the crowd is laid out after the last one.
    void JumpingFinish();
    ChibiData* GetStageChibi() { return chibiData; }
    // A unit ended its ramp jump; the first call of a run starts the card progress.
    void CardAnimation();
    // Every unit to its spiral place, clamped to the road, over 0.5 s (OutBack).
    // One tween drives the whole crowd; a new layout takes over from the last.
    // A unit in a pad jump keeps its arc; the last landing lays the crowd out.
    void FormatChibi();
    // Off: every layout pass reads every unit, as if nothing were kept
    // between passes (tests compare the two).
    static void SetLayoutMemory(bool on) { keepLayoutMemory_ = on; }

    // Stage-end card grading and the character change (ChibiManagerGrading.cpp).
    // One attempt at the grade after `grade`, paid in units.
    void AnimateGradeUp(CardData& cardData, int grade);
    // The card flight (once per stage), then OnStageCleared. Called at the end of
    // the grade-up chain and by the stage's end once the premium offer is answered.
    void NextChibiAnimation();
    void ChangeRunner(std::shared_ptr<engine::Sprite> chibiSprite, bool withAnimation);
    void ChangeRunnerAnimation();
    // Units the grade after `grade` costs: 20, 40, then 250.
    static int GradePrice(int grade);

    // Units alive under chibiParent (those destroyed this frame no longer count).
    int LiveChibiCount() const;

    // The most units the run can reach from `count`: every gate pair ahead
    // taken at its better gate, nobody lost on the way, capped at
    // kMostUnitsRoom. A gate whose value is not drawn yet counts at the
    // largest it may draw.
    static int MostUnitsAhead(int count, const std::vector<const Gate*>& gatesInOrder);
    // Room is made for at most this many units ahead of a run (a stage of
    // many x gates would otherwise ask for absurdly much); a crowd that
    // grows past it grows its lists as it goes.
    static constexpr int kMostUnitsRoom = 10000;
    // Tweens made room for at the start line: so many for each unit the run
    // may reach (a unit's leap off the ramp holds four), and these beyond.
    static constexpr size_t kTweensPerUnit = 4;
    static constexpr size_t kTweensBeyondUnits = 256;

    static constexpr float kFightSpeed = 3.0f;
    static constexpr float kPullRadius = 4.5f;
    // World height the fight pulls units to: the height at which the enemies
    // stand. 2.5 unless the scene says otherwise (our road puts both at 0.5).
    float fightHeight = 2.5f;
    static constexpr float kLayoutDuration = 0.5f;

private:
    void ApplyLayout(float eased);
    // Keep what the last pass saw of the units (off only to check that the
    // layout is the same without it).
    static inline bool keepLayoutMemory_ = true;
    // How many units ahead a pass over the crowd starts loading a unit.
    static constexpr size_t kAhead = 12;
    const engine::Vector2* SpiralPlaces(size_t count, float limit);

    std::vector<engine::Vector2> spiral_;  // places by index, for the parameters below
    float spiralRadius_ = 0, spiralDistance_ = 0, spiralLimit_ = -1;
    uint32_t spiralMade_ = 1;  // bumped whenever the places are made anew; never 0

    // The running layout, unit for unit: who moves, from where it stood when
    // the layout's first frame came, to its spiral place.
    std::vector<engine::Ref<engine::Transform>> layoutUnits_;
    // The same units as plain pointers, good while the parent's children are
    // as they were at the layout's start (no unit can have been destroyed).
    std::vector<engine::Transform*> layoutPointers_;
    engine::Ref<engine::Transform> layoutParent_;
    uint32_t layoutChildrenVersion_ = 0;
    bool layoutEveryUnit_ = false;  // the units above are all the parent's children, in order
    std::vector<engine::Vector3> layoutFrom_;
    std::vector<engine::Vector3> layoutTo_;
    // Where the last pass left each unit (read, or written), and the parent's
    // ChildPosesVersion after it: while that and the children are as they
    // were, each unit still stands there, and a pass need not read it.
    std::vector<engine::Vector3> layoutAt_;
    uint32_t layoutPosesVersion_ = 0;
    uint32_t layoutOldPosesVersion_ = 0;  // the parent's OldChildPosesVersion then
    bool layoutAtKnown_ = false;
    // After a gate: layoutAt_ holds the first this many units, the crowd
    // before the gate, while the parent's OldChildPosesVersion is still
    // layoutOldPosesVersion_ (no unit of then has moved) and the children
    // are as at the layout's start (the new units come after them).
    size_t layoutKnownHead_ = 0;
    bool layoutSettled_ = false;  // ... and every one of them stood on its place (layoutTo_)
    bool layoutFromAt_ = false;   // layoutFrom_ is layoutAt_, not yet copied
    // What layoutTo_ was made from, so the same layout again keeps it.
    uint32_t layoutToSpiral_ = 0;  // spiralMade_ then; 0: make it anew
    float layoutToY_ = 0, layoutToScale_ = 0, layoutToLo_ = 0, layoutToHi_ = 0;
    engine::Tween layoutTween_;
    bool layoutStarted_ = false;

    // At the start line: room, in the crowd's own lists and the engine's
    // (objects, triggers, sprites), for every unit the gates ahead can make,
    // so the gates' frames allocate nothing. Once a run.
    void MakeRoomForRun();
    bool roomMade_ = false;

    void StartCardGrading();
    void CompleteGradeAttempt(CardData& cardData, int grade, float fill, int price);
    void CountUpdate();
    // The count rules for a crowd of 0: the died panel before the finish line,
    // the interstitial and the stage-end panel after it.
    void EndRunWithNoUnits();
    void MoveTheChibis();
    void AttackStep();
    void SpawnUnits(int count);
    void HideFirstChild();
    void HitGate(engine::GameObject& gate);
    void EnterEnemyZone(engine::GameObject& zone);
};

}  // namespace game
