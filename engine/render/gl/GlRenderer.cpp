/*
 * Draws a prepared DrawList with OpenGL ES 3: sky, instanced meshes, camera-facing billboards and
 * a flat overlay, and can save the result as a PNG. Four shader programs are started first and
 * collected later, so start-up need not block while the driver compiles. Textures and meshes are
 * uploaded the first time a batch asks for their id and then kept in maps. The passes share GL
 * state: each drawing method sets what it needs and puts depth writes and blending back, because
 * the next pass and the next clear rely on that.
 */
#include "engine/render/gl/GlRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/render/Font.h"
#include "engine/render/Mesh.h"

#include <stb_image.h>
#include <stb_image_write.h>

namespace engine {

namespace {

// The model matrix fills attribute locations 2 to 5, one per column, which is why the colour sits
// at 6. World position goes on to the fragment shader for the fog distance.
const char* kLitVs = R"(#version 300 es
layout(location=0) in vec3 aPos;
layout(location=1) in vec3 aNormal;
layout(location=2) in mat4 aModel;
layout(location=6) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec4 world = aModel * vec4(aPos, 1.0);
    vNormal = mat3(aModel) * aNormal;
    vColor = aColor;
    vWorld = world.xyz;
    gl_Position = uViewProj * world;
})";

// Brightness is a base of 0.45, up to 0.15 more for facing the sky and up to 0.55 for facing the
// light. A face looking straight down gets 0.45 of its colour. Fog grows linearly with distance
// from the eye: with a range of 10 to 50, a point 30 away is half fog. The 0.001 floor prevents a
// division by zero when start and end are equal.
const char* kLitFs = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uLight;
uniform vec3 uEye;
uniform vec4 uFog;       // colour, then the share of it at the far end (0: no fog)
uniform vec2 uFogRange;  // start, end
uniform float uUnlit;    // 1: the colour as it is (signs, panels)
out vec4 oColor;
void main() {
    vec3 n = normalize(vNormal);
    float d = max(dot(n, uLight), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 c = mix(vColor.rgb * (0.45 + 0.15 * sky + 0.55 * d), vColor.rgb, uUnlit);
    float f = uFog.a * clamp((distance(vWorld, uEye) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    oColor = vec4(mix(c, uFog.rgb, f), vColor.a);
})";

// aOffset holds two opposite corners of the quad relative to its centre, and aCorner, 0 or 1 on
// each axis, picks between them. With offsets (-1, 0, 1, 2), corner (1, 0) lands at (1, 0) along
// uRight and uUp. aUv is picked in the same way. The lift moves the centre, so the quad's world
// size stays the same.
const char* kBillboardVs = R"(#version 300 es
layout(location=0) in vec2 aCorner;
layout(location=1) in vec3 aCenter;
layout(location=2) in vec4 aOffset;
layout(location=3) in vec4 aUv;
layout(location=4) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uEye;
uniform float uLift;  // pulls the quad towards the eye, so a label on a wall is not cut by it
out vec2 vUv;
out vec4 vColor;
out float vDistance;
void main() {
    vec2 off = mix(aOffset.xy, aOffset.zw, aCorner);
    vec3 center = aCenter + normalize(uEye - aCenter) * uLift;
    vec3 world = center + uRight * off.x + uUp * off.y;
    vUv = mix(aUv.xy, aUv.zw, aCorner);
    vColor = aColor;
    vDistance = distance(world, uEye);
    gl_Position = uViewProj * vec4(world, 1.0);
})";

// The dot is solid out to two thirds of its radius and fades to nothing at the rim. The shadow
// falls off as 1 - r * r, so halfway out it still has 0.75 of its alpha. The discard comes before
// the colour is written, so a cut-out fragment leaves no depth either.
const char* kBillboardFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in float vDistance;
uniform sampler2D uTex;
uniform int uMode;  // 0 image, 1 font coverage, 2 round dot, 3 soft round shadow
uniform float uCutout;
uniform vec4 uFog;
uniform vec2 uFogRange;
out vec4 oColor;
void main() {
    vec4 c;
    if (uMode == 1) c = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r);
    else if (uMode == 2) { float r = length(vUv - 0.5) * 2.0; c = vec4(vColor.rgb, vColor.a * clamp((1.0 - r) * 3.0, 0.0, 1.0)); }
    else if (uMode == 3) { float r = length(vUv - 0.5) * 2.0; c = vec4(vColor.rgb, vColor.a * clamp(1.0 - r * r, 0.0, 1.0)); }
    else c = texture(uTex, vUv) * vColor;
    if (c.a < uCutout) discard;
    float f = uFog.a * clamp((vDistance - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    oColor = vec4(mix(c.rgb, uFog.rgb, f), c.a);
})";

// Builds one triangle from the vertex index alone: (-1, -1), (3, -1) and (-1, 3). It covers the
// whole viewport, so no vertex buffer is needed.
const char* kSkyVs = R"(#version 300 es
out float vY;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vY = p.y;
    gl_Position = vec4(p, 0.999, 1.0);
})";

