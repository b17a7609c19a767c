/*
 * Draws the run's overlay by polling: each frame Update reads the game manager, the crowd and the
 * track marks, then moves the bar, writes the ramp texts, settles the fail panel and drag hint,
 * and ages the floating numbers. Awake registers the instance with game/feedback, and FloatNumber,
 * Squash, CoinsChanged and UnitAtRamp answer single events between those updates. The arrivals
 * counted by UnitAtRamp feed both the ramp texts and the fail panel. FindTrack has to succeed
 * before the bar can be placed.
 */
#include "game/ui/RunHud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/tween/TransformTweens.h"
#include "game/core/KeyStore.h"
#include "game/core/PlayerPrefs.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"
#include "game/track/TrackManager.h"
#include "game/ui/UIManager.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::RunHud)

namespace {
engine::Ref<RunHud> g_current;
constexpr int kFloaters = 4;
constexpr float kFloatTime = 1.0f;
constexpr float kDragToCount = 24.0f;  // screen pixels sideways that make a drag
}  // namespace

RunHud* RunHud::Current() {
    return g_current.Get();
}

int RunHud::ClearTarget() {
    return ChibiManager::GradePrice(0) + ChibiManager::GradePrice(1);
}

void RunHud::Fields(engine::FieldVisitor& v) {
    v.Field("progressBar", progressBar);
    v.Field("progressFill", progressFill);
    v.Field("finishMark", finishMark);
    v.Field("crowdMark", crowdMark);
    v.Field("rampText", rampText);
    v.Field("failPanel", failPanel);
    v.Field("failText", failText);
    v.Field("failDetail", failDetail);
    v.Field("dragHint", dragHint);
    v.Field("dragHand", dragHand);
}

void RunHud::Awake() {
    g_current = this;
    feedback::SetHud(this);
    dragDone_ = PlayerPrefs::GetBool(KeyStore::DragTutorialDoneKey, false);
    // A few world labels, reused in turn, for the numbers over taken gates.
    engine::GameObject* holder = engine::GameObject::Create("FloatingNumbers");
    for (int i = 0; i < kFloaters; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Floater", &holder->GetTransform());
        auto* text = go->AddComponent<engine::TextMesh>();
        text->fontSize = 1.4f;
        go->SetActive(false);
        // A negative age marks a free floater: UpdateFloaters passes over it until FloatNumber
        // sets the age to 0.
        floaters_.push_back({text, {}, -1});
    }
    for (auto* go : {progressBar.Get(), failPanel.Get(), dragHint.Get()})
        if (go) go->SetActive(false);
}

void RunHud::OnDestroy() {
    // Only the instance still registered clears the registration, so an overlay whose Awake has
    // already replaced this one stays in place.
    if (g_current.Get() == this) {
        g_current = nullptr;
        feedback::SetHud(nullptr);
    }
}

// Returns true once start, finish and ramp are all held. The two searches have their own latches:
// the label is looked for once in the life of this component, the track again after UpdateProgress
// clears trackSearched_ at the start of a run.
bool RunHud::FindTrack() {
    if (!rampLabel_ && !labelSearched_) {
        labelSearched_ = true;  // the scenery makes it on its first frame, before any of ours
        if (engine::GameObject* label = engine::GameObject::Find(kRampLabelName))
            rampLabel_ = label->GetComponent<engine::TextMesh>();
        // The ramp's lines, written near the ramp, fit without growing.
        if (engine::TextMesh* t = rampLabel_.Get()) t->text.reserve(kRampLine);
        if (engine::Text* t = rampText.Get()) t->text.reserve(kRampLine);
    }
    if (start_ && finish_ && ramp_) return true;
    // The search walks every object: once per run, not on every frame of a
    // track that lacks its lines or ramp.
    if (trackSearched_) return false;
    trackSearched_ = true;
    TrackManager* track = engine::Runtime::Current().FindObjectOfType<TrackManager>();
    engine::GameObject* ramp = engine::GameObject::FindWithTag("SuperJump");
    // Nothing is stored unless all the marks are there, so a caller that gets true can use the
    // three without testing each.
    if (!track || !ramp || !track->startLine || !track->finishLine) return false;
    start_ = track->startLine;
    finish_ = track->finishLine;
    ramp_ = &ramp->GetTransform();
    return true;
}

void RunHud::Update() {
    UpdateProgress();
    UpdateRampTarget();
    UpdateFailPanel();
    UpdateDragHint();
    UpdateFloaters();
}

