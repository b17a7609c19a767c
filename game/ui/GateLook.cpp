/*
 * Shows which gate of a pair pays more for the crowd's present count. The first update settles the
 * layout; each update then compares both results, gives the gates opposite standings (1, 0 or -1)
 * and paints panel, frame and caption from them. Nothing is painted unless both gates are set.
 */
#include "game/ui/GateLook.h"

#include "engine/core/Runtime.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "game/crowd/ChibiManager.h"
#include "game/track/Gate.h"
#include "game/track/RoadWidth.h"
#include "game/track/TrackManager.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::GateLook)

namespace {

// Splits 0xRRGGBB into opaque channels: 0xFFA21F gives 255, 162 and 31, each divided by 255.
engine::Color Hex(unsigned v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1};
}

// Standing is 1 for the better gate, -1 for the poorer and 0 for a tie. A tie leaves both panels
// bright and hides both frames.
void Paint(Gate* gate, engine::MeshRenderer* panel, engine::MeshRenderer* frame, int standing) {
    if (!gate) return;
    if (panel) {
        panel->color = GateLook::PanelColor(gate->multiply, standing);
        panel->unlit = true;
    }
    if (frame) frame->GetGameObject().SetActive(standing > 0);
    if (engine::TextMesh* caption = gate->gateText.Get()) {
        caption->color = GateLook::TextColor(gate->multiply);
        // A dark caption gets a light rim and a light one a dark rim.
        caption->outline =
            gate->multiply ? engine::Color{1, 1, 1, 0.55f} : engine::Color{0, 0, 0, 0.8f};
    }
}

}  // namespace

void GateLook::Fields(engine::FieldVisitor& v) {
    v.Field("left", left);
    v.Field("right", right);
    v.Field("leftPanel", leftPanel);
    v.Field("rightPanel", rightPanel);
    v.Field("leftFrame", leftFrame);
    v.Field("rightFrame", rightFrame);
    v.Field("divider", divider);
    v.Field("guideLayout", guideLayout);
}

// The count is widened before the arithmetic, so a large crowd cannot overflow an int. The better
// gate depends on the count: x3 against +15 gives 30 to 25 for 10 units, but 15 to 20 for 5.
long long GateLook::Result(const Gate& gate, int count) {
    return gate.multiply ? static_cast<long long>(count) * gate.randomNumber
                         : static_cast<long long>(count) + gate.randomNumber;
}

engine::Color GateLook::PanelColor(bool multiply, int standing) {
    // Bright when it pays more, greyed when it pays less; the captions keep
    // at least 4.5 : 1 against each of these.
    if (multiply) return standing < 0 ? Hex(0xB88E5C) : Hex(0xFFA21F);
    return standing < 0 ? Hex(0x3F5C84) : Hex(0x1565D8);
}

engine::Color GateLook::TextColor(bool multiply) {
    return multiply ? Hex(0x1A1208) : Hex(0xFFFFFF);
}

void GateLook::Update() {
    if (!laidOut_) {
        // After the pair's own first frame, which chose the multiplying gate.
        laidOut_ = true;
        auto* track = engine::Runtime::Current().FindObjectOfType<TrackManager>();
        // Either the stored flag or the track naming this object turns the guide layout on. This
        // is asked once, so later changes to either have no effect.
        if (track && track->guidedPair.Get() == &GetGameObject()) guideLayout = true;
        if (guideLayout) LayOutForGuide();
    }
    Gate* a = left.Get();
    Gate* b = right.Get();
    if (!a || !b) return;
    ChibiManager* crowd = ChibiManager::Instance();
    const int count = crowd ? crowd->ChibiCount.Value() : 0;
    const long long ra = Result(*a, count), rb = Result(*b, count);
    const int sa = ra > rb ? 1 : (ra < rb ? -1 : 0);
    Paint(a, leftPanel.Get(), leftFrame.Get(), sa);
    Paint(b, rightPanel.Get(), rightFrame.Get(), -sa);
    // The better gate breathes a little, so it catches the eye.
    const float pulse = 1.0f + 0.04f * std::sin(static_cast<float>(engine::Time::Now()) * 6.0f);
    // The pulse runs between 0.96 and 1.04 about once a second. The other caption is set back to 1
    // each frame, or a gate that loses its lead would keep the scale of its last pulse.
    for (auto [gate, standing] : {std::pair{a, sa}, std::pair{b, -sa}}) {
        engine::TextMesh* caption = gate->gateText.Get();
        if (caption)
            caption->GetTransform().SetLocalScale(engine::Vector3(standing > 0 ? pulse : 1.0f));
    }
}

void GateLook::LayOutForGuide() {
    Gate* a = left.Get();
    Gate* b = right.Get();
    // Two gates of the same kind have no multiplying side to move the post to, so they keep their
    // placed layout.
    if (!a || !b || a->multiply == b->multiply) return;
    // The post moves to the multiplying side: the adding gate covers the centre line.
    const float post = a->multiply ? -kGuideDividerX : kGuideDividerX;
    const float gap = 0.1f;
    // Centres a gate between x0 and x1 and gives collider and panel that same width, so what is
    // seen matches what is hit. With a roadWidth of 5 and the post at -1.5, the left gate spans -5
    // to -1.6 (width 3.4) and the right one -1.4 to 5 (width 6.4).
    auto fit = [&](Gate* gate, engine::MeshRenderer* panel, engine::MeshRenderer* frame, float x0,
                   float x1) {
        engine::Transform& t = gate->GetTransform();
        engine::Vector3 p = t.LocalPosition();
        t.SetLocalPosition({(x0 + x1) * 0.5f, p.y, p.z});
        const float width = x1 - x0;
        if (auto* box = gate->GetGameObject().GetComponent<engine::BoxCollider>())
            box->size.x = width;
        for (engine::MeshRenderer* r : {panel, frame}) {
            if (!r) continue;
            engine::Transform& rt = r->GetTransform();
            engine::Vector3 s = rt.LocalScale();
            // The frame is 0.3 wider than the panel, so it shows as a rim around it.
            rt.SetLocalScale({width + (r == frame ? 0.3f : 0.0f), s.y, s.z});
        }
    };
    fit(a, leftPanel.Get(), leftFrame.Get(), -roadWidth, post - gap);
    fit(b, rightPanel.Get(), rightFrame.Get(), post + gap, roadWidth);
    if (engine::Transform* d = divider.Get()) {
        engine::Vector3 p = d->LocalPosition();
        d->SetLocalPosition({post, p.y, p.z});
    }
}

}  // namespace game