// t runs from 0 at the bottom of the view to 1 at the top, and the horizon colour sits at 0.45.
// The gradient follows the screen and not the camera's pitch.
const char* kSkyFs = R"(#version 300 es
precision mediump float;
in float vY;
uniform vec4 uTop;
uniform vec4 uHorizon;
uniform vec4 uBottom;
out vec4 oColor;
void main() {
    float t = vY * 0.5 + 0.5;
    oColor = t > 0.45 ? mix(uHorizon, uTop, (t - 0.45) / 0.55) : mix(uBottom, uHorizon, t / 0.45);
})";

// Positions are in the units of uScreen with the origin at the lower left and y upwards. On an
// 800x600 screen, (400, 300) maps to the centre, (0, 0).
const char* kOverlayVs = R"(#version 300 es
layout(location=0) in vec2 aPos;
layout(location=1) in vec2 aUv;
layout(location=2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
})";

// The modes are numbered as in the billboard shader, so ModeOf serves both programs. There is no
// cutout and no fog here.
const char* kOverlayFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uMode;
out vec4 oColor;
void main() {
    if (uMode == 1) oColor = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r);
    else if (uMode == 2) { float r = length(vUv - 0.5) * 2.0; oColor = vec4(vColor.rgb, vColor.a * clamp((1.0 - r) * 3.0, 0.0, 1.0)); }
    else oColor = texture(uTex, vUv) * vColor;
})";

// Does not look at the compile status, since asking would wait for the driver. FinishProgram asks
// later, and only when the link has failed.
GLuint Compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

// Asks for a program without waiting on it: a driver may compile and link on
// other threads, and only the status query waits.
GlRenderer::PendingProgram StartProgram(const char* vs, const char* fs) {
    GlRenderer::PendingProgram p;
    p.vs = Compile(GL_VERTEX_SHADER, vs);
    p.fs = Compile(GL_FRAGMENT_SHADER, fs);
    p.program = glCreateProgram();
    glAttachShader(p.program, p.vs);
    glAttachShader(p.program, p.fs);
    glLinkProgram(p.program);
    return p;
}

// Waits for the compile to end if it is still running. The log is cut to fit the 1024-byte buffer.
bool CompiledOk(GLuint s) {
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(std::string("Renderer: shader does not compile: ") + log);
    return false;
}

// The program, or 0 with the compiler's or the linker's message logged.
GLuint FinishProgram(const GlRenderer::PendingProgram& p) {
    GLint ok = 0;
    glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    // Only a failed link asks about the shaders: each query is a round trip.
    bool shadersOk = ok || (CompiledOk(p.vs) && CompiledOk(p.fs));
    // GL keeps a deleted shader alive while it is attached to a program, so a linked program is
    // not harmed by this.
    glDeleteShader(p.vs);
    glDeleteShader(p.fs);
    if (ok) return p.program;
    // A linker message is worth logging only if both shaders compiled; otherwise CompiledOk has
    // already logged the real cause.
    if (shadersOk) {
        char log[1024];
        glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
        Log::Error(std::string("Renderer: shaders do not link: ") + log);
    }
    glDeleteProgram(p.program);
    return 0;
}