void RunHud::UpdateProgress() {
    GameManager* gm = GameManager::Instance();
    const bool running = gm->State;
    if (engine::GameObject* bar = progressBar.Get()) bar->SetActive(running);
    if (running && !wasRunning_) trackSearched_ = false;  // a new run may have a new track
    // Stored ahead of the early return. Otherwise a run without track marks would look new on each
    // frame and repeat the search.
    wasRunning_ = running;
    if (!running || !FindTrack()) return;
    const float z0 = start_->Position().z, zf = finish_->Position().z, zr = ramp_->Position().z;
    const float crowd = ChibiManager::Instance()->GetTransform().Position().z;
    // The bar spans start to ramp, not start to finish. With the start at z 0, the finish at 75
    // and the ramp at 100, a crowd at 50 fills 0.5 of it and the finish mark sits at 0.75. The
    // floor of 1 keeps the divisor above zero.
    const float length = std::max(zr - z0, 1.0f);
    progress_ = std::clamp((crowd - z0) / length, 0.0f, 1.0f);
    finishAt_ = std::clamp((zf - z0) / length, 0.0f, 1.0f);
    if (engine::Image* fill = progressFill.Get()) fill->SetFillAmount(progress_);
    auto place = [](engine::RectTransform* mark, float at) {
        if (!mark) return;
        // Giving both anchors the same x pins the mark to that fraction of its parent's width,
        // whatever the width is.
        mark->anchorMin.x = mark->anchorMax.x = at;
        mark->anchoredPosition.x = 0;
    };
    place(finishMark.Get(), finishAt_);
    place(crowdMark.Get(), progress_);
}

// Arrivals past the target do not go negative: with a target of 30, 12 arrived leave 18 and 35
// leave 0, which the texts show as CLEAR!
int RunHud::RampNeeds() const {
    return std::max(0, ClearTarget() - arrived_);
}

void RunHud::UnitAtRamp() {
    ++arrived_;
}

void RunHud::UpdateRampTarget() {
    GameManager* gm = GameManager::Instance();
    const int needs = RampNeeds();
    const bool showing = gm->State && gm->Finish;
    // Held at 0 outside the finish, so a crowd that grows or shrinks during the run does not cause
    // the texts to be rewritten.
    const int count = showing ? ChibiManager::Instance()->ChibiCount.Value() : 0;
    // Called for the ramp label it looks up. The result is ignored, since these texts do not need
    // the track marks.
    FindTrack();
    // The texts are built only when what they say changes: no string per frame.
    const RampShown now{showing, arrived_ == 0, needs, count, rampText.Id(), rampLabel_.Id()};
    // The first pass gets through because rampShown_ is still empty. The ids are compared too, so
    // a text object that appears or is replaced gets its line even when the numbers stand still.
    if (rampShown_ && *rampShown_ == now) return;
    rampShown_ = now;
    // Written into the texts' own strings, which keep their memory.
    char line[kRampLine] = "";
    // With a target of 30 and a crowd of 40 the line reads "RAMP NEEDS 30  -  YOU HAVE 40" until
    // the first arrival, "NEED 18 MORE" after 12 and "CLEAR!" from 30 on. The spare argument is
    // ignored by a format with no conversion in it. Outside the finish the line stays empty, which
    // hides the overlay text below.
    if (showing && arrived_ == 0)
        std::snprintf(line, sizeof line, "RAMP NEEDS %d  -  YOU HAVE %d", needs, count);
    else if (showing)
        std::snprintf(line, sizeof line, needs > 0 ? "NEED %d MORE" : "CLEAR!", needs);
    if (engine::Text* t = rampText.Get()) {
        t->text.assign(line);
        t->GetGameObject().SetActive(line[0] != '\0');
    }
    if (engine::TextMesh* label = rampLabel_.Get()) {
        // The label in the world is written outside the finish as well, so the buffer is filled
        // again here instead of reusing the overlay's line.
        std::snprintf(line, sizeof line, needs > 0 ? "NEED %d" : "CLEAR!", needs);
        label->text.assign(line);
    }
}

// Empty while the panel is hidden, so the text left from an earlier showing is not reported.
std::string RunHud::FailReason() const {
    engine::GameObject* panel = failPanel.Get();
    if (!panel || !panel->ActiveSelf() || !failText) return "";
    return failText->text;
}

void RunHud::UpdateFailPanel() {
    engine::GameObject* panel = failPanel.Get();
    if (!panel) return;
    GameManager* gm = GameManager::Instance();
    UIManager* ui = UIManager::Instance();
    // The stage-end panel of a finish that did not clear: the card view stays shut.
    const bool failed =
        gm->Finish && ui->completedPanel && ui->completedPanel->ActiveInHierarchy() &&
        !(ui->completed_Illustration && ui->completed_Illustration->ActiveInHierarchy());
    // The texts are written only as the panel opens, so they keep the arrival count of that
    // moment.
    if (failed && !panel->ActiveSelf()) {
        if (engine::Text* t = failText.Get())
            t->text = "Need " + std::to_string(ClearTarget()) + " at the ramp";
        if (engine::Text* d = failDetail.Get())
            d->text =
                arrived_ == 0
                    ? "No chibi got there"
                    : (arrived_ == 1 ? "Only 1 chibi got there"
                                     : "Only " + std::to_string(arrived_) + " chibis got there");
    }
    panel->SetActive(failed);
}

bool RunHud::DragHintShown() const {
    engine::GameObject* hint = dragHint.Get();
    return hint && hint->ActiveSelf();
}

