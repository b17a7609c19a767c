#pragma once
// The place around the road, made once on the track's first frame: grass to
// the horizon, a river, curbs along both edges, lane dashes that stream past
// at the road's speed, trees and rocks, a checkered finish line and a ramp
// dressed as the finale (towers, a banner with the units it still needs).
// Everything is a child of the track, so it slides with the road. Its own
// random stream, seeded by the stage, never moves the game's draws.
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderers.h"

namespace game {

class RoadScenery : public engine::Component {
public:
    STAMPEDE_COMPONENT(RoadScenery)

    float startZ = -12;
    float endZ = 320;
    float treeSpacing = 7;
    float dashSpacing = 6;

    void Start() override;
    void Fields(engine::FieldVisitor& visitor) override;

    // Pieces made, for tests.
    int Pieces() const { return pieces_; }

private:
    engine::MeshRenderer* Piece(const char* name, const char* mesh, engine::Vector3 at,
                                engine::Vector3 scale, engine::Color color, bool unlit = false,
                                engine::Transform* under = nullptr);
    void Ground();
    void Edges();
    void Dashes();
    void Trees();
    void FinishLine(engine::Transform& finish);
    void Finale(engine::Transform& ramp);
    float Next();  // 0..1

    uint32_t seed_ = 1;
    int pieces_ = 0;
};

}  // namespace game
