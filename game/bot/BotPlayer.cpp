#include "game/bot/BotPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/app/AdOverlay.h"
#include "engine/physics/BoxCollider.h"
#include "engine/sdk/SdkServices.h"
#include "engine/sdk/SimAdsSdk.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"
#include "game/shop/ChibiSelector.h"
#include "game/shop/ChibiSlot.h"
#include "game/track/EnemyManager.h"
#include "game/track/Gate.h"
#include "game/track/RoadWidth.h"
#include "game/track/TrackManager.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

constexpr int kClearAt = 60;            // units at the ramp that reach the third grade
constexpr int kPremiumAt = 310;         // ... and the fourth
constexpr int kKeepMargin = 10;         // units kept above those for losses on the way
constexpr float kLookAhead = 16.0f;     // track length searched for hazards
constexpr float kHazardWeight = 10.0f;  // hazard cost against the gate's pull
constexpr float kGateReach = 26.0f;     // distance at which the bot lines up on a gate
constexpr float kMaxSideSpeed = 14.0f;  // road units per second a swipe moves the crowd
constexpr float kPressY = 0.3f;         // share of the screen height where steering presses land
constexpr float kUnitTop = 1.8f;        // hazards reaching lower than this can hit a unit
constexpr float kLaneStep = 0.1f;       // between the lanes the steering search weighs
constexpr int kMaxLanes = 200;          // a road 20 units wide at that step

std::string Join(const std::vector<int>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s.empty() ? "-" : s;
}

std::string JoinText(const std::vector<std::string>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + v[i];
    return s.empty() ? "-" : s;
}

// World-space box of a collider, as min/max corners.
void WorldBox(const engine::BoxCollider& c, engine::Vector3& lo, engine::Vector3& hi) {
    const engine::Transform& t = c.GetTransform();
    const engine::Vector3 half = c.size * 0.5f;
    lo = {1e9f, 1e9f, 1e9f};
    hi = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 8; ++i) {
        engine::Vector3 p =
            c.center + engine::Vector3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                       (i & 4) ? half.z : -half.z);
        engine::Vector3 w = t.TransformPoint(p);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
}

engine::SimAdsSdk* SimAds(engine::Runtime& rt) {
    auto* services = rt.GetService<engine::SdkServices>();
    return services ? dynamic_cast<engine::SimAdsSdk*>(services->ads.get()) : nullptr;
}

// Screen rectangle of a UI element, in pixels from the bottom left.
bool ScreenRectOf(const engine::GameObject& go, engine::Rect& out) {
    auto* rect = go.GetComponent<engine::RectTransform>();
    if (!rect) return false;
    engine::Canvas* canvas = rect->GetCanvas();
    engine::Rect r = rect->ScaledCanvasRect();
    if (canvas) {
        r.min = canvas->CanvasToScreen(r.min);
        r.max = canvas->CanvasToScreen(r.max);
    }
    out = r;
    return r.Size().x > 1 && r.Size().y > 1;
}

// Units of a uniform disc of radius r centred at c that stand in the strip
// [a, b], up to a constant: the disc's area inside the strip.
float DiscStrip(float c, float r, float a, float b) {
    a = std::max(a, c - r);
    b = std::min(b, c + r);
    if (b <= a) return 0;
    auto F = [&](float u) {
        float d = std::clamp((u - c) / r, -1.0f, 1.0f);
        return 0.5f * r * r * (d * std::sqrt(1 - d * d) + std::asin(d));
    };
    return F(b) - F(a);
}

int GateResult(int count, const Gate& g) {
    return g.multiply ? count * g.randomNumber : count + g.randomNumber;
}

}  // namespace

std::string BotPlayer::TableHeader() {
    return "attempt stage start gates                          after-gates after-fights walls "
           "ramp grade coins cleared clearable";
}

std::string BotStageReport::Line() const {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%7d %5d %5d %-30s %-11s %-12s %5d %4d %5d %5d %-7s %s", index,
                  stage, startUnits, JoinText(gates).c_str(), Join(afterGate).c_str(),
                  Join(afterFight).c_str(), walls, atRamp, grade, coinsEarned,
                  cleared ? "yes" : (died ? "died" : "no"), clearable ? "yes" : "no");
    return buf;
}