void RunHud::UpdateDragHint() {
    engine::GameObject* hint = dragHint.Get();
    GameManager* gm = GameManager::Instance();
    if (!dragDone_ && gm->State && gm->isConnected) {
        // The first sideways drag of a run ends the hint for good.
        if (engine::Input::PointerDown()) {
            // A drag is measured from a press seen here. A pointer already down when the run
            // starts has no starting x and does not count. Pressed at x 300, the drag counts from
            // 276 or 324 on.
            pressSeen_ = true;
            pressX_ = engine::Input::PointerPosition().x;
        } else if (pressSeen_ && engine::Input::PointerHeld() &&
                   std::fabs(engine::Input::PointerPosition().x - pressX_) >= kDragToCount) {
            dragDone_ = true;
            PlayerPrefs::SetBool(KeyStore::DragTutorialDoneKey, true);
        } else if (!engine::Input::PointerHeld()) {
            pressSeen_ = false;
        }
    }
    const bool show = !dragDone_ && gm->State && !ChibiManager::Instance()->Attack;
    // Tested only after the drag was tracked, so the tutorial is saved as done even where the hint
    // object is absent.
    if (!hint) return;
    hint->SetActive(show);
    if (!show) return;
    // Unscaled time keeps the hand moving when game time is slowed. One sweep of 230 units either
    // way and back takes about 2.4 seconds.
    handClock_ += engine::Time::UnscaledDeltaTime();
    if (engine::RectTransform* hand = dragHand.Get())
        hand->anchoredPosition.x = 230.0f * std::sin(handClock_ * 2.6f);
}

void RunHud::FloatNumber(std::string_view text, engine::Vector3 at, engine::Color color) {
    if (floaters_.empty()) return;
    // Labels are taken in turn, so a fifth number within one second takes over the oldest of the
    // four before it has faded.
    Floater& f = floaters_[nextFloater_];
    nextFloater_ = (nextFloater_ + 1) % floaters_.size();
    engine::TextMesh* label = f.text.Get();
    if (!label) return;
    label->text = std::string(text);
    label->color = color;
    label->outline = {0, 0, 0, 0.85f};
    label->GetGameObject().SetActive(true);
    label->GetTransform().SetPosition(at);
    f.from = at;
    f.age = 0;
}

// Runs each number through its life, t going from 0 to 1. The scale climbs from 0.6 to 1.12 by t
// 0.15, then steps to 1.17 and settles back towards 1.
void RunHud::UpdateFloaters() {
    const float dt = engine::Time::DeltaTime();
    for (Floater& f : floaters_) {
        if (f.age < 0) continue;
        engine::TextMesh* label = f.text.Get();
        if (!label) continue;
        f.age += dt;
        const float t = f.age / kFloatTime;
        if (t >= 1) {
            f.age = -1;
            label->GetGameObject().SetActive(false);
            continue;
        }
        // Pops big, rises, fades over its last third.
        const float pop = t < 0.15f ? 0.6f + 0.4f * (t / 0.15f) * 1.3f : 1.0f + 0.2f * (1 - t);
        // Measured from the spot where the number began, not from its last position, so the rise
        // does not depend on the frame rate: halfway through it is 1.1 units up.
        label->GetTransform().SetPosition(f.from + engine::Vector3(0, 2.2f * t, 0));
        label->GetTransform().SetLocalScale(engine::Vector3(pop));
        // At t 0.83 the alpha is 0.17 / 0.34, or 0.5. The outline follows in proportion, at 0.425,
        // so both vanish together.
        label->color.a = t < 0.66f ? 1.0f : (1 - t) / 0.34f;
        label->outline.a = 0.85f * label->color.a;
    }
}

void RunHud::Squash() {
    ChibiManager* crowd = ChibiManager::Instance();
    GameManager* gm = GameManager::Instance();
    if (!gm->State) return;
    engine::Transform& t = crowd->GetTransform();
    // The old punch is stopped and the scale put back to 1 first, so two punches never drive the
    // crowd at once and the new one does not start from a half-squashed shape.
    squash_.Kill();
    t.SetLocalScale(engine::Vector3(1));
    squash_ = engine::tween::PunchScale(t, {0.18f, -0.16f, 0.18f}, 0.4f, 4, 0.6f).SetTarget(this);
}

void RunHud::CoinsChanged() {
    GameManager* gm = GameManager::Instance();
    UIManager* ui = UIManager::Instance();
    engine::Text* label = ui->coin.Get();
    if (!label) return;
    // The banked coins and this run's pickups, counted as they come.
    label->text = std::to_string(gm->Coin + gm->TempCoin);
    // The box around the number pulses, not the number itself. Without a parent the count is still
    // updated, only the pulse is skipped.
    engine::Transform* box = label->GetTransform().Parent();
    if (!box) return;
    coinPulse_.Kill();
    box->SetLocalScale(engine::Vector3(1));
    coinPulse_ = engine::tween::PunchScale(*box, {0.12f, 0.12f, 0}, 0.25f, 3, 0.5f).SetTarget(this);
}

}  // namespace game