// Leaves the new texture bound on the active unit. The format also picks the storage: one channel
// for GL_RED, four for anything else.
GLuint MakeTexture(int w, int h, GLenum format, const void* pixels) {
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are tightly packed. With GL's default alignment of 4, a one-channel row 5 pixels wide
    // would be read as 8 bytes and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum internal = format == GL_RED ? GL_R8 : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
    // The minifying filter below reads mipmaps; without them the texture would be incomplete and
    // could not be sampled properly.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// The program must already be in use, because glUniform writes to the current one. An end at or
// before the start turns fog off through an alpha of 0.
void SetFog(GLuint program, const DrawList& list) {
    bool on = list.fogEnd > list.fogStart;
    glUniform4f(glGetUniformLocation(program, "uFog"), list.fogColor.r, list.fogColor.g,
                list.fogColor.b, on ? 1.0f : 0.0f);
    glUniform2f(glGetUniformLocation(program, "uFogRange"), list.fogStart, list.fogEnd);
}

// Gives the uMode value for a texture id. The shadow mode, 3, has no texture id; DrawBillboards
// sets it directly.
int ModeOf(uint32_t texture) {
    return texture == textures::kFont ? 1 : (texture == textures::kCircle ? 2 : 0);
}

}  // namespace

GlRenderer::GlRenderer() = default;

// The GL context that owns these objects must still be current. Programs that failed to link are 0
// here, which glDeleteProgram ignores.
GlRenderer::~GlRenderer() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteBuffers(1, &m.instanceVbo);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t);
    // This list is non-empty only when start-up began and FinishInit did not get as far as
    // clearing it.
    for (const PendingProgram& p : pending_) {
        glDeleteShader(p.vs);
        glDeleteShader(p.fs);
        glDeleteProgram(p.program);
    }
    glDeleteProgram(litProgram_);
    glDeleteProgram(billboardProgram_);
    glDeleteProgram(skyProgram_);
    glDeleteProgram(overlayProgram_);
}

// The blocking way in. A caller that wants to keep running meanwhile calls StartInit, polls
// InitDone, and then calls FinishInit.
bool GlRenderer::Init() {
    StartInit();
    return FinishInit();
}

void GlRenderer::StartInit() {
    finished_.clear();
    // The order matters: FinishInit takes the programs back by position, 0 to 3.
    pending_ = {StartProgram(kLitVs, kLitFs), StartProgram(kBillboardVs, kBillboardFs),
                StartProgram(kSkyVs, kSkyFs), StartProgram(kOverlayVs, kOverlayFs)};
    glFlush();  // the compiles start now, not at the first query
}

bool GlRenderer::InitDone() const {
    constexpr GLenum kCompletionStatus = 0x91B1;  // GL_COMPLETION_STATUS_KHR
    for (const PendingProgram& p : pending_) {
        // Starts at 1 because a driver without this query raises an error and leaves the value
        // untouched. The program then counts as done, and the wait simply moves to FinishProgram.
        GLint done = 1;
        glGetProgramiv(p.program, kCompletionStatus, &done);
        if (!done) return false;
    }
    return true;
}

// Collects one program per call, so a caller can spread the waiting over several frames. Returns
// false when none are left. A program that failed is still stored, as 0, which keeps the positions
// in step with pending_.
bool GlRenderer::FinishNextProgram() {
    if (finished_.size() >= pending_.size()) return false;
    finished_.push_back(FinishProgram(pending_[finished_.size()]));
    return true;
}

bool GlRenderer::FinishInit() {
    // Fails if StartInit has not run, and also on a second call, since the list is cleared below.
    if (pending_.size() != 4) return false;
    // Picks up whatever FinishNextProgram has not collected yet, waiting where it must.
    while (FinishNextProgram()) {
    }
    litProgram_ = finished_[0];
    billboardProgram_ = finished_[1];
    skyProgram_ = finished_[2];
    overlayProgram_ = finished_[3];
    pending_.clear();
    finished_.clear();
    // One broken program fails the whole start-up, before any buffers are made. Those that did
    // link stay in their members for the destructor to delete.
    if (!litProgram_ || !billboardProgram_ || !skyProgram_ || !overlayProgram_) return false;

    // Two triangles covering the unit square. The billboard shader uses these values as blend
    // factors between the corners of each instance.
    const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &quadVao_);
    glBindVertexArray(quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &billboardInstanceVbo_);
    // glVertexAttribPointer records the buffer bound at that moment, so this bind has to come
    // before attributes 1 to 4 are described.
    glBindBuffer(GL_ARRAY_BUFFER, billboardInstanceVbo_);
    const GLsizei stride = sizeof(float) * 15;  // center 3, offset 4, uv 4, color 4
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    // A divisor of 1 moves the attribute on once per instance instead of once per vertex, so all
    // six corners see the same centre.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(sizeof(float) * 3));
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(sizeof(float) * 7));
    glVertexAttribDivisor(3, 1);
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(sizeof(float) * 11));
    glVertexAttribDivisor(4, 1);

    glGenVertexArrays(1, &overlayVao_);
    glBindVertexArray(overlayVao_);
    glGenBuffers(1, &overlayVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    // Eight floats per vertex: position 2, texture coordinates 2, colour 4. There are no divisors,
    // because overlay quads are written out as full vertices.
    const GLsizei ostride = sizeof(float) * 8;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, ostride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ostride,
                          reinterpret_cast<void*>(sizeof(float) * 2));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ostride,
                          reinterpret_cast<void*>(sizeof(float) * 4));

    // Has no attributes at all, as the sky shader works from the vertex index.
    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(0);
    return true;
}

