/*
 * Builds the road's surroundings once, in Start, from simple meshes placed in local coordinates.
 * Here roadWidth is the distance from the centre line to the road's edge, and z runs along the
 * track. Only Trees draws random numbers, and the seed comes from the stage, so a stage with the
 * same settings gets the same trees. The finish arch and the finale take their z from the track's
 * finish line and ramp, and are left out when those are absent.
 */
#include "game/scenery/RoadScenery.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "game/session/GameManager.h"
#include "game/track/RoadWidth.h"
#include "game/track/TrackManager.h"
#include "game/ui/RunHud.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(game::RoadScenery)

namespace {
// Reads 0xRRGGBB with full alpha: 0x78C25A becomes about (0.47, 0.76, 0.35, 1).
engine::Color Hex(unsigned v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1};
}
}  // namespace

void RoadScenery::Fields(engine::FieldVisitor& v) {
    v.Field("startZ", startZ);
    v.Field("endZ", endZ);
    v.Field("treeSpacing", treeSpacing);
    v.Field("dashSpacing", dashSpacing);
}

// A xorshift step, then a value from 0 up to but not including 1. Dropping the low 8 bits leaves
// 24, which a float holds exactly, so rounding cannot produce 1. Each call moves the state on:
// adding or removing a draw changes every tree after it.
float RoadScenery::Next() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ >> 8) * (1.0f / 16777216.0f);
}

// Without a parent in under, the piece goes below this object. The renderer is returned so that a
// caller can adjust the piece further, as the ramp stripes do for their tilt.
engine::MeshRenderer* RoadScenery::Piece(const char* name, const char* mesh, engine::Vector3 at,
                                         engine::Vector3 scale, engine::Color color, bool unlit,
                                         engine::Transform* under) {
    engine::GameObject* go = engine::GameObject::Create(name, under ? under : &GetTransform());
    go->GetTransform().SetLocalPosition(at);
    go->GetTransform().SetLocalScale(scale);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = mesh;
    r->color = color;
    r->unlit = unlit;
    ++pieces_;
    return r;
}

void RoadScenery::Start() {
    const int stage = GameManager::Instance()->Stage;
    seed_ = 0x2545F491u ^ (static_cast<uint32_t>(stage) * 2654435761u);
    // Xorshift never leaves zero, so a zero seed would make every draw 0.
    if (seed_ == 0) seed_ = 1;
    Ground();
    Edges();
    Dashes();
    Trees();
    TrackManager* track = GetComponent<TrackManager>();
    if (track && track->finishLine) FinishLine(*track->finishLine);
    engine::Transform* ramp = nullptr;
    for (engine::Transform* child : GetTransform().Children())
        if (child->GetGameObject().CompareTag("SuperJump")) ramp = child;
    if (ramp)
        Finale(*ramp);
    else
        engine::Log::Error(
            "RoadScenery: no ramp (tag SuperJump) under the track; the finale stays bare");
}

// The slabs run from startZ - 50 to endZ + 350, so the ground goes on past both ends of the road.
// Their tops are layered to avoid flicker where they overlap: grass -0.15, bank -0.10, river
// -0.06, verge -0.03.
void RoadScenery::Ground() {
    const float length = endZ - startZ + 400;
    const float mid = (startZ + endZ) * 0.5f + 150;
    // Grass to both sides, a little below the road so it never shows through it.
    for (float side : {-1.0f, 1.0f})
        Piece("Grass", "cube", {side * (roadWidth + 60.4f), -0.4f, mid}, {120, 0.5f, length},
              Hex(0x78C25A));
    // A river on the left, a sandy bank on the right.
    Piece("River", "cube", {-(roadWidth + 19), -0.31f, mid}, {9, 0.5f, length}, Hex(0x3D9BE0));
    // Centred on the river's own line but 2 wider and slightly lower, so a strip 1 wide shows
    // along each shore.
    Piece("RiverBank", "cube", {-(roadWidth + 19), -0.35f, mid}, {11, 0.5f, length}, Hex(0xE8D49A));
    Piece("Verge", "cube", {0, -0.13f, mid}, {roadWidth * 2 + 2.4f, 0.2f, length}, Hex(0x9C8E7A));
}

