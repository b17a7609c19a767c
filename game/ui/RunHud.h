#pragma once
// The run's own overlay and effects: a progress bar from the start through
// the finish line to the ramp, the units the ramp still needs to clear the
// stage, why a finish failed, the drag hint of a player's first run, the
// floating numbers over taken gates, the crowd's squash and the coin
// counter's pulse. Its canvas sits above the game's panels; it owns no game
// state beyond what it counts for display.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderers.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/feedback/Feedback.h"

namespace game {

class RunHud : public engine::Component, public feedback::Hud {
public:
    STAMPEDE_COMPONENT(RunHud)

    engine::Ref<engine::GameObject> progressBar;
    engine::Ref<engine::Image> progressFill;
    engine::Ref<engine::RectTransform> finishMark;
    engine::Ref<engine::RectTransform> crowdMark;
    engine::Ref<engine::Text> rampText;
    engine::Ref<engine::GameObject> failPanel;
    engine::Ref<engine::Text> failText;
    engine::Ref<engine::Text> failDetail;
    engine::Ref<engine::GameObject> dragHint;
    engine::Ref<engine::RectTransform> dragHand;

    // The scene's instance, or null (no game scene, or between loads).
    static RunHud* Current();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Fields(engine::FieldVisitor& visitor) override;

    // Event answers (registered with game/feedback while the overlay lives).
    void FloatNumber(std::string_view text, engine::Vector3 at, engine::Color color) override;
    void Squash() override;
    void CoinsChanged() override;
    void UnitAtRamp() override;

    // What the overlay reads, for tests.
    float Progress() const { return progress_; }
    float FinishAt() const { return finishAt_; }
    int ArrivedAtRamp() const { return arrived_; }
    int RampNeeds() const;
    bool DragHintShown() const;
    std::string FailReason() const;

    // Units at the ramp that clear the stage: the second grade's price and the third's.
    static int ClearTarget();
    static constexpr const char* kRampLabelName = "RampTargetLabel";
    static constexpr int kRampLine = 64;  // the longest ramp line, its end included

private:
    struct Floater {
        engine::Ref<engine::TextMesh> text;
        engine::Vector3 from{0, 0, 0};
        float age = -1;
    };
    void UpdateProgress();
    void UpdateRampTarget();
    void UpdateFailPanel();
    void UpdateDragHint();
    void UpdateFloaters();
    bool FindTrack();

    // What the ramp texts last said, and where.
    struct RampShown {
        bool showing = false;
        bool noneArrived = false;
        int needs = 0;
        int count = 0;
        engine::ObjectId text, label;
        bool operator==(const RampShown&) const = default;
    };
    std::optional<RampShown> rampShown_;
    std::vector<Floater> floaters_;
    size_t nextFloater_ = 0;
    engine::Ref<engine::Transform> start_, finish_, ramp_;
    engine::Ref<engine::TextMesh> rampLabel_;
    engine::Tween squash_, coinPulse_;
    float progress_ = 0, finishAt_ = 0.75f;
    int arrived_ = 0;
    bool dragDone_ = false;
    bool pressSeen_ = false;
    bool labelSearched_ = false;
    bool trackSearched_ = false;  // this run looked for the track already
    bool wasRunning_ = false;
    float pressX_ = 0;
    float handClock_ = 0;
};

}  // namespace game
