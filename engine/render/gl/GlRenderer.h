#pragma once
// The OpenGL ES 3.0 renderer: one code path for desktop, WebGL2 and phones.
// Submits a DrawList with one instanced draw per batch. Needs a current
// GL context (made by the platform backend) for its whole life.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/DrawList.h"

namespace engine {

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // False (with a logged reason) when shaders or buffers cannot be made.
    bool Init();
    // Init in two halves, for a start-up that must not wait on the driver:
    // StartInit hands the shaders over, FinishInit (later) checks them and
    // makes the buffers.
    void StartInit();
    bool FinishInit();
    // With KHR_parallel_shader_compile on: whether the driver has finished
    // the shaders StartInit handed over (asking does not wait).
    bool InitDone() const;
    // Checks the next shader StartInit handed over; false when none is left.
    // Where the driver cannot compile in the background, each check waits on
    // that shader alone, so a caller can spread them over several tasks.
    bool FinishNextProgram();

    struct PendingProgram {
        uint32_t program = 0, vs = 0, fs = 0;
    };
    // Draws into the current framebuffer's viewport (x, y, w, h in pixels).
    void Draw(const DrawList& list, int viewportX, int viewportY, int viewportW, int viewportH);
    int LastDrawCalls() const { return drawCalls_; }

    // Reads the viewport back and writes a PNG; false when it cannot.
    bool SaveScreenshot(const std::string& path, int x, int y, int w, int h);
    // Draws the list into an off-screen w x h framebuffer and writes it as a PNG.
    bool SaveOffscreen(const DrawList& list, int w, int h, const std::string& path);

private:
    struct GpuMesh {
        uint32_t vao = 0, vbo = 0, ibo = 0, instanceVbo = 0;
        int indexCount = 0;
        uint32_t version = 0;
        size_t instanceCapacity = 0;
    };
    uint32_t Texture(uint32_t id);
    GpuMesh& Mesh(uint32_t id);
    void DrawSky(const DrawList& list);
    void DrawMeshes(const DrawList& list, const std::vector<MeshBatch>& batches, bool blend);
    void DrawBillboards(const DrawList& list);
    void DrawOverlay(const DrawList& list, int w, int h);

    uint32_t litProgram_ = 0, billboardProgram_ = 0, skyProgram_ = 0, overlayProgram_ = 0;
    uint32_t quadVao_ = 0, quadVbo_ = 0, billboardInstanceVbo_ = 0;
    size_t billboardCapacity_ = 0;
    uint32_t overlayVao_ = 0, overlayVbo_ = 0;
    size_t overlayCapacity_ = 0;
    uint32_t skyVao_ = 0;
    std::vector<PendingProgram> pending_;
    std::vector<uint32_t> finished_;  // FinishNextProgram's results, in pending_'s order
    std::unordered_map<uint32_t, GpuMesh> meshes_;
    std::unordered_map<uint32_t, uint32_t> textures_;
    std::vector<float> scratch_;
    int drawCalls_ = 0;
};

}  // namespace engine