// Returns the GL texture for an id and creates it on first use. Creation binds to the active unit,
// so callers select unit 0 beforehand. The outcome is stored even when loading failed, so a bad
// image is read and logged once and not every frame.
uint32_t GlRenderer::Texture(uint32_t id) {
    auto it = textures_.find(id);
    if (it != textures_.end()) return it->second;
    GLuint t = 0;
    if (id == textures::kFont) {
        Font& f = Font::Default();
        if (f.Loaded()) t = MakeTexture(f.AtlasWidth(), f.AtlasHeight(), GL_RED, f.Atlas().data());
    } else if (id >= 16) {
        int w, h, n;
        const std::string& path = TextureIds::PathOf(id);
        std::string bytes;
        unsigned char* px = nullptr;
        // stb_image takes the length as an int, hence the upper limit. The final 4 makes it
        // deliver four channels whatever the file holds, to match GL_RGBA.
        if (Resources::ReadFile(path, bytes) == AssetFileStatus::Read && !bytes.empty() &&
            bytes.size() <= static_cast<size_t>(INT_MAX))
            px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                       static_cast<int>(bytes.size()), &w, &h, &n, 4);
        if (px) {
            t = MakeTexture(w, h, GL_RGBA, px);
            stbi_image_free(px);
        } else {
            Log::Error("Renderer: cannot read image " + path);
        }
    }
    // White is neutral in the shaders: multiplied by the tint it leaves the plain colour, and read
    // as font coverage it is full.
    if (!t) {
        const uint8_t white[4] = {255, 255, 255, 255};
        t = MakeTexture(1, 1, GL_RGBA, white);
    }
    textures_[id] = t;
    return t;
}

// Returns the GPU copy of a mesh, building it on first use and again when the library's version
// number changes. Code that edits mesh data must therefore change the version, or the old shape
// keeps being drawn.
GlRenderer::GpuMesh& GlRenderer::Mesh(uint32_t id) {
    GpuMesh& m = meshes_[id];
    const MeshData& data = MeshLibrary::ById(id);
    if (m.vao && m.version == data.version) return m;
    // Buffer names are made once. A rebuild refills the same vertex and index buffers and leaves
    // the instance buffer and its recorded capacity alone.
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glGenBuffers(1, &m.instanceVbo);
    }
    glBindVertexArray(m.vao);
    std::vector<float> v;
    v.reserve(data.positions.size() * 6);
    for (size_t i = 0; i < data.positions.size(); ++i) {
        const Vector3& p = data.positions[i];
        // A vertex without a normal gets one pointing up, so short or empty normal data never
        // reads out of range.
        Vector3 n = i < data.normals.size() ? data.normals[i] : Vector3(0, 1, 0);
        v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
    // The index buffer binding is stored in the vertex array itself, so it must be bound while
    // m.vao is current.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * 4),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<int>(data.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
    const GLsizei stride = sizeof(float) * 20;  // mat4 + colour
    // A mat4 attribute is fed as four vec4 columns. Column 2, for example, goes to location 4 and
    // starts 32 bytes into the instance.
    for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(2 + c);
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(sizeof(float) * 4 * c));
        glVertexAttribDivisor(2 + c, 1);
    }
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(sizeof(float) * 16));
    glVertexAttribDivisor(6, 1);
    m.version = data.version;
    glBindVertexArray(0);
    return m;
}

