/*
 * Works out which part of an image a sprite shows and how wide it is for its height. Both
 * functions take the sprite's own rectangle when it has a positive size and otherwise fall back to
 * the whole picture. The image size comes from a cached header read, so no pixels are decoded
 * here.
 */
#include "engine/render/SpriteRenderer.h"

#include <stb_image.h>

#include <climits>
#include <unordered_map>

#include "engine/data/Resources.h"

namespace engine {

namespace {
struct Size {
    int w = 0, h = 0;
};
// Failures are cached too, as 0 by 0, so a missing or unreadable file is tried once per path and
// callers must handle zero.
Size ImageSize(const std::string& path) {
    static std::unordered_map<std::string, Size> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    Size s;
    int n;
    std::string bytes;
    if (Resources::ReadFile(path, bytes) != AssetFileStatus::Read || bytes.empty() ||
        bytes.size() > static_cast<size_t>(INT_MAX) ||
        !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                               static_cast<int>(bytes.size()), &s.w, &s.h, &n))
        s = {};
    cache[path] = s;
    return s;
}
}  // namespace

Vector4 SpriteUv(const Sprite& sprite) {
    const PixelRect& r = sprite.rect;
    // Image rows are uploaded top row first, so v = 0 is the picture's top:
    // the quad's lower corner takes the larger v.
    if (r.width <= 0 || r.height <= 0) return {0, 1, 1, 0};
    Size s = ImageSize(sprite.imagePath);
    if (s.w <= 0 || s.h <= 0) return {0, 1, 1, 0};
    // In a 64x32 image, a rect at (16, 8) sized 16x8 gives u 0.25 to 0.5 and v 0.5 to 0.25.
    float u0 = static_cast<float>(r.x) / s.w, u1 = static_cast<float>(r.x + r.width) / s.w;
    float v0 = static_cast<float>(r.y + r.height) / s.h, v1 = static_cast<float>(r.y) / s.h;
    return {u0, v0, u1, v1};
}

float SpriteAspect(const Sprite& sprite) {
    const PixelRect& r = sprite.rect;
    if (r.width > 0 && r.height > 0) return static_cast<float>(r.width) / r.height;
    Size s = ImageSize(sprite.imagePath);
    return s.h > 0 ? static_cast<float>(s.w) / s.h : 1.0f;
}

}  // namespace engine
