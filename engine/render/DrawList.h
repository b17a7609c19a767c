#pragma once
// One frame's drawing, batched on the CPU and free of any GL call: what the
// GLES3 renderer submits and what the null renderer counts. Vectors keep their
// capacity from frame to frame, so a warm frame allocates nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct MeshInstance {
    Matrix4 model;
    Color color;
};

struct MeshBatch {
    uint32_t mesh = 0;
    bool unlit = false;  // drawn in its own colour, without light
    std::vector<MeshInstance> instances;
};

// A camera-facing quad: corners are `center` plus offsets in the camera's
// right/up plane, in world units.
struct BillboardInstance {
    Vector3 center;
    Vector2 offsetMin, offsetMax;
    Vector4 uv;  // u0, v0, u1, v1
    Color color;
};

struct BillboardBatch {
    uint32_t texture = 0;
    bool blended = false;  // text and particles blend; sprites cut out
    std::vector<BillboardInstance> items;
};

// A screen-space quad in pixels (origin bottom left), drawn in list order.
struct Quad2D {
    Vector2 min, max;
    Vector4 uv{0, 0, 1, 1};
    Color color;
    uint32_t texture = 0;
};

// One overlay draw call's worth of quads, all drawn from the texture `page`.
struct OverlayRun {
    uint32_t page = 0;
    Vector2 min, max;              // the bounds of its quads
    int32_t head = -1, tail = -1;  // its quads while being gathered, linked through overlayNext
};

struct DrawList {
    int width = 0, height = 0;
    Matrix4 view{1.0f}, projection{1.0f};
    Vector3 cameraPosition{0, 0, 0};
    Vector3 cameraRight{1, 0, 0}, cameraUp{0, 1, 0};
    Color clearColor{0.5f, 0.75f, 1.0f, 1};
    bool hasCamera = false;
    bool hasSky = false;
    Color skyTop, skyHorizon, skyBottom;
    // Distance fog towards `fogColor` between fogStart and fogEnd (off when fogEnd <= fogStart).
    Color fogColor{1, 1, 1, 1};
    float fogStart = 0, fogEnd = 0;
    std::vector<MeshBatch> opaque;
    std::vector<MeshBatch> transparent;
    std::vector<BillboardBatch> billboards;
    // Soft dark dots lying flat on the ground under sprites (offsets in x and z).
    BillboardBatch shadows;
    std::vector<Quad2D> overlay;
    // MergeOverlayRuns' working lists, kept so a warm frame allocates nothing.
    std::vector<OverlayRun> overlayRuns;
    std::vector<int32_t> overlayNext;
    std::vector<Quad2D> overlaySpare;
    // Instance lists of last frame's transparent batches, kept for this frame's.
    std::vector<std::vector<MeshInstance>> spareInstances;

    // Draw calls this list costs: sky, one per non-empty batch, one per run of
    // the overlay drawn from one texture page (OverlayPage).
    int DrawCalls() const;
    // Moves overlay quads earlier so that quads of one page sit together,
    // never past a quad they overlap: every pixel is blended in the same
    // order as before, so the picture is unchanged.
    void MergeOverlayRuns();
    void Clear();
};

// Reserved texture ids; images get ids from TextureIds.
namespace textures {
constexpr uint32_t kWhite = 0;
constexpr uint32_t kFont = 1;
constexpr uint32_t kCircle = 2;
}  // namespace textures

// The texture an overlay quad is drawn from: plain quads (kWhite) take the
// font's solid block when the font has one, so they batch with text.
uint32_t OverlayPage(uint32_t texture);

class TextureIds {
public:
    static uint32_t IdOf(const std::string& imagePath);  // stable per path, from 16 up
    static const std::string& PathOf(uint32_t id);
};

// Fills a DrawList from the live drawables and the registered overlay passes.
class FrameBuilder {
public:
    using OverlayPass = std::function<void(DrawList&)>;

    void Build(int width, int height, DrawList& out);
    // Build in its two halves, for a profiler that times them apart: the
    // scene (clears `out`), then the overlay passes (UI, ads, dialogs).
    void BuildScene(int width, int height, DrawList& out);
    void BuildOverlays(DrawList& out);

    // UI, advertisement and dialog overlays add their screen quads here, in order.
    static int AddOverlayPass(int order, OverlayPass pass);
    static void RemoveOverlayPass(int id);

    // Room in each list's batches of `texture`, and among the shadows, for
    // `count` sprites: what a crowd that may grow to that many announces
    // before it does, so the frame its sprites come in grows no list. For
    // every list from the next frame on; a later call for the texture
    // replaces it (0: no more room is kept for it). The list of live sprite
    // renderers gets room for `count` more at once.
    static void ReserveSprites(uint32_t texture, size_t count);

    // Helpers for overlay passes.
    static void AddText(DrawList& list, std::string_view text, Vector2 position, float pixelHeight,
                        Color color, float alignX = 0.0f, float alignY = 0.0f);

private:
    MeshBatch& OpaqueBatch(DrawList& list, uint32_t mesh, bool unlit);
    BillboardBatch& Billboards(DrawList& list, uint32_t texture, bool blended);
};

}  // namespace engine
