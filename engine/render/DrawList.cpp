/*
 * Turns the live renderers and the registered overlay passes into one frame's DrawList. BuildScene
 * clears the list and fills camera, sky, meshes, sprites, texts and particles; BuildOverlays then
 * lets the passes append screen quads and regroups them into fewer draw calls. The scene half has
 * to run first, because its clear also drops the overlay. Texture ids, overlay passes and
 * announced sprite room are static tables shared by every FrameBuilder, while the reusable buffers
 * live in the DrawList itself.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/Font.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleBursts.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

int DrawList::DrawCalls() const {
    int n = hasSky ? 1 : 0;
    for (auto& b : opaque) n += b.instances.empty() ? 0 : 1;
    for (auto& b : transparent) n += b.instances.empty() ? 0 : 1;
    for (auto& b : billboards) n += b.items.empty() ? 0 : 1;
    n += shadows.items.empty() ? 0 : 1;
    // Stands for no page yet, so the first quad counts as a run. Pages 1, 1, 5, 1 give three
    // calls.
    uint32_t last = UINT32_MAX;
    for (auto& q : overlay) {
        const uint32_t page = OverlayPage(q.texture);
        if (page != last) ++n;
        last = page;
    }
    return n;
}

uint32_t OverlayPage(uint32_t texture) {
    return texture == textures::kWhite && Font::Default().HasSolid() ? textures::kFont : texture;
}

namespace {
// Closed rectangles: quads that only touch count as overlapping, so no pixel
// on a shared edge can change hands.
bool Overlaps(Vector2 aMin, Vector2 aMax, Vector2 bMin, Vector2 bMax) {
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y;
}
// How far back a quad looks for a run of its page, and how many quads it
// compares with on the way: past either it starts a run of its own.
constexpr size_t kRunsBack = 8;
constexpr int kQuadsCompared = 128;
}  // namespace

// Gathers the quads into runs as linked lists of indices, then rewrites the overlay run by run.
// Take text A, an icon B and text C: if C does not touch B it joins A's run, the order becomes A,
// C, B and two draws do instead of three. If C overlaps B it must stay after it and opens a third
// run.
void DrawList::MergeOverlayRuns() {
    overlayRuns.clear();
    overlayNext.assign(overlay.size(), -1);
    for (size_t i = 0; i < overlay.size(); ++i) {
        const Quad2D& q = overlay[i];
        // A quad's corners may come in either order, so they are sorted for the overlap tests; the
        // quad itself stays as given.
        const Vector2 qMin = glm::min(q.min, q.max), qMax = glm::max(q.min, q.max);
        const uint32_t page = OverlayPage(q.texture);
        OverlayRun* target = nullptr;
        int budget = kQuadsCompared;
        // With 10 runs the search goes from run 9 down to run 2.
        const size_t stop = overlayRuns.size() > kRunsBack ? overlayRuns.size() - kRunsBack : 0;
        for (size_t r = overlayRuns.size(); r-- > stop;) {
            OverlayRun& run = overlayRuns[r];
            // Tested before any overlap: the quad goes to the end of this run, so it still follows
            // every quad there that it covers. The runs passed on the way here were already found
            // clear of it.
            if (run.page == page) {
                target = &run;
                break;
            }
            // The bounds are a cheap first test. They may span gaps between quads, so a hit is
            // checked against the run's quads one by one.
            if (!Overlaps(qMin, qMax, run.min, run.max)) continue;
            bool blocked = false;
            for (int32_t j = run.head; j >= 0 && !blocked; j = overlayNext[j]) {
                const Quad2D& o = overlay[j];
                // The budget is shared by all runs this quad looks at. Running out counts as
                // blocked, which can cost a draw call but never changes the blending order.
                blocked = --budget < 0 ||
                          Overlaps(qMin, qMax, glm::min(o.min, o.max), glm::max(o.min, o.max));
            }
            if (blocked) break;
        }
        const auto index = static_cast<int32_t>(i);
        if (!target) {
            overlayRuns.push_back({page, qMin, qMax, index, index});
            continue;
        }
        target->min = glm::min(target->min, qMin);
        target->max = glm::max(target->max, qMax);
        // Appending at the tail keeps the quads of a run in their original order.
        overlayNext[target->tail] = index;
        target->tail = index;
    }
    // A single run already holds all quads in their original order, so there is nothing to move.
    if (overlayRuns.size() <= 1) return;
    overlaySpare.clear();
    for (const OverlayRun& run : overlayRuns)
        for (int32_t j = run.head; j >= 0; j = overlayNext[j]) overlaySpare.push_back(overlay[j]);
    // The swap keeps the capacity of both buffers. From here on head, tail and overlayNext index
    // the old order and no longer match `overlay`.
    overlay.swap(overlaySpare);
}

void DrawList::Clear() {
    // Opaque and billboard batches stay in place with empty lists, so the next frame finds them by
    // key with their capacity intact.
    for (auto& b : opaque) b.instances.clear();
    // Each transparent mesh is a batch of its own: their lists are kept, so a
    // frame allocates nothing for them once warm.
    for (auto& b : transparent) {
        b.instances.clear();
        spareInstances.push_back(std::move(b.instances));
    }
    transparent.clear();
    for (auto& b : billboards) b.items.clear();
    shadows.items.clear();
    overlay.clear();
    // The camera and sky values keep what the last frame wrote; these flags tell whether they
    // count.
    hasCamera = hasSky = false;
}

namespace {
// An id is an index into `paths`, and `ids` maps the other way. The first 16 slots stay empty for
// the reserved ids.
struct TextureTable {
    std::unordered_map<std::string, uint32_t> ids;
    std::vector<std::string> paths = std::vector<std::string>(16);
};
TextureTable& Textures() {
    static TextureTable t;
    return t;
}

struct OverlayEntry {
    int id;
    int order;
    FrameBuilder::OverlayPass pass;
};
std::vector<OverlayEntry>& Overlays() {
    static std::vector<OverlayEntry> v;
    return v;
}
// Only counts up, so the id of a removed pass is not handed out again.
int g_nextOverlay = 1;

// Sprites announced per texture (FrameBuilder::ReserveSprites).
struct SpriteRoom {
    uint32_t texture;
    size_t count;
};
std::vector<SpriteRoom>& SpriteRooms() {
    static std::vector<SpriteRoom> v;
    return v;
}
// Shadows of the sprites besides the announced ones.
constexpr size_t kOtherShadows = 256;
}  // namespace

void FrameBuilder::ReserveSprites(uint32_t texture, size_t count) {
    auto& rooms = SpriteRooms();
    // Dropping the old entry first keeps one per texture, so BuildScene's total does not count a
    // texture twice.
    std::erase_if(rooms, [texture](const SpriteRoom& r) { return r.texture == texture; });
    if (count > 0) rooms.push_back({texture, count});
    // The sprites themselves join the list of drawables as they come.
    auto& sprites = RenderList<SpriteRenderer>::Items();
    // Room is on top of the sprites already live: 40 live and a count of 100 ask for 140.
    if (sprites.capacity() < sprites.size() + count) sprites.reserve(sprites.size() + count);
}

uint32_t TextureIds::IdOf(const std::string& imagePath) {
    auto& t = Textures();
    auto it = t.ids.find(imagePath);
    if (it != t.ids.end()) return it->second;
    // Taken before the push, so it is the index of the new path: the first image gets 16, the next
    // 17.
    uint32_t id = static_cast<uint32_t>(t.paths.size());
    t.paths.push_back(imagePath);
    t.ids[imagePath] = id;
    return id;
}

// Reserved and unknown ids give an empty string. The reference holds only until IdOf adds another
// path, which may move the strings.
const std::string& TextureIds::PathOf(uint32_t id) {
    auto& t = Textures();
    static const std::string none;
    return id < t.paths.size() ? t.paths[id] : none;
}

int FrameBuilder::AddOverlayPass(int order, OverlayPass pass) {
    int id = g_nextOverlay++;
    auto& v = Overlays();
    v.push_back({id, order, std::move(pass)});
    // Lower orders run first and so lie underneath. The sort is stable, so passes of equal order
    // keep the sequence they were added in.
    std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.order < b.order; });
    return id;
}

void FrameBuilder::RemoveOverlayPass(int id) {
    std::erase_if(Overlays(), [id](auto& e) { return e.id == id; });
}

MeshBatch& FrameBuilder::OpaqueBatch(DrawList& list, uint32_t mesh, bool unlit) {
    for (auto& b : list.opaque)
        if (b.mesh == mesh && b.unlit == unlit) return b;
    list.opaque.push_back({});
    list.opaque.back().mesh = mesh;
    list.opaque.back().unlit = unlit;
    return list.opaque.back();
}

// The search is linear over the batches. The returned reference holds only until a call adds
// another batch, so use it before asking for a different one.
BillboardBatch& FrameBuilder::Billboards(DrawList& list, uint32_t texture, bool blended) {
    for (auto& b : list.billboards)
        if (b.texture == texture && b.blended == blended) return b;
    list.billboards.push_back({});
    list.billboards.back().texture = texture;
    list.billboards.back().blended = blended;
    // Batches that already exist get their announced room in BuildScene instead.
    for (const SpriteRoom& r : SpriteRooms())
        if (r.texture == texture) list.billboards.back().items.reserve(r.count);
    return list.billboards.back();
}

void FrameBuilder::AddText(DrawList& list, std::string_view text, Vector2 position,
                           float pixelHeight, Color color, float alignX, float alignY) {
    Font& font = Font::Default();
    if (!font.Loaded() || text.empty()) return;
    // Scratch space shared by all calls, cleared each time to keep its capacity.
    static std::vector<GlyphQuad> glyphs;
    glyphs.clear();
    float width = font.Layout(text, glyphs);
    float s = pixelHeight / font.PixelHeight();
    float capHeight = (font.Ascent() + font.Descent()) * s;  // descent is negative
    // Alignment 0 puts the text's left or bottom edge at `position`, 0.5 its middle, 1 its right
    // or top edge. A width of 200 at scale 0.5 with alignX 0.5 starts 50 pixels to the left.
    Vector2 origin(position.x - width * s * alignX, position.y - capHeight * alignY);
    for (auto& g : glyphs) {
        Quad2D q;
        q.min = origin + g.min * s;
        q.max = origin + g.max * s;
        q.uv = {g.uvMin.x, g.uvMin.y, g.uvMax.x, g.uvMax.y};
        q.color = color;
        q.texture = textures::kFont;
        list.overlay.push_back(q);
    }
}

void FrameBuilder::Build(int width, int height, DrawList& out) {
    BuildScene(width, height, out);
    BuildOverlays(out);
}

void FrameBuilder::BuildOverlays(DrawList& out) {
    // A pass must not add or remove passes while it runs, since that would change the vector being
    // walked.
    for (auto& e : Overlays()) e.pass(out);
    // Comes after all passes, so quads from different passes can share a run.
    out.MergeOverlayRuns();
}

void FrameBuilder::BuildScene(int width, int height, DrawList& out) {
    out.Clear();
    // Lists for the transparent meshes of a busy frame (a fading object is
    // one each), made on a list's first frame rather than at the first fade.
    constexpr size_t kTransparentRoom = 64;
    // Clear has just handed back every transparent list, so this count covers them all.
    if (out.spareInstances.size() < kTransparentRoom) {
        out.transparent.reserve(kTransparentRoom);
        out.spareInstances.reserve(kTransparentRoom);
        while (out.spareInstances.size() < kTransparentRoom)
            out.spareInstances.emplace_back().reserve(1);
    }
    out.width = width;
    out.height = height;
    Camera* cam = Camera::Main();
    // Without a camera the world part below is skipped, but sky, size and overlays are still
    // filled in.
    if (cam) {
        const Transform& t = cam->GetTransform();
        out.hasCamera = true;
        out.view = cam->ViewMatrix();
        // A height of zero falls back to an aspect of 1 instead of dividing by it.
        out.projection =
            cam->ProjectionMatrix(height > 0 ? static_cast<float>(width) / height : 1.0f);
        out.cameraPosition = t.Position();
        out.cameraRight = t.Right();
        out.cameraUp = t.Up();
        out.clearColor = cam->backgroundColor;
    }
    if (auto& sky = RenderSettings::skybox) {
        out.hasSky = true;
        out.skyTop = sky->skyTop;
        out.skyHorizon = sky->skyHorizon;
        out.skyBottom = sky->skyBottom;
        // A fog colour with zero alpha counts as unset and takes the horizon's colour.
        out.fogColor = sky->fogColor.a > 0 ? sky->fogColor : sky->skyHorizon;
        out.fogStart = sky->fogStart;
        out.fogEnd = sky->fogEnd;
    } else {
        out.fogStart = out.fogEnd = 0;
    }
    out.shadows.texture = textures::kCircle;
    out.shadows.blended = true;

    if (out.hasCamera) {
        for (MeshRenderer* r : RenderList<MeshRenderer>::Items()) {
            Color c = r->color;
            if (r->sharedMaterial) {
                const Color& m = r->sharedMaterial->color;
                c = {c.r * m.r, c.g * m.g, c.b * m.b, c.a * m.a};
            }
            // The product of both alphas decides: 0.5 on the renderer and 0.8 on the material give
            // 0.4, which is transparent. At 0.001 or less the mesh is dropped, from 0.999 up it is
            // opaque.
            if (c.a <= 0.001f) continue;
            uint32_t mesh = MeshLibrary::IdOf(r->mesh);
            MeshInstance inst{r->GetTransform().LocalToWorld(), c};
            if (c.a < 0.999f) {
                out.transparent.push_back({});
                // Once the spares run out the batch grows a list of its own, which joins the
                // spares at the next Clear.
                if (!out.spareInstances.empty()) {
                    out.transparent.back().instances = std::move(out.spareInstances.back());
                    out.spareInstances.pop_back();
                }
                out.transparent.back().mesh = mesh;
                out.transparent.back().unlit = r->unlit;
                out.transparent.back().instances.push_back(inst);
            } else {
                OpaqueBatch(out, mesh, r->unlit).instances.push_back(inst);
            }
        }
        // Farthest first, so fading walls blend over what stands behind them.
        Vector3 eye = out.cameraPosition;
        // Each transparent batch holds exactly one instance, so instances[0] exists. Distance is
        // measured to the object's origin, the translation column of its matrix.
        std::sort(out.transparent.begin(), out.transparent.end(), [&](auto& a, auto& b) {
            return glm::distance(Vector3(a.instances[0].model[3]), eye) >
                   glm::distance(Vector3(b.instances[0].model[3]), eye);
        });

        // The room announced for sprites still to come; batches made later
        // get theirs when they are made.
        size_t announced = 0;
        // Both the cut-out and the blended batch of a texture get the full room, as a sprite may
        // land in either.
        for (const SpriteRoom& r : SpriteRooms()) {
            announced += r.count;
            for (BillboardBatch& b : out.billboards)
                if (b.texture == r.texture && b.items.capacity() < r.count)
                    b.items.reserve(r.count);
        }
        if (announced > 0 && out.shadows.items.capacity() < announced + kOtherShadows)
            out.shadows.items.reserve(announced + kOtherShadows);
        for (SpriteRenderer* sr : RenderList<SpriteRenderer>::Items()) {
            if (!sr->sprite || sr->color.a <= 0.001f) continue;
            const Transform& t = sr->GetTransform();
            Vector3 scale = t.LossyScale();
            float h = sr->height * scale.y;
            // h already contains scale.y, so it is divided out again. Height 2, aspect 0.5 and
            // scale (3, 2) give h = 4 and w = 4 * 0.5 * 1.5 = 3. With scale.y at 0 both sizes are
            // 0.
            float w = h * SpriteAspect(*sr->sprite) * (scale.x / (scale.y != 0 ? scale.y : 1));
            const Vector2& pivot = sr->sprite->pivot;
            BillboardInstance b;
            b.center = t.Position();
            // The pivot is a fraction of the quad that lands on the object's position: (0.5, 0)
            // with w = 2 and h = 4 spans -1 to 1 across and 0 to 4 up.
            b.offsetMin = {-w * pivot.x, -h * pivot.y};
            b.offsetMax = {w * (1 - pivot.x), h * (1 - pivot.y)};
            b.uv = SpriteUv(*sr->sprite);
            // Swapping u0 and u1 mirrors only the picture; the quad stays where the pivot put it.
            if (sr->flipX) std::swap(b.uv.x, b.uv.z);
            b.color = sr->color;
            Billboards(out, TextureIds::IdOf(sr->sprite->imagePath), sr->color.a < 0.999f)
                .items.push_back(b);
            if (sr->shadowSize > 0) {
                // Smaller and fainter the higher the feet are above the ground.
                float feet = b.center.y + b.offsetMin.y;
                float lift = std::max(0.0f, feet - RenderSettings::groundHeight);
                // Feet 2 units up give 1 / 1.7, about 0.59, which scales both radius and darkness.
                // Feet below the ground count as on it.
                float k = 1.0f / (1.0f + 0.35f * lift);
                float r = sr->shadowSize * w * 0.5f * k;
                BillboardInstance d;
                // Raised slightly so the dot does not lie in the same plane as the ground.
                d.center = {b.center.x, RenderSettings::groundHeight + 0.03f, b.center.z};
                d.offsetMin = {-r, -r * 0.7f};
                d.offsetMax = {r, r * 0.7f};
                d.uv = {0, 0, 1, 1};
                d.color = {0, 0, 0, 0.38f * k * sr->color.a};
                out.shadows.items.push_back(d);
            }
        }

        Font& font = Font::Default();
        if (font.Loaded()) {
            static std::vector<GlyphQuad> glyphs;
            for (TextMesh* tm : RenderList<TextMesh>::Items()) {
                if (tm->text.empty() || tm->color.a <= 0) continue;
                glyphs.clear();
                float w = font.Layout(tm->text, glyphs);
                Vector3 scale = tm->GetTransform().LossyScale();
                float s = tm->fontSize * scale.y / font.PixelHeight();
                float cap = (font.Ascent() + font.Descent()) * 0.5f;
                Vector3 center = tm->GetTransform().Position();
                // Stays valid throughout emit, which adds items but no batches.
                BillboardBatch& batch = Billboards(out, textures::kFont, true);
                auto emit = [&](Vector2 shift, Color col) {
                    for (auto& g : glyphs) {
                        BillboardInstance b;
                        b.center = center;
                        // Half the width and half the capital height are taken off, so the text is
                        // centred on the object.
                        b.offsetMin = (g.min - Vector2(w * 0.5f, cap)) * s + shift;
                        b.offsetMax = (g.max - Vector2(w * 0.5f, cap)) * s + shift;
                        b.uv = {g.uvMin.x, g.uvMin.y, g.uvMax.x, g.uvMax.y};
                        b.color = col;
                        batch.items.push_back(b);
                    }
                };
                if (tm->outline.a > 0) {
                    float o = tm->fontSize * scale.y * 0.05f;
                    // The outline is four shifted copies of the text, placed in the batch ahead of
                    // the fill, so an outlined glyph costs five quads.
                    for (Vector2 d : {Vector2(o, 0), Vector2(-o, 0), Vector2(0, o), Vector2(0, -o)})
                        emit(d, tm->outline);
                }
                emit({0, 0}, tm->color);
            }
        }

        for (ParticleSystem* ps : RenderList<ParticleSystem>::Items()) {
            if (!ps->IsPlaying()) continue;
            // Particles store no state: position, size and fade all follow from the age and the
            // index.
            float age = ps->Age();
            float life = age / std::max(ps->duration, 0.01f);
            Vector3 origin = ps->GetTransform().Position();
            BillboardBatch& batch = Billboards(out, textures::kCircle, true);
            for (int i = 0; i < ps->count; ++i) {
                // Fixed directions per particle index: a burst looks the same every play.
                float a = i * 2.399963f;
                // Ranges from 0.4 to just under 1: index 0 gives 0.4, index 1 about 0.77. Steeper
                // particles get less sideways speed in the next line.
                float up = 0.4f + 0.6f * std::fmod(i * 0.618034f, 1.0f);
                Vector3 dir(std::cos(a) * (1 - up * 0.5f), up, std::sin(a) * (1 - up * 0.5f));
                // Straight flight plus a fall that grows with the square of the age: 1.225 units
                // down after half a second.
                Vector3 p = origin + dir * ps->speed * age + Vector3(0, -4.9f * age * age, 0);
                // Half the quad's side; it shrinks to 50% by the end of the burst while the alpha
                // goes to 0.
                float sz = ps->size * (1 - 0.5f * life);
                BillboardInstance b;
                b.center = p;
                b.offsetMin = {-sz, -sz};
                b.offsetMax = {sz, sz};
                b.uv = {0, 0, 1, 1};
                b.color = ps->color;
                b.color.a *= 1 - life;
                batch.items.push_back(b);
            }
        }

        if (Runtime::Exists()) {
            // Same key as the particle systems above, so the bursts share their batch and draw
            // call.
            BillboardBatch& sparks = Billboards(out, textures::kCircle, true);
            ParticleBursts::Default().Emit(sparks, Time::Now());
        }
    }
}

}  // namespace engine