std::string BotStageReport::Json() const {
    std::ostringstream o;
    auto list = [&](const std::vector<int>& v) {
        o << '[';
        for (size_t i = 0; i < v.size(); ++i) o << (i ? "," : "") << v[i];
        o << ']';
    };
    o << "{\"attempt\":" << index << ",\"stage\":" << stage << ",\"startUnits\":" << startUnits
      << ",\"gates\":[";
    for (size_t i = 0; i < gates.size(); ++i) o << (i ? "," : "") << '"' << gates[i] << '"';
    o << "],\"afterGate\":";
    list(afterGate);
    o << ",\"afterFight\":";
    list(afterFight);
    o << ",\"walls\":" << walls << ",\"atRamp\":" << atRamp << ",\"grade\":" << grade
      << ",\"coinsAtMenu\":" << coinsAtMenu << ",\"purchases\":" << purchases
      << ",\"coinsBefore\":" << coinsBefore << ",\"coinsTaken\":" << coinsTaken
      << ",\"coinsEarned\":" << coinsEarned << ",\"coinsAfter\":" << coinsAfter
      << ",\"minCount\":" << minCount << ",\"died\":" << (died ? "true" : "false")
      << ",\"cleared\":" << (cleared ? "true" : "false")
      << ",\"rated\":" << (rated ? "true" : "false")
      << ",\"clearable\":" << (clearable ? "true" : "false") << ",\"bestAtRamp\":" << bestAtRamp
      << '}';
    return o.str();
}

BotPlayer::BotPlayer(engine::Runtime& runtime, BotOptions options)
    : rt_(runtime), options_(options) {}

bool BotPlayer::Active(const engine::Ref<engine::GameObject>& go) {
    return go && go->ActiveInHierarchy();
}

bool BotPlayer::FindScene() {
    if (gm_ && cm_ && ui_) return true;
    if (findCooldown_-- > 0) return false;
    findCooldown_ = 10;  // a scene search walks every object: not every frame
    gm_ = rt_.FindObjectOfType<GameManager>();
    cm_ = rt_.FindObjectOfType<ChibiManager>();
    ui_ = rt_.FindObjectOfType<UIManager>();
    return gm_ && cm_ && ui_;
}

void BotPlayer::Press(float x, float y) {
    engine::PointerState& p = rt_.Pointer();
    p.down = p.held = true;
    p.up = false;
    p.position = {x, y};
}

void BotPlayer::Release() {
    engine::PointerState& p = rt_.Pointer();
    if (p.held) {
        p.held = false;
        p.up = true;
    }
    pointer_ = Pointer::Free;
}