// Draws one frame into the framebuffer currently bound. The rectangle is in pixels from the lower
// left. drawCalls_ restarts at zero here and is counted up by the passes.
void GlRenderer::Draw(const DrawList& list, int vx, int vy, int vw, int vh) {
    drawCalls_ = 0;
    glViewport(vx, vy, vw, vh);
    glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, 1);
    // glClear obeys the depth mask, so with writes off the old depth values would survive. It does
    // not obey the viewport: without a scissor the whole framebuffer is cleared.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    // Without a camera only the clear and the overlay remain. With one, the order matters: opaque
    // meshes and cut-out sprites fill the depth buffer first, then transparent meshes are tested
    // against it and blended over what is already there.
    if (list.hasCamera) {
        if (list.hasSky) DrawSky(list);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        DrawMeshes(list, list.opaque, false);
        DrawBillboards(list);
        DrawMeshes(list, list.transparent, true);
    }
    // The overlay lies on top of everything, and its quads cover one another purely in list order.
    // It is laid out in the list's own width and height, so a viewport of another size stretches
    // it.
    glDisable(GL_DEPTH_TEST);
    DrawOverlay(list, list.width, list.height);
    glBindVertexArray(0);
}

void GlRenderer::DrawSky(const DrawList& list) {
    // With depth test and depth writes both off, the sky covers the background and leaves the
    // cleared depth for the meshes.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    auto set = [this](const char* n, const Color& c) {
        glUniform4f(glGetUniformLocation(skyProgram_, n), c.r, c.g, c.b, c.a);
    };
    set("uTop", list.skyTop);
    set("uHorizon", list.skyHorizon);
    set("uBottom", list.skyBottom);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glDepthMask(GL_TRUE);
}

// Draws each batch with one instanced call. The blend flag chooses between the opaque and the
// transparent state; the batches are drawn in the order given, with no sorting here.
void GlRenderer::DrawMeshes(const DrawList& list, const std::vector<MeshBatch>& batches,
                            bool blend) {
    if (batches.empty()) return;
    glUseProgram(litProgram_);
    // Matrices apply from right to left: world to view first, then projection. It is done once
    // here so that the shader multiplies by one matrix per vertex.
    Matrix4 vp = list.projection * list.view;
    glUniformMatrix4fv(glGetUniformLocation(litProgram_, "uViewProj"), 1, GL_FALSE, &vp[0][0]);
    // Points from the surface towards the light, as the shader's dot product expects, and is fixed
    // in world space.
    Vector3 light = glm::normalize(Vector3(0.4f, 1.0f, -0.5f));
    glUniform3f(glGetUniformLocation(litProgram_, "uLight"), light.x, light.y, light.z);
    glUniform3f(glGetUniformLocation(litProgram_, "uEye"), list.cameraPosition.x,
                list.cameraPosition.y, list.cameraPosition.z);
    SetFog(litProgram_, list);
    const GLint unlit = glGetUniformLocation(litProgram_, "uUnlit");
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are still hidden by nearer solid ones, but must not write depth, or
        // they would hide other transparent ones drawn after them.
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
    }
    for (const MeshBatch& b : batches) {
        if (b.instances.empty()) continue;
        // Has to come before the binds below: a rebuild inside Mesh leaves vertex array 0 bound.
        GpuMesh& m = Mesh(b.mesh);
        glUniform1f(unlit, b.unlit ? 1.0f : 0.0f);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
        size_t bytes = b.instances.size() * sizeof(MeshInstance);
        // Must agree with the stride and offsets that Mesh sets up; a new field in MeshInstance
        // would otherwise shift every instance after the first.
        static_assert(sizeof(MeshInstance) == sizeof(float) * 20, "instance layout");
        // Grows to double the need, so a slowly rising count does not reallocate each frame. Ten
        // instances take 800 bytes and reserve 1600, enough for twenty. The buffer never shrinks.
        if (bytes > m.instanceCapacity) {
            m.instanceCapacity = bytes * 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.instanceCapacity), nullptr,
                         GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), b.instances.data());
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.instances.size()));
        ++drawCalls_;
    }
    // Undoes the transparent state, so that the next frame's depth clear works.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws ground shadows first, then cut-out sprites, then blended billboards, all with the same