// The curb's inner side lies exactly on the road's edge. The red blocks are 2 long at a step of 4,
// giving equal red and white, and slightly larger than the curb so that their faces do not
// coincide with it.
void RoadScenery::Edges() {
    const float length = endZ - startZ;
    const float mid = (startZ + endZ) * 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        const float x = side * (roadWidth + 0.25f);
        Piece("Curb", "cube", {x, 0.12f, mid}, {0.5f, 0.24f, length}, Hex(0xF4F4F4));
        // Red blocks on the white curb: they stream past, so the speed shows at the edges too.
        for (float z = startZ + 1; z < endZ; z += 4)
            Piece("CurbBlock", "cube", {x, 0.13f, z}, {0.52f, 0.25f, 2}, Hex(0xE2413B));
    }
}

// Lines at a third of roadWidth either side of the centre cut the road into three equal lanes.
// dashSpacing is the loop's step and has to be positive, as treeSpacing does in Trees.
void RoadScenery::Dashes() {
    // Lane dashes between three lanes; they come at the crowd at the road's speed.
    for (float x : {-roadWidth / 3, roadWidth / 3})
        for (float z = startZ + 3; z < endZ; z += dashSpacing)
            Piece("LaneDash", "cube", {x, 0.005f, z}, {0.14f, 0.01f, 2.4f}, Hex(0xE9E6DA));
}

// Trees stand 2.5 to 6.5 beyond the road's edge. About half of those on the left move 22 farther,
// to 24.5 to 28.5, which clears the river bank ending at 24.5; the rest stay on the near shore,
// which begins at 13.5.
void RoadScenery::Trees() {
    const engine::Color crowns[] = {Hex(0x3E9A45), Hex(0x58B04A), Hex(0x2F8040)};
    for (float z = startZ - 10; z < endZ + 120; z += treeSpacing) {
        for (float side : {-1.0f, 1.0f}) {
            // The river keeps the left side's trees a little farther out.
            float x =
                side * (roadWidth + 2.5f + 4 * Next()) + (side < 0 && Next() < 0.5f ? -22 : 0);
            // Shifts the tree by up to half a step either way, which breaks up the even rows
            // without letting neighbours swap order.
            float zz = z + treeSpacing * (Next() - 0.5f);
            float h = 2.2f + 1.6f * Next();
            Piece("Trunk", "cylinder", {x, h * 0.25f, zz}, {0.35f, h * 0.5f, 0.35f}, Hex(0x8A5A34));
            const engine::Color crown = crowns[static_cast<int>(Next() * 3) % 3];
            if (Next() < 0.5f)
                Piece("Crown", "cone", {x, h * 0.5f + h * 0.45f, zz}, {1.8f, h * 0.9f, 1.8f},
                      crown);
            else
                Piece("Crown", "sphere", {x, h * 0.75f, zz}, {1.9f, 1.7f, 1.9f}, crown);
            if (Next() < 0.35f) {
                float rx = side * (roadWidth + 1.3f + 1.2f * Next());
                float s = 0.4f + 0.5f * Next();
                Piece("Rock", "sphere", {rx, s * 0.3f, zz + 2}, {s * 1.3f, s * 0.8f, s},
                      Hex(0x9AA0A6));
            }
        }
    }
}

// The finish line's local z is used directly as a z under this object, so both must share the same
// parent space. Of the 16 squares in a row every second one is laid, shifted by one in the other
// row; the gaps show the stripe below.
void RoadScenery::FinishLine(engine::Transform& finish) {
    // A checkered band over the finish stripe, and an arch over the road.
    const float z = finish.LocalPosition().z;
    const int squares = 16;
    const float w = roadWidth * 2 / squares;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < squares; ++i) {
            if ((i + row) % 2) continue;
            Piece("Checker", "cube", {-roadWidth + w * (i + 0.5f), 0.03f, z - 0.3f + row * 0.6f},
                  {w, 0.02f, 0.6f}, Hex(0x1E1E24), true);
        }
    for (float side : {-1.0f, 1.0f})
        Piece("FinishPost", "cylinder", {side * (roadWidth + 0.6f), 2.6f, z}, {0.4f, 2.6f, 0.4f},
              Hex(0xF4F4F4));
    Piece("FinishBanner", "cube", {0, 5.4f, z}, {roadWidth * 2 + 1.6f, 0.9f, 0.2f}, Hex(0x1E1E24),
          true);
    // The step of 0.88 is fixed, so ten squares always cover 8.8 and are centred on the banner
    // only at a roadWidth of 4. They stick out of its face towards lower z.
    for (int i = 0; i < 10; ++i)
        Piece("FinishBannerSquare", "cube",
              {-roadWidth - 0.4f + (i + 0.5f) * 0.88f, 5.4f, z - 0.12f}, {0.44f, 0.44f, 0.05f},
              Hex(0xF4F4F4), true);
}

