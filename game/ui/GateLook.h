#pragma once
// How a gate pair reads at a glance: opaque panels, blue for adding and
// orange for multiplying (a pair colour-blind players also tell apart, with
// the sign in the caption), the better gate for the crowd's count framed and
// the poorer one dimmed. On a player's first runs (until the first drag) the
// pair can be laid out so that a crowd left in the middle takes the adding
// gate instead of running along the post between the two.
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderers.h"

namespace game {

class Gate;

class GateLook : public engine::Component {
public:
    STAMPEDE_COMPONENT(GateLook)

    engine::Ref<Gate> left, right;
    engine::Ref<engine::MeshRenderer> leftPanel, rightPanel;
    engine::Ref<engine::MeshRenderer> leftFrame, rightFrame;
    engine::Ref<engine::Transform> divider;
    bool guideLayout = false;  // set by the track for the first pair of a first run

    void Update() override;
    void Fields(engine::FieldVisitor& visitor) override;

    // What a gate makes of `count` units.
    static long long Result(const Gate& gate, int count);
    // Panel and caption colours, for the state of the gate: 1 better, 0 even, -1 poorer.
    static engine::Color PanelColor(bool multiply, int standing);
    static engine::Color TextColor(bool multiply);

    // The post between the gates sits this far from the road's centre line,
    // on the multiplying gate's side, when the pair guides a first run.
    static constexpr float kGuideDividerX = 1.5f;

private:
    void LayOutForGuide();
    bool laidOut_ = false;
};

}  // namespace game
