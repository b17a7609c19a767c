/*
 * Answers run events with coloured particle bursts from one shared pool and, while an overlay is
 * registered, with calls on it. The overlay is a plain global pointer that is not owned, so SetHud
 * must receive null before the overlay is destroyed. Bursts tied to the road are given its drift,
 * while those at the crowd or the card are not.
 */
#include "game/feedback/Feedback.h"

#include <string>

#include "engine/render/ParticleBursts.h"
#include "game/session/GameManager.h"

namespace game::feedback {

namespace {

engine::ParticleBursts& Pool() {
    return engine::ParticleBursts::Default();
}

Hud* g_hud = nullptr;

// Things on the road slide with it; the crowd stays put.
engine::Vector3 RoadDrift() {
    if (!g_hud) return {0, 0, 0};  // no game scene: nothing slides
    GameManager* gm = GameManager::Instance();
    // The road slides towards negative z: Speed 8 gives (0, 0, -8), and a stopped run gives zero.
    return gm && gm->State ? engine::Vector3(0, 0, -gm->Speed) : engine::Vector3(0, 0, 0);
}

constexpr engine::BurstPreset kGateBurst{6.0f, 0.55f, 0.5f, 9.0f, 0.2f, 0.8f};
constexpr engine::BurstPreset kPop{2.5f, 0.7f, 0.5f, 7.0f, 0.14f, 0.45f};
constexpr engine::BurstPreset kCoinBurst{3.0f, 0.8f, 0.4f, 6.0f, 0.14f, 0.5f};
constexpr engine::BurstPreset kWallBurst{5.0f, 0.5f, 0.6f, 10.0f, 0.28f, 0.9f};
constexpr engine::BurstPreset kGradeBurst{5.0f, 0.3f, 0.5f, 2.0f, 0.22f, 0.9f};
constexpr engine::BurstPreset kConfetti{8.0f, 0.8f, 0.7f, 6.0f, 0.24f, 1.6f};

}  // namespace

void SetHud(Hud* hud) {
    g_hud = hud;
}

void GateTaken(bool multiply, std::string_view caption, int before, int after,
               engine::Vector3 crowdAt) {
    // Leaves before the bursts too, so the overlay calls below need no check.
    if (!g_hud) return;
    const engine::Vector3 at = crowdAt + engine::Vector3(0, 1.2f, 0.5f);
    const engine::Color tint =
        multiply ? engine::Color{1.0f, 0.64f, 0.12f, 1} : engine::Color{0.25f, 0.6f, 1.0f, 1};
    Pool().Burst(kGateBurst, at, tint, 36);
    Pool().Burst(kGateBurst, at, engine::Color::White(), 14);
    // The caption starts 2.8 above the crowd: 1.2 from `at` plus 1.6 here.
    g_hud->FloatNumber(caption, at + engine::Vector3(0, 1.6f, 0), tint);
    // Only a gain squashes the crowd; 10 to 10 or 10 to 5 does not.
    if (after > before) g_hud->Squash();
}

void UnitLost(engine::Vector3 at) {
    Pool().Burst(kPop, at + engine::Vector3(0, 0.4f, 0), {1.0f, 0.45f, 0.5f, 1}, 7,
                 RoadDrift() * 0.5f);
}

void CoinPicked(engine::Vector3 at) {
    Pool().Burst(kCoinBurst, at, {1.0f, 0.85f, 0.25f, 1}, 8, RoadDrift());
    if (g_hud) g_hud->CoinsChanged();
}

void WallFell(engine::Vector3 at, engine::Color color) {
    // The wall's own alpha is dropped, so a translucent wall still throws opaque sparks.
    color.a = 1;
    Pool().Burst(kWallBurst, at, color, 18, RoadDrift());
    Pool().Burst(kWallBurst, at, {1, 1, 1, 1}, 6, RoadDrift());
}

void UnitReachedRamp() {
    if (g_hud) g_hud->UnitAtRamp();
}

void GradeUp(engine::Vector3 at) {
    Pool().Burst(kGradeBurst, at, {1.0f, 0.9f, 0.35f, 1}, 40);
    Pool().Burst(kGradeBurst, at, {0.55f, 0.9f, 1.0f, 1}, 20);
}

void StageClear(engine::Vector3 at) {
    const engine::Color colors[] = {
        {1, 0.35f, 0.4f, 1}, {1, 0.85f, 0.2f, 1}, {0.3f, 0.8f, 1, 1}, {0.5f, 1, 0.45f, 1}};
    for (const engine::Color& c : colors) Pool().Burst(kConfetti, at, c, 30);
}

}  // namespace game::feedback