// program, quad and instance buffer.
void GlRenderer::DrawBillboards(const DrawList& list) {
    glUseProgram(billboardProgram_);
    Matrix4 vp = list.projection * list.view;
    glUniformMatrix4fv(glGetUniformLocation(billboardProgram_, "uViewProj"), 1, GL_FALSE,
                       &vp[0][0]);
    glUniform3f(glGetUniformLocation(billboardProgram_, "uRight"), list.cameraRight.x,
                list.cameraRight.y, list.cameraRight.z);
    glUniform3f(glGetUniformLocation(billboardProgram_, "uUp"), list.cameraUp.x, list.cameraUp.y,
                list.cameraUp.z);
    glUniform1i(glGetUniformLocation(billboardProgram_, "uTex"), 0);
    glUniform3f(glGetUniformLocation(billboardProgram_, "uEye"), list.cameraPosition.x,
                list.cameraPosition.y, list.cameraPosition.z);
    SetFog(billboardProgram_, list);
    glBindVertexArray(quadVao_);
    // Shadows and all batches reuse one buffer, so each upload must be followed by its draw before
    // the next one overwrites it.
    auto upload = [this](const BillboardBatch& b) {
        glBindBuffer(GL_ARRAY_BUFFER, billboardInstanceVbo_);
        size_t bytes = b.items.size() * sizeof(BillboardInstance);
        if (bytes > billboardCapacity_) {
            billboardCapacity_ = bytes * 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(billboardCapacity_), nullptr,
                         GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), b.items.data());
    };
    if (!list.shadows.items.empty()) {
        // Flat on the ground: the quad's axes are the world's x and z.
        glUniform3f(glGetUniformLocation(billboardProgram_, "uRight"), 1, 0, 0);
        glUniform3f(glGetUniformLocation(billboardProgram_, "uUp"), 0, 0, 1);
        glUniform1i(glGetUniformLocation(billboardProgram_, "uMode"), 3);
        // Drops fragments too faint to see, towards the rim of the shadow.
        glUniform1f(glGetUniformLocation(billboardProgram_, "uCutout"), 0.01f);
        glUniform1f(glGetUniformLocation(billboardProgram_, "uLift"), 0.0f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Shadows are tested against the ground but write no depth, so overlapping ones blend
        // together and sprites drawn later are not cut by them.
        glDepthMask(GL_FALSE);
        upload(list.shadows);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.shadows.items.size()));
        ++drawCalls_;
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        // Uniforms keep their values in the program, so the camera's axes must be put back or the
        // sprites below would lie flat as well.
        glUniform3f(glGetUniformLocation(billboardProgram_, "uRight"), list.cameraRight.x,
                    list.cameraRight.y, list.cameraRight.z);
        glUniform3f(glGetUniformLocation(billboardProgram_, "uUp"), list.cameraUp.x,
                    list.cameraUp.y, list.cameraUp.z);
    }
    // Cut-out sprites first with depth writes; blended text and sparks after, on top.
    for (int pass = 0; pass < 2; ++pass) {
        for (const BillboardBatch& b : list.billboards) {
            // Each pass takes only its own kind of batch, and keeps the list's order within it.
            if (b.items.empty() || b.blended != (pass == 1)) continue;
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, Texture(b.texture));
            glUniform1i(glGetUniformLocation(billboardProgram_, "uMode"), ModeOf(b.texture));
            // Without blending a fragment is either kept whole or dropped: alpha 0.4 vanishes and
            // 0.6 is drawn solid. Blended batches keep soft edges and lose only what is nearly
            // invisible.
            glUniform1f(glGetUniformLocation(billboardProgram_, "uCutout"),
                        b.blended ? 0.01f : 0.5f);
            // Text is pulled 0.8 world units towards the eye; other billboards stay where they
            // are.
            glUniform1f(glGetUniformLocation(billboardProgram_, "uLift"),
                        b.texture == textures::kFont ? 0.8f : 0.0f);
            if (b.blended) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            }
            static_assert(sizeof(BillboardInstance) == sizeof(float) * 15, "billboard layout");
            upload(b);
            glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(b.items.size()));
            ++drawCalls_;
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
    }
}