void BotPlayer::BeforeFrame() {
    ++frame_;
    engine::PointerState& p = rt_.Pointer();
    // A click is a press in one frame and a release in the next.
    if (pointer_ == Pointer::Clicking) {
        p.position = clickAt_;
        Release();
        idle_ = 20;
        return;
    }
    if (done_) return;
    // While an ad holds the screen the simulated viewer closes it; past its
    // end, the bot taps the close control as a person would.
    if (engine::SimAdsSdk* ads = SimAds(rt_)) {
        engine::SimAdsSdk::Overlay o = ads->CurrentOverlay();
        if (o.visible) {
            adPressFrame_ = -1;  // the ad asked for came
            if (pointer_ == Pointer::Steering) Release();
            if (o.remaining <= 0 && idle_-- <= 0) {
                float x0, y0, x1, y1;
                engine::AdOverlay::CloseRect(rt_.ScreenWidth(), rt_.ScreenHeight(), x0, y0, x1, y1);
                clickAt_ = {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
                Press(clickAt_.x, clickAt_.y);
                pointer_ = Pointer::Clicking;
                idle_ = 60;
            }
            return;
        }
    }
    if (!FindScene()) {
        if (pointer_ == Pointer::Steering) Release();
        return;
    }
    if (gm_->State) {
        Run();
        return;
    }
    if (pointer_ == Pointer::Steering) Release();
    if (runStarted_ && !wasFinish_ && gm_->Finish) wasFinish_ = true;
    if (runStarted_ && gm_->Finish && cur_.atRamp == 0 && cm_->ChibiCount.Value() > 0 &&
        !endPanelSeen_) {
        cur_.atRamp = cm_->ChibiCount.Value();
        gradingFrames_ = 0;
    }
    if (runStarted_ && gm_->Finish && cur_.atRamp > 0 && ++gradingFrames_ > 80)
        reached_[static_cast<int>(Moment::Card)] = true;
    if (ui_ && Active(ui_->completedPanel) && endPanelSeen_ && !cur_.cleared && !cur_.died &&
        ++failedFrames_ > 50)
        reached_[static_cast<int>(Moment::Failed)] = true;
    // A run can end in the frame it starts (a team of 0): it is still an attempt.
    if (startClicked_ && !runStarted_ && (Active(ui_->diedPanel) || Active(ui_->completedPanel)))
        StartStage();
    if (idle_ > 0) {
        --idle_;
        return;
    }
    Panels();
}

// ---- menus and panels -------------------------------------------------------

bool BotPlayer::Clickable(engine::Button* b) const {
    if (!b || !b->IsActiveAndEnabled() || !b->IsInteractable()) return false;
    engine::Rect r;
    if (!ScreenRectOf(b->GetGameObject(), r)) return false;
    engine::EventSystem* es = engine::EventSystem::Current();
    if (!es) return false;
    // The press must land on this control, not on something drawn above it.
    engine::Graphic* hit = es->Raycast(r.Center());
    if (!hit) return false;
    const engine::Transform& t = hit->GetTransform();
    return &hit->GetGameObject() == &b->GetGameObject() || t.IsChildOf(b->GetTransform());
}

bool BotPlayer::TryClick(engine::Button* b) {
    if (!Clickable(b)) {
        if (seenButton_ == b) seenClickable_ = 0;
        return false;
    }
    // Wait until the control has stood still on screen for a moment (panels pop in).
    if (!(seenButton_ == b)) {
        seenButton_ = b;
        seenClickable_ = 0;
    }
    if (++seenClickable_ < 18) return true;
    engine::Rect r;
    ScreenRectOf(b->GetGameObject(), r);
    clickAt_ = r.Center();
    Press(clickAt_.x, clickAt_.y);
    pointer_ = Pointer::Clicking;
    clickTarget_ = b;
    seenClickable_ = 0;
    seenButton_ = engine::Ref<engine::Button>();
    return true;
}

bool BotPlayer::WantsAd(const engine::Ref<engine::GameObject>& offer) {
    if (!(offer_ == offer.Get())) {
        offer_ = offer;
        adPressFrame_ = -1;
        offerAdFailed_ = false;
    }
    // Two seconds after the press and still no ad on screen: none was ready.
    if (adPressFrame_ >= 0 && frame_ - adPressFrame_ > 120) offerAdFailed_ = true;
    return options_.watchAds && !offerAdFailed_;
}

bool BotPlayer::TryAdClick(engine::Button* button) {
    if (adPressFrame_ >= 0) return false;  // waiting for the ad it asked for
    if (!TryClick(button)) return false;
    if (pointer_ == Pointer::Clicking) adPressFrame_ = frame_;
    return true;
}

// The review invitation sits above everything: a player who likes the game rates it.
bool BotPlayer::RateInvitation() {
    engine::GameObject* panel = gm_ ? gm_->reviewPanel.Get() : nullptr;
    if (!panel || !panel->ActiveInHierarchy()) return false;
    engine::Button* rate = nullptr;
    for (engine::Button* b : panel->GetComponentsInChildren<engine::Button>())
        for (const engine::PersistentCall& call : b->onClick.persistent)
            if (call.method == "StoreReview.LaunchReview") rate = b;
    if (TryClick(rate) && pointer_ == Pointer::Clicking) ratedThisStage_ = true;
    return true;
}

void BotPlayer::Panels() {
    UIManager& ui = *ui_;
    auto visible = [](const engine::Ref<engine::Button>& b) {
        return b && b->GetGameObject().ActiveInHierarchy();
    };
    if (RateInvitation()) return;

    // Offers first: they sit above everything else.
    if (Active(ui.premiumPanel)) {
        if (WantsAd(ui.premiumPanel) && TryAdClick(ui.premiumADButton.Get())) return;
        if (adPressFrame_ < 0 || offerAdFailed_) TryClick(ui.premiumNoThanksButton.Get());
        return;
    }
    if (Active(ui.bonusChibiPanel)) {
        if (WantsAd(ui.bonusChibiPanel) && teamAdsTaken_ < 3 &&
            TryAdClick(ui.bonusChibiADButton.Get())) {
            if (pointer_ == Pointer::Clicking) ++teamAdsTaken_;
            return;
        }
        if (adPressFrame_ < 0 || offerAdFailed_) TryClick(ui.bonusChibiNoThanksButton.Get());
        return;
    }
    if (Active(ui.illustrationPanel)) {
        TryClick(ui.illustrationClose.Get());
        return;
    }
    // Held until the failed-finish picture is taken, when the bot was asked to fail.
    if (options_.keepForRamp > 0 && failedFrames_ > 0 &&
        !reached_[static_cast<int>(Moment::Failed)])
        return;
    if (Active(ui.completedPanel) || Active(ui.diedPanel)) {
        if (runStarted_ && !endPanelSeen_) {
            endPanelSeen_ = true;
            claimTaken_ = false;
            cur_.died = Active(ui.diedPanel);
            // The card view opens only for a cleared stage; otherwise the
            // character view comes at once.
            cur_.cleared = !cur_.died && Active(ui.completed_Illustration);
            failedFrames_ = 0;
            if (cm_ && cm_->gradeTxt) {
                int g = std::atoi(cm_->gradeTxt->text.c_str());
                if (g >= 1) cur_.grade = g;
            }
        }
        if (Active(ui.diedPanel)) {
            engine::Button* retry = ui.diedPanel->GetComponentInChildren<engine::Button>();
            if (TryClick(retry) && pointer_ == Pointer::Clicking) EndStage();
            return;
        }
        if (Active(ui.completed_Illustration)) {
            TryClick(ui.nextLevelButton_Illustration.Get());
            return;
        }
        if (visible(ui.chibiClaimADButton) || visible(ui.chibiClaimNoThanksButton)) {
            engine::Ref<engine::GameObject> claim = ui.completed_Chibi;
            // One claim per panel: after it the panel stays open, and no-thanks goes on.
            if (!claimTaken_ && WantsAd(claim) && TryAdClick(ui.chibiClaimADButton.Get())) {
                if (pointer_ == Pointer::Clicking) claimTaken_ = true;
                return;
            }
            if (adPressFrame_ < 0 || offerAdFailed_) TryClick(ui.chibiClaimNoThanksButton.Get());
            return;
        }
        if (TryClick(ui.nextLevelButton_Chibi.Get()) && pointer_ == Pointer::Clicking) EndStage();
        return;
    }
    if (Active(ui.chibiSelectPanel)) {
        if (!Shop()) TryClick(ui.ChibiSelectorClose.Get());
        return;
    }
    if (Active(ui.mainMenu) && !gm_->Finish) Menu();
}

void BotPlayer::Menu() {
    UIManager& ui = *ui_;
    GameManager& gm = *gm_;
    if (!menuSeen_) {
        menuSeen_ = true;
        cur_ = BotStageReport();
        cur_.index = static_cast<int>(reports_.size()) + 1;
        cur_.coinsAtMenu = gm.Coin;
        teamAdsTaken_ = 0;
        shopVisited_ = false;
        seenButton_ = engine::Ref<engine::Button>();
        idle_ = 30;
        return;
    }
    // A character before any upgrade: the selector once per visit to the menu.
    // (Unless a first start's pointer keeps the selector's button out of reach.)
    if (!shopVisited_ && WantsToShop() && TryClick(ui.ChibiSelectorButton.Get())) {
        if (pointer_ == Pointer::Clicking) shopVisited_ = true;
        return;
    }
    // Upgrades the coins pay for: a full bar against a price (not "MAX").
    auto affordable = [](engine::Slider* s, engine::Text* cost) {
        return s && cost && cost->text != "MAX" && s->Value() >= s->maxValue && s->maxValue > 0;
    };
    struct Row {
        engine::Slider* s;
        engine::Text* cost;
        engine::Button* b;
    };
    for (Row row : {Row{ui.teamSizeSlider.Get(), ui.teamSizeUpgradeCostText.Get(),
                        ui.teamSizeUpgradeButton.Get()},
                    Row{ui.incomeSlider.Get(), ui.incomeUpgradeCostText.Get(),
                        ui.incomeUpgradeButton.Get()}}) {
        if (affordable(row.s, row.cost) && gm.Coin >= static_cast<int>(row.s->maxValue)) {
            int before = gm.Coin;
            if (TryClick(row.b)) {
                if (pointer_ == Pointer::Clicking)
                    cur_.purchases += static_cast<int>(row.s->maxValue), (void)before;
                return;
            }
        }
    }
    // The start control: the menu's button that starts the run.
    engine::Button* start = nullptr;
    if (ui.mainMenu)
        for (engine::Button* b : ui.mainMenu->GetComponentsInChildren<engine::Button>())
            for (const engine::PersistentCall& call : b->onClick.persistent)
                if (call.method == "GameManager.GameStart") start = b;
    if (TryClick(start) && pointer_ == Pointer::Clicking) {
        runStarted_ = false;  // confirmed once State turns on
        startClicked_ = true;
    }
}

ChibiSelector* BotPlayer::Selector() {
    // The search walks every object: once per scene.
    if (!(selectorFor_ == gm_)) {
        selectorFor_ = gm_;
        selector_ = rt_.FindObjectOfType<ChibiSelector>();
    }
    return selector_.Get();
}

ChibiSlot* BotPlayer::SlotToUnlock(ChibiSelector& selector) const {
    engine::Transform* content = selector.content.Get();
    if (!content) return nullptr;
    std::vector<ChibiSlot*> slots = content->GetGameObject().GetComponentsInChildren<ChibiSlot>();
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
        if ((*it)->IsLocked() && Clickable((*it)->button.Get())) return *it;
    return nullptr;
}

bool BotPlayer::WantsToShop() {
    ChibiSelector* s = Selector();
    if (!s || !s->chibiTable) return false;
    bool anyLocked = false;
    for (const ChibiData& c : s->chibiTable->ChibiDatas()) anyLocked = anyLocked || !c.isUnlocked;
    return anyLocked && (gm_->Coin >= s->cost || (options_.watchAds && !unlockAdDone_));
}

bool BotPlayer::Shop() {
    ChibiSelector* s = Selector();
    if (!s || !shopVisited_) return false;
    const bool byAd = WantsAd(ui_->chibiSelectPanel) && !unlockAdDone_;
    // Waiting for the ad it asked for (the reward unlocks the slot).
    if (adPressFrame_ >= 0 && !offerAdFailed_) return true;
    const bool buy = gm_->Coin >= s->cost;
    ChibiSlot* slot = buy || byAd ? SlotToUnlock(*s) : nullptr;
    if (!slot) return false;
    // A control out of reach ends the visit: the selector closes.
    if (s->selectedSlot.Get() != slot) return TryClick(slot->button.Get());
    if (buy) {
        const int price = s->cost;
        if (!TryClick(s->OpenButton.Get())) return false;
        if (pointer_ == Pointer::Clicking) cur_.purchases += price;
        return true;
    }
    // One try per session, whether an ad comes or not.
    if (!TryAdClick(s->ADButton.Get())) return false;
    if (pointer_ == Pointer::Clicking) unlockAdDone_ = true;
    return true;
}

// ---- the run ----------------------------------------------------------------

void BotPlayer::StartStage() {
    GameManager& gm = *gm_;
    ChibiManager& cm = *cm_;
    if (!menuSeen_) {
        // Joined mid-way (a run already on): report from here.
        cur_ = BotStageReport();
        cur_.index = static_cast<int>(reports_.size()) + 1;
        cur_.coinsAtMenu = gm.Coin;
    }
    runStarted_ = true;
    startClicked_ = false;
    inStage_ = true;
    wasAttack_ = false;
    wasFinish_ = false;
    endPanelSeen_ = false;
    ramp_ = nullptr;
    cur_.stage = gm.Stage;
    cur_.startUnits = cm.ChibiCount.Value();
    cur_.minCount = cur_.startUnits;
    cur_.coinsBefore = gm.Coin;
    wallsAtStart_ = gm.WallCount;
    hazards_.clear();
    pairs_.clear();

    // The gate pairs and their enemy groups, nearest first.
    std::vector<GatePair> pairs;
    for (Gate* g : rt_.FindObjectsOfType<Gate>()) {
        engine::Transform* parent = g->GetTransform().Parent();
        if (!parent) continue;
        auto it = std::find_if(pairs.begin(), pairs.end(), [&](const GatePair& p) {
            return p.a && p.a->GetTransform().Parent() == parent;
        });
        if (it == pairs.end()) {
            GatePair p;
            p.a = g;
            engine::Transform* element = parent->Parent();
            if (element)
                if (auto* e = element->GetGameObject().GetComponentInChildren<EnemyManager>(true)) {
                    p.enemies = e;
                    p.enemyCount = e->enemyCount.Value();
                }
            pairs.push_back(p);
        } else {
            it->b = g;
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const GatePair& x, const GatePair& y) {
        return x.a->GetTransform().Position().z < y.a->GetTransform().Position().z;
    });
    pairs_ = pairs;

    // Best case: the better gate each time, every enemy traded one for one.
    int n = cur_.startUnits;
    for (const GatePair& p : pairs_) {
        int best = p.a ? GateResult(n, *p.a) : n;
        if (p.b) best = std::max(best, GateResult(n, *p.b));
        // The fight ends with one enemy left standing, which leaves with its zone.
        n = best - std::max(p.enemyCount - 1, 0);
        if (n <= 0) break;
    }
    cur_.bestAtRamp = std::max(n, 0);
    cur_.clearable = n >= kClearAt;

    walls_.clear();
    for (engine::BoxCollider* c : rt_.FindObjectsOfType<engine::BoxCollider>()) {
        if (c->GetGameObject().CompareTag("Obstacle")) {
            Hazard h;
            h.collider = c;
            hazards_.push_back(h);
        } else if (c->GetGameObject().CompareTag("FinishWall")) {
            walls_.push_back(c);
        }
    }
}

void BotPlayer::UpdateHazards(float crowdZ) {
    const float dt = std::max(rt_.TimeData().deltaTime, 1e-4f);
    for (Hazard& h : hazards_) {
        engine::BoxCollider* c = h.collider.Get();
        if (!c || !c->Registered()) continue;
        engine::Vector3 lo, hi;
        WorldBox(*c, lo, hi);
        engine::Vector3 mid = (lo + hi) * 0.5f;
        h.z = mid.z;
        if (h.z < crowdZ - 6 || h.z > crowdZ + 60) {
            h.seen = false;
            continue;
        }
        if (h.seen) h.vel = h.vel * 0.5f + ((mid - h.pos) / dt) * 0.5f;
        h.pos = mid;
        h.seen = true;
        h.halfX = (hi.x - lo.x) * 0.5f;
        h.minY = std::min(h.minY, lo.y);
        h.maxY = std::max(h.maxY, lo.y);
        // Swinging and sliding hazards: remember the whole sweep seen so far.
        if (lo.y < kUnitTop) {
            h.minX = std::min(h.minX, lo.x);
            h.maxX = std::max(h.maxX, hi.x);
        }
    }
}

void BotPlayer::RecordGates() {
    ChibiManager& cm = *cm_;
    for (GatePair& p : pairs_) {
        if (p.done || !p.a) continue;
        auto* ca = p.a->GetGameObject().GetComponent<engine::BoxCollider>();
        auto* cb = p.b ? p.b->GetGameObject().GetComponent<engine::BoxCollider>() : nullptr;
        bool touched = (ca && !ca->Enabled()) || (cb && !cb->Enabled());
        float z = p.a->GetTransform().Position().z;
        bool passed = z < cm.GetTransform().Position().z - 3;
        if (!touched && !passed) continue;
        p.done = true;
        std::string s = p.a->Caption();
        if (p.b) s += "|" + p.b->Caption();
        std::string taken = "none";
        if (touched) {
            // The touched gate is hidden.
            if (!p.a->GetGameObject().ActiveSelf())
                taken = p.a->Caption();
            else if (p.b && !p.b->GetGameObject().ActiveSelf())
                taken = p.b->Caption();
        }
        cur_.gates.push_back(s + ">" + taken);
        cur_.afterGate.push_back(cm.ChibiCount.Value());
    }
}

float BotPlayer::ChooseX() {
    ChibiManager& cm = *cm_;
    GameManager& gm = *gm_;
    const float crowdZ = cm.GetTransform().Position().z;
    float lower = -roadWidth - cm.minChibiX, upper = roadWidth - cm.maxChibiX;
    // The crowd's own bounds inside the road, unless they make no lane at all
    // (no units laid out).
    if (!std::isfinite(lower) || !std::isfinite(upper)) lower = -roadWidth, upper = roadWidth;
    lower = std::max(lower, -roadWidth);
    upper = std::min(upper, roadWidth);
    if (lower > upper) lower = -roadWidth, upper = roadWidth;
    const float here = cm.GetTransform().LocalPosition().x;
    const int count = cm.ChibiCount.Value();

    // The walls past the finish: spend only the units the ramp does not need.
    if (gm.Finish) {
        int keep =
            count >= kPremiumAt + kKeepMargin ? kPremiumAt + kKeepMargin : kClearAt + kKeepMargin;
        if (options_.keepForRamp > 0) keep = options_.keepForRamp;
        float wallMin = 1e9f, wallMax = -1e9f;
        bool any = false;
        for (const engine::Ref<engine::BoxCollider>& ref : walls_) {
            engine::BoxCollider* c = ref.Get();
            if (!c || !c->Registered()) continue;
            engine::Vector3 lo, hi;
            WorldBox(*c, lo, hi);
            if (hi.z < crowdZ - 1) continue;
            any = true;
            wallMin = std::min(wallMin, lo.x);
            wallMax = std::max(wallMax, hi.x);
        }
        float nearest = 1e9f;
        for (const engine::Ref<engine::BoxCollider>& ref : walls_)
            if (ref && ref->Registered())
                nearest = std::min(nearest, ref->GetTransform().Position().z);
        if (nearest - crowdZ < 9) reached_[static_cast<int>(Moment::Walls)] = true;
        if (!any) return std::clamp(0.0f, lower, upper);
        float wallMid = (wallMin + wallMax) * 0.5f;
        // Leave the lane early enough: each wall still takes six units on the way out.
        if (count > keep + 14) return std::clamp(wallMid, lower, upper);
        // Away from the wall lane, as far as the road allows.
        return wallMid < 0 ? upper : lower;
    }

    // The next gate pair: its better gate pulls harder as it nears.
    float gateX = 0, gatePull = 0;
    for (GatePair& p : pairs_) {
        if (p.done || !p.a) continue;
        float dz = p.a->GetTransform().Position().z - crowdZ;
        if (dz > kGateReach) break;
        Gate* best = p.a.Get();
        if (p.b && GateResult(count, *p.b) > GateResult(count, *p.a)) best = p.b.Get();
        gateX = best->GetTransform().Position().x;
        // The crowd's own trigger (at its centre) decides which gate it meets.
        if (dz < 7) return std::clamp(gateX, lower, upper);
        gatePull = 40.0f * (1.0f - dz / kGateReach) + 5.0f;
        break;
    }

    // The lane where the hazards ahead take the fewest units: static and
    // stomping ones by the span seen, moving ones by where they will be.
    const float radius = std::max({-cm.minChibiX, cm.maxChibiX, 0.0f}) + 0.35f;
    const float depth = radius + 0.8f;
    float bestX = here, bestCost = 1e30f;
    // Lanes 0.1 apart across the bounds, counted, so no bound can make the search endless.
    const int lanes =
        std::min(kMaxLanes, static_cast<int>((upper - lower) / kLaneStep + 1e-2f) + 1);
    for (int lane = 0; lane < lanes; ++lane) {
        const float x = lower + kLaneStep * static_cast<float>(lane);
        float cost = 0;
        for (const Hazard& h : hazards_) {
            if (!h.seen) continue;
            float dz = h.z - crowdZ;
            if (dz < -depth || dz > kLookAhead + depth) continue;
            float nearness = kLookAhead + 4 - std::max(dz, 0.0f);
            bool stomper = h.maxY - h.minY > 1.0f;
            bool sliding = std::abs(h.vel.x) > 0.3f || std::abs(h.vel.z + gm.Speed) > 0.6f;
            if (!sliding || stomper) {
                if (h.minX <= h.maxX)
                    cost += DiscStrip(x, radius, h.minX - 0.3f, h.maxX + 0.3f) * nearness;
                continue;
            }
            // Step the hazard forward while it is level with the crowd.
            for (float t = 0; t <= 2.0f; t += 0.1f) {
                float pz = h.pos.z + h.vel.z * t;
                if (std::abs(pz - crowdZ) > depth) continue;
                float px = h.pos.x + h.vel.x * t;
                // A slider turns at the road's edges.
                if (px > roadWidth) px = 2 * roadWidth - px;
                if (px < -roadWidth) px = -2 * roadWidth - px;
                cost += DiscStrip(x, radius, px - h.halfX - 0.3f, px + h.halfX + 0.3f) * 3.0f *
                        (2.5f - t);
            }
        }
        // Units lost to a hazard are lost for good: they outweigh the pull of a gate.
        cost *= kHazardWeight;
        cost += std::abs(x - here) * 0.4f + std::abs(x) * 0.05f;
        if (gatePull > 0) cost += gatePull * std::abs(x - std::clamp(gateX, lower, upper));
        if (cost < bestCost) {
            bestCost = cost;
            bestX = x;
        }
    }
    return bestX;
}

void BotPlayer::SteerTo(float target) {
    ChibiManager& cm = *cm_;
    const float w = static_cast<float>(rt_.ScreenWidth()),
                h = static_cast<float>(rt_.ScreenHeight());
    engine::PointerState& p = rt_.Pointer();
    if (pointer_ != Pointer::Steering || !cm.isTouching || !p.held) {
        if (p.held) {
            Release();
            return;
        }
        Press(w * 0.5f, h * kPressY);
        pointer_ = Pointer::Steering;
        return;
    }
    const float here = cm.GetTransform().LocalPosition().x;
    // The last frame's length stands for the next one (the window's frames vary).
    const float dt = std::clamp(rt_.TimeData().unscaledDeltaTime, 1.0f / 240.0f, 0.1f);
    const float maxStep = kMaxSideSpeed * dt;
    float x = here + std::clamp(target - here, -maxStep, maxStep);
    const float perUnit = w / (cm.swipeSensitivity * roadWidth);
    float px = cm.initialTouchPos.x + (x - cm.initialPlayerPos.x) * perUnit;
    if (px < 0 || px > w) {
        // Out of the screen: lift the finger and put it down again mid-screen.
        Release();
        return;
    }
    p.position = {px, h * kPressY};
}

void BotPlayer::Run() {
    GameManager& gm = *gm_;
    ChibiManager& cm = *cm_;
    if (!runStarted_) StartStage();
    idle_ = 0;
    const int count = cm.ChibiCount.Value();
    cur_.minCount = std::min(cur_.minCount, count);
    cur_.coinsTaken = gm.TempCoin;
    RecordGates();
    if (wasAttack_ && !cm.Attack) cur_.afterFight.push_back(count);
    // Moments for screenshots: the first gate pair close ahead, a fight under way.
    if (!pairs_.empty() && pairs_[0].a &&
        pairs_[0].a->GetTransform().Position().z - cm.GetTransform().Position().z < 14)
        reached_[static_cast<int>(Moment::Gates)] = true;
    if (gm.Finish) {
        // The ramp close ahead, before the first unit jumps.
        if (!ramp_)
            if (engine::GameObject* r = engine::GameObject::FindWithTag("SuperJump"))
                ramp_ = &r->GetTransform();
        if (engine::Transform* r = ramp_.Get())
            if (r->Position().z - cm.GetTransform().Position().z < 16)
                reached_[static_cast<int>(Moment::Ramp)] = true;
    }
    fightFrames_ = cm.Attack ? fightFrames_ + 1 : 0;
    if (fightFrames_ > 40) reached_[static_cast<int>(Moment::Fight)] = true;
    wasAttack_ = cm.Attack;
    cur_.walls = gm.WallCount - wallsAtStart_;
    if (cm.Attack) {
        // No steering in a fight; a press now would go unseen.
        if (pointer_ == Pointer::Steering) Release();
        return;
    }
    UpdateHazards(cm.GetTransform().Position().z);
    SteerTo(ChooseX());
}

void BotPlayer::EndStage() {
    if (!runStarted_) return;
    GameManager& gm = *gm_;
    cur_.walls = gm.WallCount - wallsAtStart_;
    cur_.coinsAfter = gm.Coin;
    cur_.coinsEarned = gm.Coin - cur_.coinsBefore;
    if (cur_.died) cur_.atRamp = 0;
    cur_.rated = ratedThisStage_;
    ratedThisStage_ = false;
    reports_.push_back(cur_);
    if (onStage) onStage(reports_.back());
    runStarted_ = false;
    inStage_ = false;
    menuSeen_ = false;
    gm_ = engine::Ref<GameManager>();
    cm_ = engine::Ref<ChibiManager>();
    ui_ = engine::Ref<UIManager>();
    findCooldown_ = 30;
    if (static_cast<int>(reports_.size()) >= options_.stages) done_ = true;
}

}  // namespace game
