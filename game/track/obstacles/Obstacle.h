#pragma once
// Base of the hazards the track builder scatters on the road. Each kind starts
// one endless motion on its first frame and never reacts to anything: units
// die by their own reaction to the tag "Obstacle" of the part they touch.
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"

namespace game {

class Obstacle : public engine::Component {
public:
    float Width = 0;  // a size held for the scene; no motion reads it
    float Speed = 0;  // time scale of the motion in seconds: larger is slower

    virtual void ExecuteMovement() = 0;

    void Fields(engine::FieldVisitor& visitor) override;

    // The motions, each started once on the obstacle given.
    class MovementPattern {
    public:
        // One sideways shift of up to 0.6 x roadWidth; nothing moves after.
        static void Static(Obstacle& obstacle);
        // Falls to height 1 while turning upright, rises back tilting to +30 about z.
        static void Stomping_LeftSide(Obstacle& obstacle);
        // The same, tilting to -30.
        static void Stomping_RightSide(Obstacle& obstacle);
        // Sweeps between its placed x and the right road edge; the blade spins.
        static void MoveHorizontal(Obstacle& obstacle);
        // Circles its placed position at radius roadWidth; the blade spins.
        static void MoveAround(Obstacle& obstacle);

        static constexpr float kStaticShift = 0.6f;  // of roadWidth
        static constexpr float kStompHeight = 1.0f;
        static constexpr float kStompFall = 0.4f;  // seconds
        static constexpr float kStompRest = 0.5f;
        static constexpr float kStompRise = 0.8f;
        static constexpr float kStompWait = 1.0f;
        static constexpr float kStompTilt = 30.0f;   // degrees about z
        static constexpr float kSweepFactor = 1.2f;  // one sweep takes Speed x this
        static constexpr float kSpinFactor = 0.5f;   // one blade turn takes Speed x this
        static constexpr float kLapFactor = 2.0f;    // one lap takes Speed x this
        static constexpr int kLapPoints = 36;

    private:
        static void Stomp(Obstacle& obstacle, float tilt);
        static void SpinFirstChild(Obstacle& obstacle);
    };

protected:
    Obstacle() = default;
};

}  // namespace game