// Only the ramp's z is used; everything is centred on x = 0 with fixed heights.
void RoadScenery::Finale(engine::Transform& ramp) {
    const engine::Vector3 at = ramp.LocalPosition();
    // Stripes up the slope (the ramp mesh rises over 4 m from its front edge).
    for (int i = 0; i < 4; ++i) {
        // Stripe centres lie at 1/8, 3/8, 5/8 and 7/8 of the slope: the first is 0.5 in and 0.21
        // up, the last 3.5 in and 1.33 up. A rise of 1.5 over 4 is about 20.5 degrees, hence the
        // tilt below.
        float t = (i + 0.5f) / 4.0f;
        engine::MeshRenderer* s =
            Piece("RampStripe", "cube", {0, 0.02f + 1.5f * t, at.z + 4 * t},
                  {roadWidth * 2, 0.05f, 0.45f}, i % 2 ? Hex(0xFFFFFF) : Hex(0xFFD23F), true);
        s->GetTransform().SetLocalEulerAngles({-20.5f, 0, 0});
    }
    // A carpet of coloured tiles leading up to it.
    const engine::Color tiles[] = {Hex(0xFF5A5F), Hex(0xFFD23F), Hex(0x3DB7E4), Hex(0x7ED957)};
    for (int i = 0; i < 10; ++i)
        Piece("RampTile", "cube", {0, 0.01f, at.z - 2 - i * 1.6f},
              {roadWidth * 2 - 0.6f, 0.02f, 0.7f}, tiles[i % 4], true);
    // Two striped towers with flags, and the banner between them with the target.
    for (float side : {-1.0f, 1.0f}) {
        const float x = side * (roadWidth + 1.1f);
        for (int k = 0; k < 5; ++k)
            Piece("TowerBand", "cylinder", {x, 0.8f + k * 1.6f, at.z + 2}, {1.1f, 1.6f, 1.1f},
                  k % 2 ? Hex(0xFFFFFF) : Hex(0xE2413B));
        Piece("TowerTop", "cone", {x, 8.8f, at.z + 2}, {1.5f, 1.6f, 1.5f}, Hex(0xFFD23F));
        Piece("FlagPole", "cylinder", {x, 9.9f, at.z + 2}, {0.08f, 1.2f, 0.08f}, Hex(0xF4F4F4));
        Piece("Flag", "cube", {x + side * 0.6f, 10.2f, at.z + 2}, {1.1f, 0.6f, 0.06f},
              Hex(0x3DB7E4), true);
    }
    engine::MeshRenderer* banner = Piece("RampBanner", "cube", {0, 7.2f, at.z + 2},
                                         {roadWidth * 2 + 1.4f, 2.0f, 0.3f}, Hex(0x1B2A6B), true);
    // Larger than the banner by 0.2 on every side and set back behind its front face, so from the
    // road it shows as a yellow frame.
    Piece("RampBannerEdge", "cube", {0, 7.2f, at.z + 2.1f}, {roadWidth * 2 + 1.8f, 2.4f, 0.2f},
          Hex(0xFFD23F), true);
    engine::GameObject* label = engine::GameObject::Create(RunHud::kRampLabelName, &GetTransform());
    // The banner's front face is at 1.85, so 1.7 keeps the text just ahead of it.
    label->GetTransform().SetLocalPosition({0, 7.2f, at.z + 1.7f});
    auto* text = label->AddComponent<engine::TextMesh>();
    // The target is read once, while the scenery is built; nothing here refreshes it later.
    text->text = "NEED " + std::to_string(RunHud::ClearTarget());
    text->fontSize = 1.5f;
    text->color = Hex(0xFFFFFF);
    (void)banner;
}

}  // namespace game