// Merges neighbouring quads that share a texture page into one draw call. Only neighbours are
// joined, because reordering would change what covers what: pages A, A, B, A make three calls.
void GlRenderer::DrawOverlay(const DrawList& list, int w, int h) {
    if (list.overlay.empty()) return;
    glUseProgram(overlayProgram_);
    glUniform2f(glGetUniformLocation(overlayProgram_, "uScreen"), static_cast<float>(w),
                static_cast<float>(h));
    glUniform1i(glGetUniformLocation(overlayProgram_, "uTex"), 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    const Vector2 solid = Font::Default().SolidUv();
    size_t start = 0;
    while (start < list.overlay.size()) {
        // Grouping goes by page and not by the quad's own texture, so plain quads between pieces
        // of text need not break the run.
        const uint32_t tex = OverlayPage(list.overlay[start].texture);
        size_t end = start;
        scratch_.clear();
        while (end < list.overlay.size() && OverlayPage(list.overlay[end].texture) == tex) {
            const Quad2D& q = list.overlay[end];
            // A plain quad on the font's page samples only its solid block.
            const Vector4 uv = q.texture != tex ? Vector4(solid, solid) : q.uv;
            // Two triangles per quad. uv.xy belongs to the min corner and uv.zw to the max corner;
            // with y upwards, min is the lower left.
            float v[6][8] = {
                {q.min.x, q.min.y, uv.x, uv.y, q.color.r, q.color.g, q.color.b, q.color.a},
                {q.max.x, q.min.y, uv.z, uv.y, q.color.r, q.color.g, q.color.b, q.color.a},
                {q.max.x, q.max.y, uv.z, uv.w, q.color.r, q.color.g, q.color.b, q.color.a},
                {q.min.x, q.min.y, uv.x, uv.y, q.color.r, q.color.g, q.color.b, q.color.a},
                {q.max.x, q.max.y, uv.z, uv.w, q.color.r, q.color.g, q.color.b, q.color.a},
                {q.min.x, q.max.y, uv.x, uv.w, q.color.r, q.color.g, q.color.b, q.color.a}};
            // Six vertices of eight floats make 48.
            scratch_.insert(scratch_.end(), &v[0][0], &v[0][0] + 48);
            ++end;
        }
        size_t bytes = scratch_.size() * sizeof(float);
        if (bytes > overlayCapacity_) {
            overlayCapacity_ = bytes * 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayCapacity_), nullptr,
                         GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), scratch_.data());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, Texture(tex));
        glUniform1i(glGetUniformLocation(overlayProgram_, "uMode"), ModeOf(tex));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>((end - start) * 6));
        ++drawCalls_;
        // The inner loop always takes at least the quad at start, so this moves forward each time
        // and the loop ends.
        start = end;
    }
    glDisable(GL_BLEND);
}

// Reads the framebuffer that is bound now, so it must run after Draw and before that picture is
// replaced. x and y count from the lower left. Returns false for an empty area or when the file
// cannot be written.
bool GlRenderer::SaveScreenshot(const std::string& path, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // The screen is opaque whatever alpha the blending left in the buffer: a
    // picture with it would look washed out wherever a dimmed panel lies.
    const size_t count = static_cast<size_t>(w) * h;
    // Packs RGBA into RGB in the same array. Going upwards is what makes this work: a byte is
    // never written ahead of the one being read. Pixel 2, for example, moves from bytes 8 to 10
    // down to 6 to 8.
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c) px[i * 3 + c] = px[i * 4 + c];
    // GL delivers the bottom row first and PNG stores the top row first. The setting is global in
    // stb_image_write and stays on afterwards.
    stbi_flip_vertically_on_write(1);
    bool ok = stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3) != 0;
    if (!ok) Log::Error("Renderer: cannot write screenshot " + path);
    return ok;
}

// Renders the list into a temporary framebuffer of any size the GL allows, independent of the
// window, and saves it. The overlay keeps the layout of list.width and list.height and is scaled
// to w by h.
bool GlRenderer::SaveOffscreen(const DrawList& list, int w, int h, const std::string& path) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (w <= 0 || h <= 0 || w > maxSize || h > maxSize) {
        Log::Error("Renderer: an off-screen shot of " + std::to_string(w) + "x" +
                   std::to_string(h) + " is beyond this GL's " + std::to_string(maxSize));
        return false;
    }
    // Remembered because the caller's target need not be framebuffer 0; it is bound again at the
    // end whether or not the shot succeeded.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0, rb[2] = {0, 0};
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    // Draw needs a depth buffer for its meshes and billboards, and a new framebuffer has none of
    // its own.
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        Draw(list, 0, 0, w, h);
        ok = SaveScreenshot(path, 0, 0, w, h);
    } else {
        Log::Error("Renderer: the off-screen framebuffer is incomplete");
    }
    // Restored before the deletes, so the temporary framebuffer is no longer in use when it goes.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteRenderbuffers(2, rb);
    glDeleteFramebuffers(1, &fbo);
    return ok;
}

}  // namespace engine
