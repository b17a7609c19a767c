#pragma once
// A player made of code: it reads the scene (gate values, hazards ahead, the
// walls, the panels) and answers only through the pointer, as a person would:
// drags to steer, presses and releases on the buttons it finds on screen.
// Call BeforeFrame() before every frame; it writes the pointer for that frame.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace engine {
class BoxCollider;
class Button;
class Transform;
}  // namespace engine

namespace game {

class ChibiManager;
class GameManager;
class UIManager;
class ChibiSelector;
class ChibiSlot;
class Gate;
class EnemyManager;

// Besides steering, the bot keeps a shopping habit at the menu: a character
// from the selector whenever the coins cover its price (before any upgrade),
// and with `watchAds` one character per session unlocked by its ad. It picks
// the last locked slot, away from the front of the table, where the stage
// end's unlock bar takes its characters from.
struct BotOptions {
    int stages = 1;         // stage attempts to play, then Done()
    bool watchAds = false;  // take the rewarded offers
    // Units to keep for the ramp past the walls; 0 keeps enough to clear. A
    // small number spends the rest on walls, for a picture of a failed finish.
    int keepForRamp = 0;
};

// One attempt at a stage, as the bot saw it.
struct BotStageReport {
    int index = 0;  // 1-based attempt number
    int stage = 0;  // the stage number played
    int startUnits = 0;
    std::vector<std::string> gates;  // per pair "X3|+42>X3" (values, then the one taken)
    std::vector<int> afterGate;      // units after each gate pair
    std::vector<int> afterFight;     // units after each enemy group
    int walls = 0;                   // walls knocked down
    int atRamp = 0;                  // units that reached the ramp
    int grade = 1;                   // card grade reached, 1..4
    int coinsBefore = 0;             // coins when the run started (after purchases)
    int coinsTaken = 0;              // coins picked up on the track
    int coinsEarned = 0;             // coins banked by the stage's end
    int coinsAfter = 0;
    int purchases = 0;    // coins spent in the menu before this run (upgrades, characters)
    int coinsAtMenu = 0;  // coins on arrival at the menu, before purchases
    int minCount = 0;     // the smallest crowd count seen
    bool died = false;    // wiped out before the finish line
    bool cleared = false;
    bool rated = false;      // pressed RATE on the review invitation
    bool clearable = false;  // the gate draws allowed 60 at the ramp
    int bestAtRamp = 0;      // units at the ramp with perfect choices, no hazards

    std::string Line() const;
    std::string Json() const;
};

class BotPlayer {
public:
    enum class Moment { Gates, Fight, Walls, Ramp, Card, Failed };

    BotPlayer(engine::Runtime& runtime, BotOptions options);

    void BeforeFrame();
    bool Done() const { return done_; }
    const std::vector<BotStageReport>& Reports() const { return reports_; }
    // Called once per finished attempt.
    std::function<void(const BotStageReport&)> onStage;
    // First frame at which a moment of the run is on screen (for screenshots).
    bool Reached(Moment m) const { return reached_[static_cast<int>(m)]; }

    static std::string TableHeader();

private:
    struct Hazard {
        engine::Ref<engine::BoxCollider> collider;
        float minX = 1e9f, maxX = -1e9f;  // widest span seen low enough to hit units
        float z = 0;
        float minY = 1e9f, maxY = -1e9f;  // heights seen: a stomper rises and falls
        engine::Vector3 pos{0, 0, 0}, vel{0, 0, 0};
        float halfX = 0.5f;
        bool seen = false;
    };
    struct GatePair {
        engine::Ref<Gate> a, b;
        engine::Ref<EnemyManager> enemies;
        int enemyCount = 0;
        bool done = false;
    };

    bool FindScene();
    void StartStage();
    void Run();
    void Menu();
    void Panels();
    // The shopping habit, on the selector panel: true while it has something to do there.
    bool Shop();
    bool WantsToShop();
    ChibiSelector* Selector();
    // The last locked slot a press can reach, or null.
    ChibiSlot* SlotToUnlock(ChibiSelector& selector) const;
    void EndStage();
    float ChooseX();
    void SteerTo(float x);
    void Release();
    bool TryClick(engine::Button* button);
    // Whether to press an offer's ad control: not once the ad it asked for
    // never came (no ad ready), as a player gives up and declines.
    bool WantsAd(const engine::Ref<engine::GameObject>& offer);
    bool TryAdClick(engine::Button* button);
    bool RateInvitation();
    bool Clickable(engine::Button* button) const;
    void Press(float x, float y);
    void UpdateHazards(float crowdZ);
    void RecordGates();
    static bool Active(const engine::Ref<engine::GameObject>& go);

    engine::Runtime& rt_;
    BotOptions options_;
    bool done_ = false;
    int frame_ = 0;
    int idle_ = 0;  // frames to wait before the next action
    bool reached_[6] = {false, false, false, false, false, false};
    int failedFrames_ = 0;
    engine::Ref<engine::Transform>
        ramp_;  // frames the stage-end panel of an unclear stage has shown

    // What the pointer is doing across frames.
    enum class Pointer { Free, Steering, Clicking };
    Pointer pointer_ = Pointer::Free;
    engine::Vector2 clickAt_{0, 0};
    engine::Ref<engine::Button> clickTarget_;
    int seenClickable_ = 0;
    engine::Ref<engine::Button> seenButton_;

    // The live scene.
    engine::Ref<GameManager> gm_;
    engine::Ref<ChibiManager> cm_;
    engine::Ref<UIManager> ui_;
    int findCooldown_ = 0;

    // The attempt in progress.
    bool inStage_ = false;
    bool menuSeen_ = false;
    bool runStarted_ = false;
    bool startClicked_ = false;  // the start control pressed, the run not yet seen
    bool wasAttack_ = false;
    bool wasFinish_ = false;
    bool endPanelSeen_ = false;
    int wallsAtStart_ = 0;
    int teamAdsTaken_ = 0;
    bool unlockAdDone_ = false;  // this session's character unlock by ad, or its failed try
    bool shopVisited_ = false;   // the selector was opened on this visit to the menu
    engine::Ref<ChibiSelector> selector_;
    engine::Ref<GameManager> selectorFor_;  // the scene the selector was searched in
    bool claimTaken_ = false;               // the claim's ad was started: the way on is no-thanks
    int gradingFrames_ = 0;
    bool ratedThisStage_ = false;
    // The rewarded offer on screen and what came of pressing its ad control.
    engine::Ref<engine::GameObject> offer_;
    int adPressFrame_ = -1;  // frame of the last press with no ad seen since
    bool offerAdFailed_ = false;
    int fightFrames_ = 0;
    BotStageReport cur_;
    std::vector<GatePair> pairs_;
    std::vector<Hazard> hazards_;
    std::vector<engine::Ref<engine::BoxCollider>> walls_;
    std::vector<BotStageReport> reports_;
};

}  // namespace game
